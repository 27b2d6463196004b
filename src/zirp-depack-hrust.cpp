// Hrust 1.x: decodes and checks in one pass; the first failed check ends the
// run, and what was restored before it stays in the output.
#include <cstdio>

#include "zirp-codes.h"
#include "zirp-depack.h"
#include "zirp-globals.h"

namespace {

constexpr ULONG HEADER_FIELDS = 6;  // "HR" and the two length fields
constexpr ULONG HEADER_TAIL = 6;    // the last data bytes
constexpr ULONG END_MARKER_VALUE = 15;
// Decoded with key 2, this byte would give -16, for which the three-byte code has a shorter form,
// so it is free to mean expansion. With key 3 it is an ordinary coded byte for -17.
constexpr ULONG EXPANSION_BYTE = 0xFE;
// Taken as a plain byte - 256, values from here up would give -32..-1, which the 5-bit
// displacement class already covers; that leaves them free for three-byte codes and the expansion.
constexpr ULONG FIRST_CODED_BYTE = 0xE0;

enum class kind { literals, copy, three_byte, expansion, end };

// One decoded code: what to do, and its length and displacement.
struct code {
    // Literals use only the length, three-byte codes only the displacement, copies both; expansion
    // and end use neither.
    kind what = kind::copy;
    LONG length = 0;
    LONG disp = 0;
};

// The displacement code after a match length; a coded byte after the class
// 01 turns the match into a three-byte code.
void read_disp(pass_reader &in, ULONG expbitlen, code &c) {
    switch (in.bits(2)) {
    case 0b10:
        c.disp = static_cast<LONG>(in.bits(5)) - 32;
        break;
    case 0b01: {
        ULONG b = in.byte();
        if (b >= FIRST_CODED_BYTE) {
            c.what = kind::three_byte;
            c.disp = hrust::decode_disp_byte(static_cast<UBYTE>(b), 3);
        } else {
            c.disp = static_cast<LONG>(b) - 256;
        }
        break;
    }
    case 0b00:
        c.disp = static_cast<LONG>(in.byte()) - 512;
        break;
    default: {
        // The field holds the low bits of a negative high byte, so subtracting 1 << expbitlen
        // restores the sign. With 2 bits, -1000 is stored as 0 and 24: (0 - 4) * 256 + 24 = -1000.
        LONG high = static_cast<LONG>(in.bits(expbitlen)) - (1 << expbitlen);
        c.disp = high * 256 + static_cast<LONG>(in.byte());
        break;
    }
    }
}

// Reads the code's prefix and fields but leaves the data bytes of literals and three-byte codes to
// the caller. A failed read counts as zero here, so the result means nothing until the caller has
// checked failed().
code read_code(pass_reader &in, ULONG expbitlen) {
    code c;
    if (in.bits(1)) {
        c.what = kind::literals;
        c.length = 1;
        return c;
    }
    if (in.bits(1) == 0) {
        if (in.bits(1) == 0) {  // 000
            c.length = 1;
            c.disp = static_cast<LONG>(in.bits(3)) - 8;
            return c;
        }
        c.length = 2;  // 001 and a 2-bit class
        switch (in.bits(2)) {
        case 0b11:
            c.disp = static_cast<LONG>(in.bits(5)) - 32;
            break;
        case 0b10: {
            ULONG b = in.byte();
            if (b < FIRST_CODED_BYTE) {
                c.disp = static_cast<LONG>(b) - 256;
            } else if (b == EXPANSION_BYTE) {
                c.what = kind::expansion;
            } else {
                c.what = kind::three_byte;
                c.disp = hrust::decode_disp_byte(static_cast<UBYTE>(b), 2);
            }
            break;
        }
        case 0b01:
            c.disp = static_cast<LONG>(in.byte()) - 512;
            break;
        default:
            c.disp = static_cast<LONG>(in.byte()) - 768;
            break;
        }
        return c;
    }
    if (in.bits(1) == 0) {  // 010
        c.length = 3;
        read_disp(in, expbitlen, c);
        return c;
    }
    switch (in.bits(2)) {  // 011 and two more bits
    case 0b01:
        c.length = 4;
        break;
    case 0b10:
        c.length = 5;
        break;
    case 0b11: {
        c.length = 6;
        ULONG pair;
        // Each pair adds 0 to 3, and a pair below 3 ends the length: 12 is 6 + 3 + 3 + 0. A length
        // of 15 is 6 + 3 + 3 + 3 with no closing pair, so the loop must stop there or it would eat
        // displacement bits.
        do {
            pair = in.bits(2);
            c.length += static_cast<LONG>(pair);
        } while (pair == 0b11 && c.length <= 14 && !in.failed());
        break;
    }
    default:  // 01100
        if (in.bits(1)) {
            c.what = kind::three_byte;
            c.disp = static_cast<LONG>(in.bits(4)) - 16;
            return c;
        }
        if (in.bits(1)) {
            c.what = kind::literals;
            c.length = 2 * static_cast<LONG>(in.bits(4)) + hrust::run_min;
            return c;
        }
        ULONG v = in.bits(7);
        if (v == END_MARKER_VALUE) {
            c.what = kind::end;
            return c;
        }
        // Below 15 the field is the high byte of a length whose low byte follows: 1 and 44 give
        // 300. From 16 up it is the length itself; 15 is free for the end marker because that
        // length has its own code.
        c.length = v < END_MARKER_VALUE ? static_cast<LONG>(v * 256 + in.byte()) : static_cast<LONG>(v);
        break;
    }
    read_disp(in, expbitlen, c);
    return c;
}

}  // namespace

