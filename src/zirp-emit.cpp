// Stream writer: flag bits gathered in 8- or 16-bit groups, each group followed
// by the bytes queued while it filled, in the order the Z80 depackers read
// them; and the three formats' emitters on top of it.
#include "zirp-emit.h"

#include <cstdio>
#include <cstring>

#include "zirp-codes.h"
#include "zirp-globals.h"

namespace {
constexpr ULONG BLOCK_SIZE = 4096;
constexpr ULONG QUEUE_SIZE = 256;

// The bytes waiting for their bit group: a ring, empty when in_pos == out_pos,
// so at most 255 can wait.
struct byte_queue {
    UBYTE buffer[QUEUE_SIZE];
    ULONG in_pos = 0;
    ULONG out_pos = 0;
    bool waiting() const { return in_pos != out_pos; }
} queue;

// The width in bits at which emit_bits closes a group; emit_bits_flush then writes that group as
// one byte or two.
ULONG group_width() { return wrk.wordbit == 1 ? 16 : 8; }

// Read by write_block for each block. Until emit_file_target replaces it, blocks go to the output
// file and no copy is kept.
emit_target target;

// With to_file false this returns before touching wrk.file_out, which is how a stream is collected
// in memory alone.
ULONG write_block(const UBYTE *block, ULONG length) {
    if (target.copy) target.copy->insert(target.copy->end(), block, block + length);
    if (!target.to_file) return 1;
    if (std::fwrite(block, 1, length, wrk.file_out) != length) {
        std::puts("zirp-emit:emit_file() can't write to file!");
        return 0;
    }
    return 1;
}
}  // namespace

// The target is looked up when a block is written, not when bytes enter emit_file, so bytes still
// held there would go to the new target. Switch only while the block is empty, after a call with
// length 0 or -1, and pass the returned value back to restore the earlier target.
emit_target emit_file_target(emit_target next) {
    emit_target previous = target;
    target = next;
    return previous;
}

// A positive length appends bytes, 0 writes out the partial block and flushes the file, and -1
// drops held bytes unwritten. From an empty block, 5000 bytes cause one write of 4096 and leave
// 904 held, so a stream is complete only after the call with 0.
ULONG emit_file(const UBYTE *bytes, LONG length) {
    static UBYTE buffer[BLOCK_SIZE];
    static ULONG position = 0;

    if (length == -1) {
        position = 0;
        return 1;
    }
    if (length < -1) {
        std::puts("zirp-emit:emit_file() encountered invalid arguments!");
        return 0;
    }
    if (length == 0) {
        ULONG held = position;
        // Cleared ahead of the write, so that a failure does not leave old bytes at the head of
        // the next stream.
        position = 0;
        if (held && !write_block(buffer, held)) return 0;
        // A full disk may only show when the library's own buffer goes out.
        if (target.to_file && std::fflush(wrk.file_out) != 0) {
            std::puts("zirp-emit:emit_file() can't write to file!");
            return 0;
        }
        return 1;
    }
    ULONG left = static_cast<ULONG>(length);
    while (left) {
        ULONG chunk = BLOCK_SIZE - position < left ? BLOCK_SIZE - position : left;
        std::memcpy(buffer + position, bytes, chunk);
        position += chunk;
        bytes += chunk;
        left -= chunk;
        if (position == BLOCK_SIZE) {
            position = 0;
            if (!write_block(buffer, BLOCK_SIZE)) return 0;
        }
    }
    return 1;
}

// Operation 0 empties the queue, 1 passes the waiting bytes to emit_file in the order they came,
// and 2 appends byte, which the other two ignore.
ULONG emit_byte(UBYTE byte, ULONG operation) {
    UBYTE *buffer = queue.buffer;
    ULONG &in_pos = queue.in_pos;
    ULONG &out_pos = queue.out_pos;

    switch (operation) {
    case 0:
        in_pos = out_pos = 0;
        return 1;
    case 1: {
        if (in_pos == out_pos) return 1;
        ULONG ok;
        if (in_pos > out_pos) {
            ok = emit_file(buffer + out_pos, static_cast<LONG>(in_pos - out_pos));
        } else {
            // The waiting bytes wrap around the end of the ring. With out_pos 250 and in_pos 10,
            // the six bytes at 250 to 255 go first, then the ten at 0 to 9.
            ok = emit_file(buffer + out_pos, static_cast<LONG>(QUEUE_SIZE - out_pos));
            // When in_pos is 0 nothing lies at the front of the ring, and a length of 0 would make
            // emit_file flush its block early.
            if (ok && in_pos) ok = emit_file(buffer, static_cast<LONG>(in_pos));
        }
        out_pos = in_pos;
        return ok;
    }
    case 2:
        buffer[in_pos] = byte;
        in_pos = (in_pos + 1) % QUEUE_SIZE;
        // A 256th waiting byte brings the two positions together, which would read as an empty
        // queue, so it is reported as an overflow.
        if (in_pos == out_pos) {
            std::puts("zirp-emit:emit_byte() buffer overflow!");
            return 0;
        }
        return 1;
    default:
        std::puts("zirp-emit:emit_byte() encountered invalid arguments!");
        return 0;
    }
}

