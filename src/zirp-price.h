// The price of a code in each format, inline so that the relaxation loop can
// be instantiated per format without a call per candidate. A match is priced
// as a length part plus a displacement part; the relaxation uses the two parts
// apart to price a whole run of lengths that share one displacement.
#pragma once

#include <array>
#include <cstdio>

#include "zirp-codes.h"
#include "zirp-types.h"

namespace lz_price {

inline ULONG invalid(const char *name, const lzcode &code) {
    std::printf("zirp-lz:%s(): Found invalid code length=%d, displacement=%d\n", name, code.length, code.disp);
    return 0;
}

// Bits of the length part of every match length 0..max (0 for lengths below 3).
template <LONG max, typename F>
constexpr std::array<UBYTE, max + 1> length_table(F bits_of) {
    std::array<UBYTE, max + 1> table{};
    for (LONG length = 3; length <= max; ++length) table[static_cast<std::size_t>(length)] = static_cast<UBYTE>(bits_of(length));
    return table;
}

// For every length, the last length of the unbroken stretch from it on whose
// length parts cost the same bits: all the lengths of such a stretch from one
// start and one displacement cost the same.
template <std::size_t size>
constexpr std::array<UWORD, size> stretch_ends(const std::array<UBYTE, size> &bits) {
    std::array<UWORD, size> ends{};
    for (std::size_t length = size; length-- > 0;)
        ends[length] = static_cast<UWORD>(length + 1 < size && bits[length + 1] == bits[length] ? ends[length + 1] : length);
    return ends;
}

// MegaLZ's and Hrum's codes before the longer matches, tested first; the rest,
// and anything the format cannot encode, go to the format's price.
template <typename F>
ULONG common_short_bits(ULONG position, const lzcode &code) {
    const LONG disp = code.disp;
    if (code.length == 1) {
        if (disp == 0) return lz_common::literal_price;
        if (disp >= -8 && disp <= -1) return lz_common::one_byte_price;
    } else if (code.length == 2 && disp >= -lz_common::near_reach && disp <= -1) {
        return lz_common::two_byte_price;
    }
    return F::price(position, code);
}

struct megalz_fmt {
    static constexpr bool has_runs = false;
    static constexpr LONG max_reach = megalz::max_reach;
    static constexpr LONG max_length = megalz::max_length;
    static constexpr auto lengths =
        length_table<max_length>([](LONG length) { return megalz::length_code(length).count; });
    static constexpr auto stretches = stretch_ends(lengths);

    static ULONG length_bits(LONG length) { return lengths[static_cast<std::size_t>(length)]; }
    static LONG stretch_end(LONG length) { return stretches[static_cast<std::size_t>(length)]; }
    static ULONG far_disp_bits(ULONG) { return part_bits(megalz::disp_code(-max_reach)); }
    static ULONG disp_bits_with(ULONG far, LONG disp) {
        return disp >= -lz_common::near_reach ? part_bits(lz_common::near_disp(disp)) : far;
    }
    static ULONG disp_bits(ULONG, LONG disp) { return part_bits(megalz::disp_code(disp)); }
    static ULONG short_bits(ULONG position, const lzcode &code) { return common_short_bits<megalz_fmt>(position, code); }

    static ULONG price(ULONG position, const lzcode &code) {
        switch (megalz::classify(code)) {
        case code_shape::literal: return lz_common::literal_price;
        case code_shape::one_byte: return lz_common::one_byte_price;
        case code_shape::two_byte: return lz_common::two_byte_price;
        case code_shape::match: return length_bits(code.length) + disp_bits(position, code.disp);
        default: return invalid("get_lz_price_megalz", code);
        }
    }
};

struct hrum_fmt {
    static constexpr bool has_runs = false;
    static constexpr LONG max_reach = hrum::max_reach;
    static constexpr LONG max_length = hrum::max_length;
    static constexpr auto lengths =
        length_table<max_length>([](LONG length) { return part_bits(hrum::length_code(length)); });
    static constexpr auto stretches = stretch_ends(lengths);

