// MegaLZ: one decoding routine, built twice: the checker validates the whole
// stream and writes nothing; the depacker, run only after the checker accepted
// the stream, puts the data into the window.
#include <cstdio>

#include "zirp-codes.h"
#include "zirp-depack.h"
#include "zirp-globals.h"

namespace {

// Counts the eight zeros and the one that follow 011 in the end marker.
constexpr ULONG END_MARKER_BITLEN = 9;
constexpr ULONG LONGEST_BITLEN = 7;

template <bool Checking>
ULONG decode_megalz() {
    pass_reader in("zirp-depack-megalz");
    if (!in.rewind()) return 0;
    // The first data byte stands before the first bit group; loading the group first would take
    // that byte as code bits.
    UBYTE first = static_cast<UBYTE>(in.byte());
    if (in.failed()) return 0;
    if (!Checking && !depack_outbyte(first, 2)) return 0;
    if (!in.first_group()) return 0;

    for (;;) {
        LONG length = 1, disp = 0;
        if (in.bits(1)) {
            UBYTE literal = static_cast<UBYTE>(in.byte());
            if (in.failed()) return 0;
            if (!Checking && !depack_outbyte(literal, 2)) return 0;
            continue;
        }
        bool with_disp_code = false;
        switch (in.bits(2)) {
        case 0b00:
            disp = static_cast<LONG>(in.bits(3)) - 8;
            break;
        case 0b01:
            length = 2;
            disp = static_cast<LONG>(in.byte()) - 256;
            break;
        case 0b10:
            length = 3;
            with_disp_code = true;
            break;
        default: {
            // Zero bits up to a one: their count, the one included, is the bit length.
            ULONG bitlen = 0;
            ULONG bit = 0;
            while (!bit) {
                ++bitlen;
                bit = in.bits(1);
                // A failed read returns 0, which looks like one more zero bit, so without this
                // test the loop would never end on a stream that is cut short.
                if (in.failed()) return 0;
            }
            if (bitlen == END_MARKER_BITLEN) return 1;
            if (bitlen > LONGEST_BITLEN) {
                std::puts("zirp-depack-megalz:{} - Wrong LZ code");
                return 0;
            }
            // Length 12 is sent as 10 in six bits, 001010: the one comes third, so bitlen is 3,
            // and the low bits 010 give 8 + 2 + 2 = 12.
            length = static_cast<LONG>((1u << bitlen) + in.bits(bitlen) + 2);
            // With a bitlen of 7 the sum can come to 256 or 257, beyond the longest match.
            if (!in.failed() && length > megalz::max_length) {
                std::puts("zirp-depack-megalz:{} - Wrong LZ code");
                return 0;
            }
            with_disp_code = true;
            break;
        }
        }
        if (with_disp_code) {
            if (in.bits(1) == 0) {
                disp = static_cast<LONG>(in.byte()) - 256;
            } else {
                LONG high = static_cast<LONG>(in.bits(4));
                // Far displacements run from -4352 to -257, right below the near ones: -1000 has
                // high 13 and low byte 24, as 13 * 256 + 24 - 4352 = -1000.
                disp = high * 256 + static_cast<LONG>(in.byte()) - megalz::max_reach;
            }
        }
        if (in.failed()) return 0;
        if (Checking) {
            // Only the checking build makes this test, so the depacker relies on the checker
            // having run: depack_repeat() compares with the buffer size alone, which is 8192 for a
            // window of 4352.
            if (static_cast<ULONG>(-disp) > wrk.maxwin) {
                std::printf("zirp-depack-megalz:{} - Wrong lookback displacement of %d, greater than maxwin\n", -disp);
                return 0;
            }
        } else if (!depack_repeat(disp, static_cast<ULONG>(length))) {
            return 0;
        }
    }
}

}  // namespace

ULONG checker_megalz() { return decode_megalz<true>(); }
ULONG depacker_megalz() { return decode_megalz<false>(); }