// Writes straight to emit_file, past the queue, so the group lands ahead of the bytes that waited
// for it. A 16-bit group 0x1234 goes out as 12 34 with bigend 1 and as 34 12 otherwise; a byte
// group uses just the low eight bits.
ULONG emit_bits_flush(ULONG bits) {
    UBYTE low = static_cast<UBYTE>(bits);
    UBYTE high = static_cast<UBYTE>(bits >> 8);
    if (wrk.wordbit == 0) return emit_file(&low, 1);
    if (wrk.bigend == 1) return emit_file(&high, 1) && emit_file(&low, 1);
    return emit_file(&low, 1) && emit_file(&high, 1);
}

// Takes the top length bits, highest first: the three bits 101 come in as 0xA0000000 with length
// 3. Length 0 ends the stream by writing the last group and the waiting bytes to emit_file, and -1
// forgets a half-filled group without writing it.
ULONG emit_bits(ULONG msb_aligned_bits, LONG length) {
    static ULONG bit_store = 0;
    static ULONG bit_count = 0;

    if (length == -1) {
        bit_store = bit_count = 0;
        return 1;
    }
    if (length < -1 || length > 32) {
        std::puts("zirp-emit:emit_bits() encountered invalid arguments!");
        return 0;
    }
    const ULONG max_bits = group_width();
    const bool eager = wrk.fullbits == 1;
    if (length == 0) {
        ULONG ok = 1;
        if (bit_count != 0) {
            // The unused low bits of the last group become zeros: three bits in an 8-bit group
            // move up by five. A lazy group may be full here, and then the shift is 0.
            ok = emit_bits_flush(bit_store << (max_bits - bit_count));
        } else if (eager && queue.waiting()) {
            // The Z80 depackers of the eager formats load the next group as soon as
            // they take the last bit of a group, before they read any further byte:
            // give them that group, so the waiting bytes stand where they are read.
            ok = emit_bits_flush(0);
        }
        ok = ok && emit_byte(0, 1);
        bit_store = bit_count = 0;
        return ok;
    }
    ULONG ok = 1;
    for (LONG i = 0; i < length; ++i) {
        // A lazy group stays open after its last bit until another bit arrives, so bytes queued in
        // between still follow this group. An eager group closes with its last bit, and bytes
        // queued after that wait for the next group. Swapping the two would put data bytes where
        // the depacker expects flags.
        if (!eager && bit_count == max_bits) {
            if (ok) ok = emit_bits_flush(bit_store) && emit_byte(0, 1);
            bit_count = 0;
        }
        // Bits of groups already written stay in the store above the current ones; emit_bits_flush
        // cuts them off.
        bit_store = bit_store << 1 | ((msb_aligned_bits >> (31 - i)) & 1);
        ++bit_count;
        if (eager && bit_count == max_bits) {
            if (ok) ok = emit_bits_flush(bit_store) && emit_byte(0, 1);
            bit_count = 0;
        }
    }
    return ok;
}

