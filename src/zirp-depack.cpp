// Stream reader (the writer's mirror), the depack window that doubles as the
// output buffer, and the depacking driver.
#include "zirp-depack.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "zirp-emit.h"
#include "zirp-globals.h"

ULONG buf_size = 0;
ULONG buf_ptr = 0;
UBYTE *buffer = nullptr;

namespace {
ULONG position = 0;
ULONG bits = 0;
ULONG num_bits_left = 0;
// Set when an eager load after a group's last bit found the input ended: the
// bit itself was good, but nothing more can be read until a rewind.
bool input_ended = false;

// While a stream is replayed for its in-place margin, nothing is written; the
// window only serves the copies, and every output byte is set against the
// packed bytes read before it.
struct replay_probe {
    bool active = false;
    ULONG bytes_read = 0;   // the furthest the reader has been: a rewind reads nothing new
    ULONG bytes_written = 0;
    // The most output bytes written ahead of packed bytes read, while some
    // were still unread.
    LONG lead = std::numeric_limits<LONG>::min();
} probe;

ULONG group_width() { return wrk.wordbit == 1 ? 16 : 8; }
}  // namespace

ULONG depack_getbyte(ULONG operation) {
    switch (operation) {
    case 0:
        position = 0;
        input_ended = false;
        return 0;
    case 1:
        if (input_ended || position >= wrk.inlen) return READ_FAIL;
        if (probe.active && position + 1 > probe.bytes_read) probe.bytes_read = position + 1;
        return wrk.indata[position++];
    default:
        std::puts("zirp-depack:depack_get() - wrong operation code");
        return READ_FAIL;
    }
}

ULONG depack_getbits_word() {
    ULONG first = depack_getbyte(1);
    if (first == READ_FAIL) return READ_FAIL;
    if (wrk.wordbit == 0) return first << 24;
    ULONG second = depack_getbyte(1);
    if (second == READ_FAIL) return READ_FAIL;
    return wrk.bigend == 1 ? (first << 24 | second << 16) : (second << 24 | first << 16);
}

ULONG depack_getbits(ULONG numbits, ULONG operation) {
    if (operation == 1) {
        input_ended = false;
        bits = depack_getbits_word();
        if (bits == READ_FAIL) return READ_FAIL;
        num_bits_left = group_width();
        return 0;
    }
    if (operation != 2) {
        std::puts("zirp-depack:depack_getbits() - wrong operation code");
        return READ_FAIL;
    }
    if (numbits == 0 || numbits > 31) {
        std::puts("zirp-depack:depack_getbits() - too many (>31) or zero bits requested");
        return READ_FAIL;
    }
    if (input_ended) return READ_FAIL;
    const bool eager = wrk.fullbits == 1;
    ULONG result = 0;
    for (ULONG i = 0; i < numbits; ++i) {
        if (!eager && num_bits_left == 0) {
            bits = depack_getbits_word();
            if (bits == READ_FAIL) return READ_FAIL;
            num_bits_left = group_width();
        }
        if (input_ended) return READ_FAIL;
        ULONG bit = bits >> 31;
        bits <<= 1;
        --num_bits_left;
        if (eager && num_bits_left == 0) {
            ULONG next = depack_getbits_word();
            if (next == READ_FAIL) input_ended = true;
            else bits = next;
            num_bits_left = group_width();
        }
        result = result << 1 | bit;
    }
    return result;
}

ULONG depack_outbyte(UBYTE byte, ULONG operation) {
    switch (operation) {
    case 2:
        buffer[buf_ptr++] = byte;
        if (probe.active) {
            const LONG lead = static_cast<LONG>(++probe.bytes_written) - static_cast<LONG>(probe.bytes_read);
            // Once every packed byte is read, no write can overwrite one.
            if (probe.bytes_read < wrk.inlen && lead > probe.lead) probe.lead = lead;
        }
        if (buf_ptr == buf_size) {
            buf_ptr = 0;
            return probe.active ? 1 : emit_file(buffer, static_cast<LONG>(buf_size));
        }
        return 1;
    case 1:
        return buf_ptr && !probe.active ? emit_file(buffer, static_cast<LONG>(buf_ptr)) : 1;
    default:
        std::puts("zirp-depack:depack_outbyte() - bad operation requested");
        return 0;
    }
}

