// Hash array, match candidates and the price functions of the three formats.
#pragma once

#include "zirp-types.h"

// Room of a code list: 3857 entries (Hrust's most), the terminator and spare.
constexpr ULONG LZ_CODES_SIZE = 3860;

UBYTE *build_hash(const UBYTE *data, ULONG length);
void destroy_hash(UBYTE *hash);

// Limits of the candidate listing for wrk.packtype (ends the process on an
// unknown format).
struct format_limits {
    ULONG max_lookback;  // window for matches of two and more bytes
    ULONG max_tbdisp;    // farthest two-byte match
    ULONG max_length;    // longest match
    ULONG max_entries;   // most entries before the terminator
};
format_limits lz_limits();

// The entries that come before the two-byte match: the literal, Hrust's literal
// runs, the one-byte repeat and Hrust's three-byte code. Returns their count.
ULONG lz_short_codes(ULONG position, ULONG actual_len, lzcode *codes);

// Guards the entry count and appends the terminator.
void lz_finish_codes(lzcode *codes, ULONG count, const format_limits &lim);

// Reference listing: walks the two-byte chain of the position.
void make_lz_codes(ULONG position, ULONG actual_len, const UBYTE *hash, lzcode *codes);

ULONG get_lz_price_megalz(ULONG position, const lzcode *code);
ULONG get_lz_price_hrum(ULONG position, const lzcode *code);
ULONG get_lz_price_hrust(ULONG position, const lzcode *code);

typedef ULONG (*lz_price_fn)(ULONG position, const lzcode *code);