namespace {

// An empty string must not reach emit_bits, where length 0 ends the stream. Otherwise the value
// moves to the top of the word: value 5 with count 3 becomes 0xA0000000.
ULONG put_bits(bitstr b) { return b.count == 0 || emit_bits(b.value << (32 - b.count), static_cast<LONG>(b.count)); }

// The bits must go in before the byte is queued: if they complete an eager group, the byte belongs
// behind the next group. A negative byte means the code has none.
ULONG put_part(code_part p) { return put_bits(p.bits) && (p.byte < 0 || emit_byte(static_cast<UBYTE>(p.byte), 2)); }

ULONG queue_data(ULONG position, ULONG count) {
    for (ULONG i = 0; i < count; ++i)
        if (!emit_byte(wrk.indata[position + i], 2)) return 0;
    return 1;
}

// The block, the queue and the bit group outlive a call, so leftovers of a stream that failed
// midway are dropped here before a new one starts.
void reset_writer() {
    emit_file(nullptr, -1);
    emit_byte(0, 0);
    emit_bits(0, -1);
}

// The order matters: emit_bits moves the last group and the queue into the block, and only then
// can emit_file write the block out.
ULONG finish_stream(bitstr end_bits) { return put_bits(end_bits) && emit_bits(0, 0) && emit_file(nullptr, 0); }

void report_max_disp(LONG max_disp) { std::printf("Maximum displacement actually used is %d.\n", -max_disp); }

// MegaLZ and Hrum share the short codes and differ in their length and
// displacement codes and in where the first byte goes.
template <typename Format>
ULONG emit_lz_codes(const char *name, optchain *optch, ULONG actual_len, LONG &max_disp) {
    ULONG ok = 1;
    // Each chain entry holds the code to use at its position, and its length leads to the next
    // entry. The walk starts at 1 because the caller has already sent byte 0.
    for (ULONG position = 1; ok && position < actual_len;) {
        const lzcode c = optch[position].code;
        if (c.length == 0) {
            std::printf("zirp-emit:%s() - encountered stop-code in optimal chain before emitting all data!\n", name);
            return 0;
        }
        switch (Format::classify(c)) {
        case code_shape::literal:
            ok = put_bits(lz_common::literal) && queue_data(position, 1);
            break;
        case code_shape::one_byte:
            // Displacements -8 to -1 are stored as 0 to 7, so -3 becomes 5.
            ok = put_bits(join(lz_common::one_byte, {static_cast<ULONG>(c.disp + 8), lz_common::one_byte_dispbits}));
            break;
        case code_shape::two_byte:
            // The sum has to be zero or more, since put_part takes a negative byte as no byte at
            // all.
            ok = put_part({lz_common::two_byte, c.disp + lz_common::near_reach});
            break;
        case code_shape::match:
            ok = put_part(Format::length_part(c.length)) && put_part(Format::disp_code(c.disp));
            break;
        default:
            std::printf("zirp-emit:%s() - invalid code: length=%d, displacement=%d\n", name, c.length, c.disp);
            return 0;
        }
        // Displacements are negative or 0, so the farthest one is the smallest.
        if (c.disp < max_disp) max_disp = c.disp;
        position += static_cast<ULONG>(c.length);
    }
    return ok;
}

struct megalz_format {
    static code_shape classify(const lzcode &c) { return megalz::classify(c); }
    static code_part length_part(LONG length) { return {megalz::length_code(length), NO_BYTE}; }
    static code_part disp_code(LONG disp) { return megalz::disp_code(disp); }
};

struct hrum_format {
    static code_shape classify(const lzcode &c) { return hrum::classify(c); }
    static code_part length_part(LONG length) { return hrum::length_code(length); }
    static code_part disp_code(LONG disp) { return hrum::disp_code(disp); }
};

}  // namespace

ULONG emit_megalz(optchain *optch, ULONG actual_len) {
    if (!optch) {
        std::puts("zirp-emit:emit_megalz() - NULL passed!");
        return 0;
    }
    reset_writer();
    LONG max_disp = 0;
    // The first byte bypasses the queue and so stands before the first bit group.
    if (!emit_file(wrk.indata, 1) || !emit_lz_codes<megalz_format>("emit_megalz", optch, actual_len, max_disp) ||
        !finish_stream(megalz::end_marker))
        return 0;
    report_max_disp(max_disp);
    return 1;
}

ULONG emit_hrum(optchain *optch, ULONG actual_len) {
    if (!optch) {
        std::puts("zirp-emit:emit_hrum() - NULL passed!");
        return 0;
    }
    reset_writer();
    if (wrk.zxheader) {
        static const UBYTE header_tail[2] = {0x10, 0x10};
        // The header takes the last five input bytes, so inlen must be at least 5. Sent directly
        // to emit_file, it precedes the first group.
        if (!emit_file(wrk.indata + wrk.inlen - 5, 5) || !emit_file(header_tail, 2)) return 0;
    }
    LONG max_disp = 0;
    // Here the first byte is queued, so it follows the first bit group. The end marker goes
    // through put_part because it is a code part, not the plain bit string that finish_stream
    // takes.
    if (!emit_byte(wrk.indata[0], 2) || !emit_lz_codes<hrum_format>("emit_hrum", optch, actual_len, max_disp) ||
        !put_part(hrum::end_marker) || !emit_bits(0, 0) || !emit_file(nullptr, 0))
        return 0;
    report_max_disp(max_disp);
    return 1;
}

