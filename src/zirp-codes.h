// The code tables of the three formats: every bit string and byte that a code
// puts in the stream. The price functions count them and the emitters write
// them, so the two can never disagree.
#pragma once

#include <bit>

#include "zirp-types.h"

// A bit string, value right-aligned, written most significant bit first.
struct bitstr {
    ULONG value;
    ULONG count;
};

constexpr bitstr join(bitstr a, bitstr b) { return {a.value << b.count | b.value, a.count + b.count}; }

// A bit string and, when byte >= 0, the byte queued right after it.
struct code_part {
    bitstr bits;
    LONG byte;
};

constexpr LONG NO_BYTE = -1;

constexpr ULONG part_bits(code_part p) { return p.bits.count + (p.byte >= 0 ? 8 : 0); }

// Codes that MegaLZ and Hrum share bit for bit.
namespace lz_common {
constexpr bitstr literal{0b1, 1};             // then the data byte
constexpr bitstr one_byte{0b000, 3};          // then 3 bits: disp + 8
constexpr ULONG one_byte_dispbits = 3;
constexpr bitstr two_byte{0b001, 3};          // then the byte disp + 256
constexpr bitstr three_byte{0b010, 3};        // then a displacement code
constexpr bitstr longer_match{0b011, 3};      // then a length code and a displacement code
constexpr LONG near_reach = 256;              // two-byte matches and near displacements

constexpr ULONG literal_price = literal.count + 8;
constexpr ULONG one_byte_price = one_byte.count + one_byte_dispbits;
constexpr ULONG two_byte_price = two_byte.count + 8;

constexpr code_part near_disp(LONG disp) { return {{0b0, 1}, disp + near_reach}; }
}  // namespace lz_common

namespace megalz {
constexpr LONG max_reach = 4352;
constexpr LONG max_length = 255;
constexpr bitstr end_marker{0b011000000001, 12};

// Everything of a match of 3..255 bytes before its displacement code. For 4 and
// more: 011, then length - 2 in 2n bits (n - 1 zeros, a one, n low bits).
constexpr bitstr length_code(LONG length) {
    if (length == 3) return lz_common::three_byte;
    ULONG n = 0;
    for (ULONG v = static_cast<ULONG>(length - 2) / 2; v; v >>= 1) ++n;
    return join(lz_common::longer_match, {static_cast<ULONG>(length - 2), 2 * n});
}

constexpr code_part disp_code(LONG disp) {
    if (disp >= -lz_common::near_reach) return lz_common::near_disp(disp);
    ULONG far = static_cast<ULONG>(disp + max_reach);
    return {{0x10 | far >> 8, 5}, static_cast<LONG>(far & 0xFF)};
}
}  // namespace megalz

namespace hrum {
constexpr LONG max_reach = 4096;
constexpr LONG max_length = 255;
constexpr code_part end_marker{{0b01100, 5}, 0};

// Everything of a match of 3..255 bytes before its displacement code: 010 for
// 3; 011 and 2-bit groups for 4..15; 01100 and the length byte for 16..255.
constexpr code_part length_code(LONG length) {
    if (length == 3) return {lz_common::three_byte, NO_BYTE};
    if (length >= 16) return {{0b01100, 5}, length};
    if (length == 15) return {join(lz_common::longer_match, {0xFF, 8}), NO_BYTE};
    ULONG ones = static_cast<ULONG>(length / 3 - 1);
    bitstr groups{((1u << 2 * ones) - 1) << 2 | static_cast<ULONG>(length % 3), 2 * ones + 2};
    return {join(lz_common::longer_match, groups), NO_BYTE};
}

constexpr code_part disp_code(LONG disp) {
    if (disp >= -lz_common::near_reach) return lz_common::near_disp(disp);
    ULONG far = static_cast<ULONG>(disp + max_reach);
    return {{0x10 | far >> 8, 5}, static_cast<LONG>(far & 0xFF)};
}
}  // namespace hrum

