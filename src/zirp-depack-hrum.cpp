// Hrum 3.5: one decoding routine, built twice: the checker validates the whole
// stream (header included) and writes nothing; the depacker, run only after
// the checker accepted the stream, puts the data into the window and, with the
// ZX header, the five data bytes that travel in it.
#include <cstdio>

#include "zirp-codes.h"
#include "zirp-depack.h"
#include "zirp-globals.h"

namespace {

constexpr ULONG HEADER_DATA = 5;
constexpr ULONG HEADER_MARK = 0x10;
constexpr ULONG MAX_GROUPS = 4;

// Codes up to the end marker: 1 when it is reached, 0 after a failure.
template <bool Checking>
ULONG decode_codes(pass_reader &in) {
    for (;;) {
        LONG length = 1, disp = 0;
        if (in.bits(1)) {
            UBYTE literal = static_cast<UBYTE>(in.byte());
            if (in.failed()) return 0;
            if (!Checking && !depack_outbyte(literal, 2)) return 0;
            continue;
        }
        bool with_disp_code = true;
        switch (in.bits(2)) {
        case 0b00:
            disp = static_cast<LONG>(in.bits(3)) - 8;
            with_disp_code = false;
            break;
        case 0b01:
            length = 2;
            disp = static_cast<LONG>(in.byte()) - 256;
            with_disp_code = false;
            break;
        case 0b10:
            length = 3;
            break;
        default: {
            ULONG group = in.bits(2);
            if (in.failed()) return 0;
            if (group == 0) {
                length = static_cast<LONG>(in.byte());
                if (in.failed()) return 0;
                if (length == 0) return 1;  // the end marker
            } else {
                length = 3 + static_cast<LONG>(group);
                for (ULONG groups = 1; group == 0b11 && groups < MAX_GROUPS && !in.failed(); ++groups) {
                    group = in.bits(2);
                    length += static_cast<LONG>(group);
                }
            }
            break;
        }
        }
        if (with_disp_code) {
            if (in.bits(1) == 0) {
                disp = static_cast<LONG>(in.byte()) - 256;
            } else {
                LONG high = static_cast<LONG>(in.bits(4));
                disp = high * 256 + static_cast<LONG>(in.byte()) - hrum::max_reach;
            }
        }
        if (in.failed()) return 0;
        if (Checking) {
            if (static_cast<ULONG>(-disp) > wrk.maxwin) {
                std::printf("zirp-depack-hrum:{} - Wrong lookback displacement of %d, greater than maxwin\n", -disp);
                return 0;
            }
        } else if (!depack_repeat(disp, static_cast<ULONG>(length))) {
            return 0;
        }
    }
}

template <bool Checking>
ULONG decode_hrum() {
    pass_reader in("zirp-depack-hrum");
    if (!in.rewind()) return 0;
    if (wrk.zxheader) {
        for (ULONG i = 0; i < HEADER_DATA; ++i) in.byte();
        ULONG mark1 = in.byte();
        ULONG mark2 = in.byte();
        if (in.failed()) return 0;
        if (Checking && (mark1 != HEADER_MARK || mark2 != HEADER_MARK)) {
            std::puts("zirp-depack-hrum:{} - Wrong ZX-header!");
            return 0;
        }
    }
    if (!in.first_group()) return 0;
    UBYTE first = static_cast<UBYTE>(in.byte());
    if (in.failed()) return 0;
    if (!Checking && !depack_outbyte(first, 2)) return 0;

    if (!decode_codes<Checking>(in)) return 0;
    if (Checking || !wrk.zxheader) return 1;
    // The header holds the last five data bytes.
    if (!in.rewind()) return 0;
    for (ULONG i = 0; i < HEADER_DATA; ++i) {
        ULONG b = in.byte();
        if (in.failed() || !depack_outbyte(static_cast<UBYTE>(b), 2)) return 0;
    }
    return 1;
}

}  // namespace

ULONG checker_hrum() { return decode_hrum<true>(); }
ULONG depacker_hrum() { return decode_hrum<false>(); }