ULONG depacker_hrust() {
    pass_reader in("zirp-depack-hrust");
    if (!in.rewind()) return 0;
    if (wrk.zxheader) {
        ULONG h = in.byte();
        ULONG r = in.byte();
        if (in.failed()) return 0;
        if (h != 'H' || r != 'R') {
            std::puts("zirp-depack-hrust:{} - Bad zx-header!");
            return 0;
        }
        for (ULONG i = 2; i < HEADER_FIELDS + HEADER_TAIL; ++i) in.byte();
        if (in.failed()) return 0;
    }
    // The first bit group comes before the first data byte, which has no code bit of its own.
    if (!in.first_group()) return 0;
    UBYTE first = static_cast<UBYTE>(in.byte());
    if (in.failed()) return 0;
    ULONG success = depack_outbyte(first, 2);

    // The width lasts from code to code and only grows, one bit per expansion: 2 bits reach 1024
    // bytes back, 3 reach 2048 and 8 reach 65536.
    ULONG expbitlen = 2;
    while (success) {
        code c = read_code(in, expbitlen);
        if (in.failed()) return 0;
        if (c.what == kind::end) break;
        if (c.what == kind::expansion) {
            if (++expbitlen > hrust::max_expbitlen) {
                std::puts("zirp-depack-hrust:{} - bitlen of expandable displacement expanded more than 16 bits!");
                return 0;
            }
            continue;
        }
        if (c.what == kind::literals) {
            for (LONG i = 0; i < c.length; ++i) {
                UBYTE b = static_cast<UBYTE>(in.byte());
                if (in.failed()) return 0;
                if (success) success = depack_outbyte(b, 2);
            }
            continue;
        }
        if (static_cast<ULONG>(-c.disp) > wrk.maxwin) {
            std::printf("zirp-depack-hrust:{} - Wrong lookback displacement of %d, greater than maxwin\n", -c.disp);
            return 0;
        }
        if (c.what == kind::three_byte) {
            UBYTE middle = static_cast<UBYTE>(in.byte());
            if (in.failed()) return 0;
            // The second copy uses the same displacement after two bytes have gone out, so the
            // source byte under the middle one is skipped: at position p with -20, the sources are
            // p - 20 and p - 18.
            success = depack_repeat(c.disp, 1) && depack_outbyte(middle, 2) && depack_repeat(c.disp, 1);
        } else {
            success = depack_repeat(c.disp, static_cast<ULONG>(c.length));
        }
    }
    if (!success || !wrk.zxheader) return success;

    // The header holds the last six data bytes.
    if (!in.rewind()) return 0;
    // The reader can only step forward byte by byte, so the fields are read again to get to the
    // tail behind them.
    for (ULONG i = 0; i < HEADER_FIELDS; ++i) in.byte();
    for (ULONG i = 0; i < HEADER_TAIL && success; ++i) {
        UBYTE b = static_cast<UBYTE>(in.byte());
        if (in.failed()) return 0;
        success = depack_outbyte(b, 2);
    }
    return success;
}