namespace {

// The Hrust stream from its first byte to the final flush, without the header.
ULONG emit_hrust_stream(optchain *optch, ULONG actual_len, LONG &max_disp) {
    using namespace hrust;
    reset_writer();
    ULONG ok = emit_byte(wrk.indata[0], 2);
    // The displacement width that the codes written so far have established. It only grows, and
    // disp_code needs its current value for each match.
    ULONG expbitlen = 2;
    for (ULONG position = 1; ok && position < actual_len;) {
        const lzcode c = optch[position].code;
        if (c.length == 0) {
            std::puts("zirp-emit:emit_hrust() - encountered stop-code in optimal chain before emitting all data!");
            return 0;
        }
        ULONG covered = static_cast<ULONG>(c.length);
        switch (classify(c)) {
        case code_shape::literal:
            ok = put_bits(literal) && queue_data(position, 1);
            break;
        case code_shape::run:
            ok = put_bits(run_code(c.length)) && queue_data(position, covered);
            break;
        case code_shape::one_byte:
            ok = put_bits(join(one_byte, {static_cast<ULONG>(c.disp + 8), one_byte_dispbits}));
            break;
        case code_shape::two_byte:
            ok = put_part(two_byte_code(c.disp));
            break;
        case code_shape::three_byte:
            // This code is marked by length -3, which cannot serve as a step, so the three bytes
            // it covers are set by hand. Only the middle one is sent as data; the outer two are
            // repeats.
            covered = 3;
            ok = put_part(three_byte_code(c.disp)) && queue_data(position + 1, 1);
            break;
        case code_shape::match:
            if (c.disp < -512) {
                // One expansion code goes out for each missing step before the match itself: if 4
                // is needed while expbitlen is 2, two are written. Later matches with the same
                // need add none.
                for (ULONG needed = expbits_for_reach(static_cast<ULONG>(-c.disp)); ok && expbitlen < needed;
                     ++expbitlen)
                    ok = put_part(expansion);
            }
            ok = ok && put_part(length_code(c.length)) && put_part(disp_code(c.disp, expbitlen));
            break;
        default:
            std::printf("zirp-emit:emit_hrust() - invalid code: length=%d, displacement=%d\n", c.length, c.disp);
            return 0;
        }
        if (c.disp < max_disp) max_disp = c.disp;
        position += covered;
    }
    return ok && finish_stream(end_marker);
}

// With the ZX header: the stream goes to memory first, since the header
// carries the packed file's length, then header and stream go out in order.
ULONG emit_hrust_with_header(optchain *optch, ULONG actual_len, LONG &max_disp) {
    constexpr ULONG HEADER_SIZE = 12;
    constexpr ULONG LONGEST_FILE = 65535;  // both header lengths are 16 bits
    std::vector<UBYTE> stream;
    const emit_target outer = emit_file_target({&stream, false});
    const ULONG ok = emit_hrust_stream(optch, actual_len, max_disp);
    // Restored before the result is tested, so a failed stream does not leave the writer
    // collecting in memory.
    emit_file_target(outer);
    if (!ok) return 0;
    // A stream of up to 65523 bytes fits beside the 12 header bytes. Nothing has been written to
    // the file yet when a longer one is refused.
    if (HEADER_SIZE + stream.size() > LONGEST_FILE) {
        std::puts("zirp-emit:emit_hrust() - packed file is longer than 65535 bytes, the ZX header can't hold its length!");
        return 0;
    }
    const ULONG packed = HEADER_SIZE + static_cast<ULONG>(stream.size());
    // Both lengths are stored low byte first, and the packed one counts the header too. The last
    // six input bytes fill the remaining places, so inlen must be at least 6.
    UBYTE header[HEADER_SIZE] = {'H',
                                 'R',
                                 static_cast<UBYTE>(wrk.inlen),
                                 static_cast<UBYTE>(wrk.inlen >> 8),
                                 static_cast<UBYTE>(packed),
                                 static_cast<UBYTE>(packed >> 8)};
    std::memcpy(header + 6, wrk.indata + wrk.inlen - 6, 6);
    emit_file(nullptr, -1);
    return emit_file(header, HEADER_SIZE) && emit_file(stream.data(), static_cast<LONG>(stream.size())) &&
           emit_file(nullptr, 0);
}

}  // namespace

ULONG emit_hrust(optchain *optch, ULONG actual_len) {
    if (!optch) {
        std::puts("zirp-emit:emit_hrust() - NULL passed!");
        return 0;
    }
    LONG max_disp = 0;
    const ULONG ok = wrk.zxheader ? emit_hrust_with_header(optch, actual_len, max_disp)
                                  : emit_hrust_stream(optch, actual_len, max_disp);
    if (!ok) return 0;
    report_max_disp(max_disp);
    return 1;
}