ULONG depack_repeat(LONG disp, ULONG length) {
    if (length == 0) {
        std::puts("zirp-depack:depack_repeat() - zero length!");
        return 0;
    }
    if (disp >= 0) {
        std::puts("zirp-depack:depack_repeat() - non-negative displacement!");
        return 0;
    }
    if (static_cast<ULONG>(-static_cast<long long>(disp)) > buf_size) {
        std::puts("zirp-depack:depack_repeat() - displacement greater than buffer size!");
        return 0;
    }
    const ULONG mask = buf_size - 1;
    ULONG from = (buf_ptr + static_cast<ULONG>(disp)) & mask;
    for (ULONG i = 0; i < length; ++i) {
        if (!depack_outbyte(buffer[from], 2)) return 0;
        from = (from + 1) & mask;
    }
    return 1;
}

namespace {

// The format's passes: a checker (none for Hrust, which checks as it decodes)
// and the depacker.
struct format_passes {
    ULONG (*checker)() = nullptr;
    ULONG (*depacker)() = nullptr;
};

bool choose_passes(format_passes &passes) {
    switch (wrk.packtype) {
    case PK_MLZ:
        passes = {checker_megalz, depacker_megalz};
        break;
    case PK_HRM:
        passes = {checker_hrum, depacker_hrum};
        break;
    case PK_HST:
        passes = {nullptr, depacker_hrust};  // checks while it decodes
        break;
    default:
        std::puts("zirp-depack:depack() - format unsupported!");
        return false;
    }
    return true;
}

bool make_window() {
    buf_size = wrk.maxwin == 4352 ? 8192 : wrk.maxwin;
    // Zero-filled, so a copy from before the first restored byte gives zeros every time.
    buffer = static_cast<UBYTE *>(std::calloc(buf_size, 1));
    if (!buffer) {
        std::puts("zirp-depack:depack() cannot allocate memory for depack buffer!");
        return false;
    }
    buf_ptr = 0;
    return true;
}

void free_window() {
    std::free(buffer);
    buffer = nullptr;
}

}  // namespace

ULONG depack_replay(depack_lead &lead) {
    format_passes passes;
    if (!choose_passes(passes) || !make_window()) return 0;
    ULONG result = !passes.checker || passes.checker();
    // Only the depacker's reads count: the checker has been through the whole stream.
    probe = replay_probe{};
    probe.active = true;
    result = result && passes.depacker();
    lead.written = probe.bytes_written;
    lead.most_ahead = probe.lead;
    probe = replay_probe{};
    free_window();
    return result;
}

ULONG depack() {
    format_passes passes;
    if (!choose_passes(passes) || !make_window()) return 0;
    emit_file(nullptr, -1);

    ULONG result = (!passes.checker || passes.checker()) ? passes.depacker() : 0;
    ULONG written = depack_outbyte(0, 1);
    written = emit_file(nullptr, 0) && written;
    if (!written) result = 0;

    free_window();
    return result;
}

bool pass_reader::fail(const char *what) {
    std::printf("%s:{} - %s\n", module_, what);
    failed_ = true;
    return false;
}

bool pass_reader::rewind() {
    failed_ = false;
    return depack_getbyte(0) != READ_FAIL || fail("Can't rewind input stream!");
}

bool pass_reader::first_group() {
    return (!failed_ && depack_getbits(0, 1) != READ_FAIL) || fail("Can't get bits from input stream!");
}

ULONG pass_reader::bits(ULONG numbits) {
    if (failed_) return 0;
    ULONG v = depack_getbits(numbits, 2);
    return v != READ_FAIL ? v : (fail("Can't get bits from input stream!"), 0);
}

ULONG pass_reader::byte() {
    if (failed_) return 0;
    ULONG v = depack_getbyte(1);
    return v != READ_FAIL ? v : (fail("Can't get byte from input stream!"), 0);
}
