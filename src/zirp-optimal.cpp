// The optimal chain: for every position the cheapest known way, in bits, to
// encode everything before it, and the last code of that way.
#include "zirp-optimal.h"

#include <cstdio>
#include <cstdlib>

#include "zirp-price.h"

namespace {
constexpr ULONG UNREACHED = 0xFFFFFFFFu;

ULONG code_span(const lzcode &c) { return static_cast<ULONG>(c.length < 0 ? -c.length : c.length); }
}  // namespace

optchain *make_optch(ULONG actual_len) {
    optchain *optch = static_cast<optchain *>(std::calloc(static_cast<std::size_t>(actual_len) + 1, sizeof(optchain)));
    if (!optch) return nullptr;
    optch[0].code = {1, 0};
    optch[0].price = 0;
    if (actual_len >= 1) optch[1].price = 8;  // the first byte goes out plain, without a flag bit
    for (ULONG i = 2; i <= actual_len; ++i) optch[i].price = UNREACHED;
    return optch;
}

namespace {
[[noreturn]] void zero_price() {
    std::puts("zirp-optimal: update_optch() found zero bitlength of lz code. Fatal error.");
    std::exit(1);
}

// Strictly less: on a tie the earlier start, and the code listed first, stay.
inline void relax(optchain *optch, ULONG position, ULONG total, const lzcode &code) {
    optchain &target = optch[position + code_span(code)];
    if (total < target.price) {
        target.price = total;
        target.code = code;
    }
}

void relax_with(ULONG position, const lzcode *codes, lz_price_fn get_lz_price, optchain *optch) {
    const ULONG base = optch[position].price;
    for (const lzcode *c = codes; c->length != 0; ++c) {
        ULONG bits = get_lz_price(position, c);
        if (bits == 0) zero_price();
        relax(optch, position, base + bits, *c);
    }
}

// The same relaxation with the format's price inlined. Matches come in runs of
// consecutive lengths that share one displacement (up to thousands of them
// for Hrust), so the displacement part is priced once per run and each length
// costs a table lookup, an addition and the comparison.
template <typename F>
void relax_as(ULONG position, const lzcode *codes, optchain *optch) {
    const ULONG base = optch[position].price;
    const lzcode *c = codes;
    while (c->length != 0) {
        const LONG disp = c->disp;
        if (c->length >= 3 && c->length <= F::max_length && disp <= -1 && disp >= -F::max_reach) {
            const ULONG run_base = base + F::disp_bits(position, disp);
            const LONG first = c->length;
            LONG end = first;
            while (end <= F::max_length && c->length == end && c->disp == disp) {
                ++c;
                ++end;
            }
            optchain *target = optch + position;
            for (LONG length = first; length < end; ++length) {
                const ULONG total = run_base + F::length_bits(length);
                if (total < target[length].price) {
                    target[length].price = total;
                    target[length].code = {length, disp};
                }
            }
            continue;
        }
        if constexpr (F::has_runs) {
            if (F::is_run(*c)) {
                relax(optch, position, base + F::run_bits(c->length), *c);
                ++c;
                continue;
            }
        }
        // Anything else, including a code that the format cannot encode: its
        // price function reports it, and the process ends here.
        ULONG bits = F::price(position, *c);
        if (bits == 0) zero_price();
        relax(optch, position, base + bits, *c);
        ++c;
    }
}
}  // namespace

// The format is told by its price function once per position; any other
// price function is called for every entry.
void update_optch(ULONG position, const lzcode *codes, lz_price_fn get_lz_price, optchain *optch) {
    if (get_lz_price == get_lz_price_megalz)
        relax_as<lz_price::megalz_fmt>(position, codes, optch);
    else if (get_lz_price == get_lz_price_hrum)
        relax_as<lz_price::hrum_fmt>(position, codes, optch);
    else if (get_lz_price == get_lz_price_hrust)
        relax_as<lz_price::hrust_fmt>(position, codes, optch);
    else
        relax_with(position, codes, get_lz_price, optch);
}

void reverse_optch(optchain *optch, ULONG actual_len) {
    ULONG position = actual_len;
    lzcode carried = optch[position].code;
    while (position > 1) {
        position -= code_span(carried);
        lzcode link = optch[position].code;
        optch[position].code = carried;
        carried = link;
    }
}

void free_optch(optchain *optch) { std::free(optch); }
