// Match candidates of a position, and the price of a code in each format.
#include "zirp-lz.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zirp-codes.h"
#include "zirp-globals.h"
#include "zirp-price.h"
#include "zirp-tb.h"

namespace {
// The window never reaches past what the format can encode.
ULONG window_within(LONG max_reach) { return wrk.maxwin < static_cast<ULONG>(max_reach) ? wrk.maxwin : max_reach; }
}  // namespace

format_limits lz_limits() {
    switch (wrk.packtype) {
    case PK_MLZ: return {window_within(megalz::max_reach), 256, megalz::max_length, 256};
    case PK_HRM: return {window_within(hrum::max_reach), 256, hrum::max_length, 256};
    case PK_HST: return {window_within(hrust::max_reach), 768, hrust::max_length, 3857};
    default:
        std::puts("zirp-lz:make_lz_codes() - wrong packer type!");
        std::exit(1);
    }
}

// The literal is entered unconditionally, so the list is never empty. The order of entries is part
// of the contract, because lz_match_finder promises the same list.
ULONG lz_short_codes(ULONG position, ULONG actual_len, lzcode *codes) {
    const UBYTE *d = wrk.indata;
    const ULONG p = position, n = actual_len;
    const bool hrust = wrk.packtype == PK_HST;
    ULONG count = 0;

    codes[count++] = {1, 0};
    // Only runs that end within the data are listed: at position 100 of 115 bytes, 12 and 14 fit
    // but 16 does not.
    if (hrust)
        for (LONG run = hrust::run_min; run <= hrust::run_max && p + static_cast<ULONG>(run) <= n; run += 2)
            codes[count++] = {run, 0};

    // The farthest equal byte within 8, not the nearest.
    for (ULONG j = p > 8 ? p - 8 : 0; j < p; ++j)
        if (d[j] == d[p]) {
            codes[count++] = {1, static_cast<LONG>(j) - static_cast<LONG>(p)};
            break;
        }

    if (hrust && p + 3 <= n) {
        const ULONG reach = static_cast<ULONG>(hrust::three_byte_reach);
        for (ULONG j = p > reach ? p - reach : 0; j < p; ++j)
            if (d[j] == d[p] && d[j + 2] == d[p + 2]) {
                // Length -3 keeps this code apart from a real three-byte match, since the middle
                // bytes need not be equal.
                codes[count++] = {-3, static_cast<LONG>(j) - static_cast<LONG>(p)};
                break;
            }
    }
    return count;
}

void lz_guard_entries(ULONG count, const format_limits &lim) {
    if (count > lim.max_entries) {
        std::puts("zirp-lz:make_lz_codes_hrust() encountered too many entries in codes[] table. Fatal error.");
        std::exit(1);
    }
}

void lz_finish_codes(lzcode *codes, ULONG count, const format_limits &lim) {
    lz_guard_entries(count, lim);
    // Length 0 marks the end, as no real code has it.
    codes[count] = {0, 0};
}

void make_lz_codes(ULONG position, ULONG actual_len, const UBYTE *hash, lzcode *codes) {
    const UBYTE *d = wrk.indata;
    const ULONG p = position, n = actual_len;
    ULONG count = lz_short_codes(position, actual_len, codes);
    const format_limits lim = lz_limits();

    // The last byte has no pair to look up. Nodes must lie before the position, nearest first,
    // because the distances are unsigned and the walk stops at the first one outside the window.
    const tb_chain *node = p + 2 <= n ? tb_entry[d[p] * 256 + d[p + 1]] : nullptr;
    if (node) {
        ULONG distance = p - node->pos;
        // The two-byte code has its own, possibly shorter reach; a pair beyond it can still begin
        // a longer match.
        if (distance <= lim.max_tbdisp && distance <= lim.max_lookback)
            codes[count++] = {2, static_cast<LONG>(node->pos) - static_cast<LONG>(p)};

        if (distance <= lim.max_lookback && p + 3 <= n) {
            ULONG codelen = 3;
            bool was_match = true;
            // Each length is listed once, from the nearest node that offers it. If a node at
            // distance 5 shares four bytes and one at 20 shares six, lengths 3 and 4 get -5, and 5
            // and 6 get -20.
            while (p + codelen <= n && codelen <= lim.max_length) {
                const ULONG pos = node->pos;
                bool matches;
                // After a match, or at the first node with its equal pair, all bytes but the last
                // are known to agree. A new node needs the full comparison, because equal hash
                // bytes do not prove equal data.
                if (was_match)
                    matches = d[p + codelen - 1] == d[pos + codelen - 1];
                else
                    matches = hash[p + codelen - 1] == hash[pos + codelen - 1] && !std::memcmp(d + p, d + pos, codelen);
                if (matches) {
                    codes[count++] = {static_cast<LONG>(codelen), static_cast<LONG>(pos) - static_cast<LONG>(p)};
                    ++codelen;
                    was_match = true;
                } else {
                    // codelen is kept, so a farther node counts only if it beats the lengths
                    // already listed.
                    node = node->next;
                    if (!node || p - node->pos > lim.max_lookback) break;
                    was_match = false;
                }
            }
        }
    }
    lz_finish_codes(codes, count, lim);
}

// These wrappers share the signature of lz_price_fn, so a caller can choose a format's price
// through one pointer.
ULONG get_lz_price_megalz(ULONG position, const lzcode *code) { return lz_price::megalz_fmt::price(position, *code); }

ULONG get_lz_price_hrum(ULONG position, const lzcode *code) { return lz_price::hrum_fmt::price(position, *code); }

ULONG get_lz_price_hrust(ULONG position, const lzcode *code) { return lz_price::hrust_fmt::price(position, *code); }