namespace hrust {
constexpr LONG max_reach = 65536;
constexpr LONG max_length = 3839;
constexpr LONG run_min = 12;
constexpr LONG run_max = 42;
constexpr LONG three_byte_reach = 79;
constexpr ULONG max_expbitlen = 8;

constexpr bitstr literal{0b1, 1};
constexpr bitstr one_byte{0b000, 3};            // then 3 bits: disp + 8
constexpr bitstr two_byte_short{0b00111, 5};    // disp -32..-1, then 5 bits: disp + 32
constexpr bitstr two_byte_256{0b00110, 5};      // disp -256..-33, then the byte disp + 256
constexpr bitstr two_byte_512{0b00101, 5};      // disp -512..-257, then the byte disp + 512
constexpr bitstr two_byte_768{0b00100, 5};      // disp -768..-513, then the byte disp + 768
constexpr bitstr three_byte_short{0b011001, 6}; // disp -16..-1, then 4 bits: disp + 16
constexpr bitstr three_byte_even{0b00110, 5};   // then the coded displacement byte
constexpr bitstr three_byte_odd{0b01001, 5};    // then the coded displacement byte
constexpr bitstr literal_run{0b0110001, 7};     // then 4 bits: (length - 12) / 2
constexpr code_part expansion{{0b00110, 5}, 0xFE};
constexpr bitstr end_marker{0b01100000001111, 14};
constexpr bitstr long_length{0b0110000, 7};     // then 7 bits: length, or length / 256 and a byte

constexpr ULONG one_byte_dispbits = 3;
constexpr ULONG two_byte_short_dispbits = 5;
constexpr ULONG three_byte_short_dispbits = 4;
constexpr ULONG run_lengthbits = 4;

constexpr bool is_run(LONG length) { return length >= run_min && length <= run_max && length % 2 == 0; }

// Everything of a match of 3..3839 bytes before its displacement code.
constexpr code_part length_code(LONG length) {
    if (length == 3) return {{0b010, 3}, NO_BYTE};
    if (length == 15) return {{0x3FF, 11}, NO_BYTE};
    if (length < 15) {
        ULONG ones = 2 * static_cast<ULONG>(length / 3);
        return {{((1u << ones) - 1) << 2 | static_cast<ULONG>(length % 3), ones + 3}, NO_BYTE};
    }
    if (length < 128) return {join(long_length, {static_cast<ULONG>(length), 7}), NO_BYTE};
    return {join(long_length, {static_cast<ULONG>(length) >> 8, 7}), length & 0xFF};
}

// High displacement bits that a reach needs in the expandable class: 2 up to
// 1024 bytes, one more for each doubling, 8 at most.
constexpr ULONG expbits_for_reach(ULONG reach) {
    if (reach <= 1024) return 2;
    const ULONG n = 2 + static_cast<ULONG>(std::bit_width((reach - 1) >> 10));
    return n < max_expbitlen ? n : max_expbitlen;
}

constexpr code_part disp_code(LONG disp, ULONG expbitlen) {
    if (disp >= -32) return {{0b10u << 5 | static_cast<ULONG>(disp + 32), 7}, NO_BYTE};
    if (disp >= -256) return {{0b01, 2}, disp + 256};
    if (disp >= -512) return {{0b00, 2}, disp + 512};
    ULONG high = static_cast<ULONG>(disp >> 8) & ((1u << expbitlen) - 1);
    return {{0b11u << expbitlen | high, 2 + expbitlen}, disp & 0xFF};
}

// The displacement byte of the long three-byte code: ((disp + 15) xor 2 for even,
// xor 3 for odd disp) rotated right by one; always 0xE0..0xFF.
constexpr UBYTE coded_disp_byte(LONG disp) {
    ULONG v = (static_cast<ULONG>(disp + 15) & 0xFF) ^ (disp % 2 == 0 ? 2u : 3u);
    return static_cast<UBYTE>((v >> 1) | ((v & 1) << 7));
}

// Inverse of coded_disp_byte: key 2 after 00110, 3 after the class 01.
constexpr LONG decode_disp_byte(UBYTE b, ULONG key) {
    ULONG v = ((static_cast<ULONG>(b) << 1) | (b >> 7)) & 0xFF;
    return static_cast<LONG>((v ^ key) - 15) - 256;
}
}  // namespace hrust

// What a code is in a format; anything the format cannot encode is invalid.
enum class code_shape { invalid, literal, run, one_byte, two_byte, three_byte, match };

namespace lz_common {
constexpr code_shape classify(const lzcode &c, LONG max_reach, LONG max_length) {
    if (c.length == 1) {
        if (c.disp == 0) return code_shape::literal;
        return c.disp >= -8 && c.disp <= -1 ? code_shape::one_byte : code_shape::invalid;
    }
    if (c.disp > -1) return code_shape::invalid;
    if (c.length == 2) return c.disp >= -near_reach ? code_shape::two_byte : code_shape::invalid;
    if (c.length >= 3 && c.length <= max_length && c.disp >= -max_reach) return code_shape::match;
    return code_shape::invalid;
}
}  // namespace lz_common

namespace megalz {
constexpr code_shape classify(const lzcode &c) { return lz_common::classify(c, max_reach, max_length); }
}  // namespace megalz

namespace hrum {
constexpr code_shape classify(const lzcode &c) { return lz_common::classify(c, max_reach, max_length); }
}  // namespace hrum

namespace hrust {
constexpr code_shape classify(const lzcode &c) {
    if (c.disp == 0) {
        if (c.length == 1) return code_shape::literal;
        return is_run(c.length) ? code_shape::run : code_shape::invalid;
    }
    if (c.disp > -1) return code_shape::invalid;
    switch (c.length) {
    case 1: return c.disp >= -8 ? code_shape::one_byte : code_shape::invalid;
    case 2: return c.disp >= -768 ? code_shape::two_byte : code_shape::invalid;
    case -3: return c.disp >= -three_byte_reach ? code_shape::three_byte : code_shape::invalid;
    default:
        return c.length >= 3 && c.length <= max_length && c.disp >= -max_reach ? code_shape::match
                                                                                : code_shape::invalid;
    }
}

// The two-byte match's class prefix and what follows it.
constexpr code_part two_byte_code(LONG disp) {
    if (disp >= -32) return {join(two_byte_short, {static_cast<ULONG>(disp + 32), two_byte_short_dispbits}), NO_BYTE};
    if (disp >= -256) return {two_byte_256, disp + 256};
    if (disp >= -512) return {two_byte_512, disp + 512};
    return {two_byte_768, disp + 768};
}

// The three-byte code's bits and, in the long form, the coded displacement
// byte; the middle data byte always follows.
constexpr code_part three_byte_code(LONG disp) {
    if (disp >= -16) return {join(three_byte_short, {static_cast<ULONG>(disp + 16), three_byte_short_dispbits}), NO_BYTE};
    return {disp % 2 == 0 ? three_byte_even : three_byte_odd, coded_disp_byte(disp)};
}

constexpr bitstr run_code(LONG length) {
    return join(literal_run, {static_cast<ULONG>(length - run_min) / 2, run_lengthbits});
}
}  // namespace hrust