    static ULONG length_bits(LONG length) { return lengths[static_cast<std::size_t>(length)]; }
    static LONG stretch_end(LONG length) { return stretches[static_cast<std::size_t>(length)]; }
    static ULONG far_disp_bits(ULONG) { return part_bits(hrum::disp_code(-max_reach)); }
    static ULONG disp_bits_with(ULONG far, LONG disp) {
        return disp >= -lz_common::near_reach ? part_bits(lz_common::near_disp(disp)) : far;
    }
    static ULONG disp_bits(ULONG, LONG disp) { return part_bits(hrum::disp_code(disp)); }
    static ULONG short_bits(ULONG position, const lzcode &code) { return common_short_bits<hrum_fmt>(position, code); }

    static ULONG price(ULONG position, const lzcode &code) {
        switch (hrum::classify(code)) {
        case code_shape::literal: return lz_common::literal_price;
        case code_shape::one_byte: return lz_common::one_byte_price;
        case code_shape::two_byte: return lz_common::two_byte_price;
        case code_shape::match: return length_bits(code.length) + disp_bits(position, code.disp);
        default: return invalid("get_lz_price_hrum", code);
        }
    }
};

struct hrust_fmt {
    static constexpr bool has_runs = true;
    static constexpr LONG max_reach = hrust::max_reach;
    static constexpr LONG max_length = hrust::max_length;
    static constexpr auto lengths =
        length_table<max_length>([](LONG length) { return part_bits(hrust::length_code(length)); });
    static constexpr auto stretches = stretch_ends(lengths);

    static ULONG length_bits(LONG length) { return lengths[static_cast<std::size_t>(length)]; }
    static LONG stretch_end(LONG length) { return stretches[static_cast<std::size_t>(length)]; }
    // A far displacement is priced with the most high bits that this position
    // can need, which the running count in the stream never exceeds.
    static ULONG disp_bits(ULONG position, LONG disp) {
        return part_bits(hrust::disp_code(disp, hrust::expbits_for_reach(position)));
    }
    // The same in two steps: the far class depends on the position only, the
    // nearer classes on the displacement only.
    static ULONG far_disp_bits(ULONG position) { return disp_bits(position, -max_reach); }
    static ULONG disp_bits_with(ULONG far, LONG disp) { return disp >= -512 ? part_bits(hrust::disp_code(disp, 0)) : far; }

    // The codes before the longer matches, the ones that every list holds
    // tested first; the rest, and anything the format cannot encode, as price
    // does it.
    static ULONG short_bits(ULONG position, const lzcode &code) {
        using namespace hrust;
        const LONG disp = code.disp;
        switch (code.length) {
        case 1:
            if (disp == 0) return literal.count + 8;
            if (disp >= -8 && disp <= -1) return one_byte.count + one_byte_dispbits;
            break;
        case 2:
            if (disp >= -768 && disp <= -1) return part_bits(two_byte_code(disp));
            break;
        case -3:
            if (disp >= -three_byte_reach && disp <= -1) return part_bits(three_byte_code(disp)) + 8;
            break;
        default: break;
        }
        return price(position, code);
    }

    static bool is_run(const lzcode &code) { return code.disp == 0 && hrust::is_run(code.length); }
    static ULONG run_bits(LONG length) { return hrust::run_code(length).count + 8 * static_cast<ULONG>(length); }

    static ULONG price(ULONG position, const lzcode &code) {
        using namespace hrust;
        switch (classify(code)) {
        case code_shape::literal: return literal.count + 8;
        case code_shape::run: return run_bits(code.length);
        case code_shape::one_byte: return one_byte.count + one_byte_dispbits;
        case code_shape::two_byte: return part_bits(two_byte_code(code.disp));
        case code_shape::three_byte: return part_bits(three_byte_code(code.disp)) + 8;
        case code_shape::match: return length_bits(code.length) + disp_bits(position, code.disp);
        default: return invalid("get_lz_price_hrust", code);
        }
    }
};

}  // namespace lz_price
