// The optimal chain: for every position the cheapest known way, in bits, to
// encode everything before it, and the last code of that way.
#include "zirp-optimal.h"

#include <cstdio>
#include <cstdlib>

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

void update_optch(ULONG position, const lzcode *codes, lz_price_fn get_lz_price, optchain *optch) {
    const ULONG base = optch[position].price;
    for (const lzcode *c = codes; c->length != 0; ++c) {
        ULONG bits = get_lz_price(position, c);
        if (bits == 0) {
            std::puts("zirp-optimal: update_optch() found zero bitlength of lz code. Fatal error.");
            std::exit(1);
        }
        optchain &target = optch[position + code_span(*c)];
        ULONG total = base + bits;
        // Strictly less: on a tie the earlier start, and the code listed first, stay.
        if (total < target.price) {
            target.price = total;
            target.code = *c;
        }
    }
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
