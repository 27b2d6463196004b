// The optimal chain: for every position the cheapest known way, in bits, to
// encode everything before it, and the last code of that way.
#include "zirp-optimal.h"

#include <algorithm>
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
inline void relax_target(optchain *optch, ULONG position, ULONG total, const lzcode &code) {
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
        relax_target(optch, position, base + bits, *c);
    }
}

// The same relaxation with the format's price inlined. Matches come in runs of
// consecutive lengths that share one displacement (up to thousands of them
// for Hrust), so the displacement part is priced once per run and each length
// costs a table lookup, an addition and the comparison.
template <typename F>
void relax_list(ULONG position, const lzcode *codes, optchain *optch) {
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
                relax_target(optch, position, base + F::run_bits(c->length), *c);
                ++c;
                continue;
            }
        }
        // Anything else, including a code that the format cannot encode: its
        // price function reports it, and the process ends here.
        ULONG bits = F::price(position, *c);
        if (bits == 0) zero_price();
        relax_target(optch, position, base + bits, *c);
        ++c;
    }
}
}  // namespace

// The format is told by its price function once per position; any other
// price function is called for every entry.
void update_optch(ULONG position, const lzcode *codes, lz_price_fn get_lz_price, optchain *optch) {
    if (get_lz_price == get_lz_price_megalz)
        relax_list<lz_price::megalz_fmt>(position, codes, optch);
    else if (get_lz_price == get_lz_price_hrum)
        relax_list<lz_price::hrum_fmt>(position, codes, optch);
    else if (get_lz_price == get_lz_price_hrust)
        relax_list<lz_price::hrust_fmt>(position, codes, optch);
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

namespace {
constexpr ULONG NO_OFFER = 0xFFFFFFFFu;
// Stretches of more targets than this wait as one offer; shorter ones are
// relaxed target by target.
constexpr ULONG DIRECT_STRETCH = 16;
// A stretch that reaches at most this many targets past an earlier offer of
// the same lengths has those targets relaxed directly.
constexpr ULONG SHORT_TAIL = 8;

// The order of offers on one target: the lower price, then the earlier start.
// Two offers from one start never share a target.
struct offer_after {
    template <typename O>
    bool operator()(const O &a, const O &b) const {
        return a.price != b.price ? a.price > b.price : a.start > b.start;
    }
};
}  // namespace

run_relaxation::run_relaxation(optchain *optch, ULONG actual_len, lz_price_fn get_lz_price)
    : optch_(optch),
      actual_len_(actual_len),
      get_lz_price_(get_lz_price),
      waiting_(actual_len + 1, NO_OFFER),
      made_(hrust::max_length + 1) {}  // a first length is never longer than Hrust's longest match

inline void run_relaxation::make_offer(ULONG start, ULONG first, ULONG last, ULONG price, LONG disp) {
    ULONG index = free_;
    if (index == NO_OFFER) {
        index = static_cast<ULONG>(offers_.size());
        offers_.push_back({});
    } else {
        free_ = offers_[index].next;
    }
    offers_[index] = {price, start, last, disp, waiting_[first]};
    waiting_[first] = index;
}

// A stretch of lengths first..last from start, at one price. The last offer
// made for a stretch of the same first length came from an earlier start; at
// no higher price it wins every target that the two share (an earlier start
// keeps a tie), so only the targets past its end need this one. In a long
// repeat each position's stretches are the previous position's moved on by
// one: the few new targets are relaxed directly, and an offer is made only
// every few positions, which keeps the heap small.
inline void run_relaxation::offer_stretch(ULONG start, LONG first, LONG last, ULONG price, LONG disp) {
    made_offer &before = made_[static_cast<std::size_t>(first)];
    const ULONG first_target = start + static_cast<ULONG>(first), last_target = start + static_cast<ULONG>(last);
    if (before.price <= price && before.last + 1 >= first_target) {
        if (before.last >= last_target) return;
        if (last_target - before.last <= SHORT_TAIL) {
            for (ULONG target = before.last + 1; target <= last_target; ++target)
                relax_target(optch_, start, price, {static_cast<LONG>(target - start), disp});
            return;
        }
    }
    make_offer(start, first_target, last_target, price, disp);
    before = {price, last_target};
}

// The target's price and code become final: the best waiting offer that
// covers it against the best code relaxed into it directly. A direct code
// from the same start was listed before the match, so it keeps a tie.
void run_relaxation::settle(ULONG target) {
    for (ULONG index = waiting_[target]; index != NO_OFFER;) {
        offer &o = offers_[index];
        const ULONG next = o.next;
        open_.push_back(o);
        std::push_heap(open_.begin(), open_.end(), offer_after{});
        o.next = free_;
        free_ = index;
        index = next;
    }
    waiting_[target] = NO_OFFER;
    while (!open_.empty() && open_.front().last < target) {
        std::pop_heap(open_.begin(), open_.end(), offer_after{});
        open_.pop_back();
    }
    if (open_.empty()) return;
    const offer &best = open_.front();
    optchain &slot = optch_[target];
    const bool reached = slot.price != UNREACHED;
    if (!reached || best.price < slot.price ||
        (best.price == slot.price && best.start < target - code_span(slot.code))) {
        slot.price = best.price;
        slot.code = {static_cast<LONG>(target - best.start), best.disp};
    }
}

void run_relaxation::settle_up_to(ULONG position) {
    // Most targets have no offer waiting or open: nothing to settle there.
    while (settled_ < position)
        if (waiting_[++settled_] != NO_OFFER || !open_.empty()) settle(settled_);
}

void run_relaxation::finish() { settle_up_to(actual_len_); }

// Hrust's literal runs from position: 12, 14, .. 42 literals as far as the
// data reaches, each two more costing 16 bits more. A run from position + 2
// reaches the target of a run two longer from here for 16 bits less; when
// position + 2 already costs less than 16 bits above position (its final
// price can only be lower), every run beyond the shortest loses to it.
template <typename F>
void run_relaxation::relax_literal_runs(ULONG position) {
    const ULONG left = actual_len_ - position;
    if (left < static_cast<ULONG>(hrust::run_min)) return;
    optchain *const from = optch_ + position;
    const ULONG base = from->price;
    const LONG longest = static_cast<LONG>(std::min<ULONG>(left, hrust::run_max));
    relax_target(optch_, position, base + F::run_bits(hrust::run_min), {hrust::run_min, 0});
    if (from[2].price < base + 16) return;
    for (LONG length = hrust::run_min + 2; length <= longest; length += 2) {
        const ULONG total = base + F::run_bits(length);
        if (total < from[length].price) {
            from[length].price = total;
            from[length].code = {length, 0};
        }
    }
}

// The short codes are priced the common ones first, and a run of matches has
// its displacement priced once; a run of no more lengths than a long stretch
// has is relaxed length by length.
template <typename F>
void run_relaxation::relax_runs_as(ULONG position, const lzcode *codes, const match_run *runs, ULONG nruns,
                                   lz_match_finder::literal_runs runs_of_literals) {
    settle_up_to(position);
    optchain *const from = optch_ + position;
    const ULONG base = from->price;
    const auto relax_short = [&](const lzcode &code) {
        const ULONG bits = F::short_bits(position, code);
        if (bits == 0) zero_price();
        relax_target(optch_, position, base + bits, code);
    };
    const lzcode *c = codes;
    if constexpr (F::has_runs) {
        if (runs_of_literals == lz_match_finder::literal_runs::left_out && c->length != 0) {
            relax_short(*c++);
            relax_literal_runs<F>(position);
        }
    }
    for (; c->length != 0; ++c) relax_short(*c);

    const ULONG far = F::far_disp_bits(position);
    for (const match_run *r = runs; r != runs + nruns; ++r) {
        // Copies: the chain's stores could otherwise change them, as far as
        // the compiler knows.
        const LONG disp = r->disp, run_first = r->first, run_last = r->last;
        // first in 3..last, last up to the longest match, disp within the reach
        if (static_cast<ULONG>(run_first - 3) > static_cast<ULONG>(run_last - 3) ||
            static_cast<ULONG>(run_last - 3) > static_cast<ULONG>(F::max_length - 3) ||
            static_cast<ULONG>(-1 - disp) >= static_cast<ULONG>(F::max_reach)) {
            const lzcode bad{run_last > F::max_length ? run_last : run_first, disp};
            if (F::price(position, bad) == 0) zero_price();
        }
        const ULONG with_disp = base + F::disp_bits_with(far, disp);
        if (static_cast<ULONG>(run_last - run_first) < DIRECT_STRETCH) {
            for (LONG length = run_first; length <= run_last; ++length) {
                const ULONG total = with_disp + F::length_bits(length);
                if (total < from[length].price) {
                    from[length].price = total;
                    from[length].code = {length, disp};
                }
            }
            continue;
        }
        for (LONG first = run_first; first <= run_last;) {
            const LONG last = std::min<LONG>(run_last, F::stretch_end(first));
            const ULONG price = with_disp + F::length_bits(first);
            if (static_cast<ULONG>(last - first) < DIRECT_STRETCH) {
                for (LONG length = first; length <= last; ++length) relax_target(optch_, position, price, {length, disp});
            } else {
                offer_stretch(position, first, last, price, disp);
            }
            first = last + 1;
        }
    }
}

void run_relaxation::relax(ULONG position, const lzcode *codes, const match_run *runs, ULONG nruns,
                           lz_match_finder::literal_runs runs_of_literals) {
    // Each way settles the targets up to position first; this one only
    // chooses, so that it costs no frame of its own.
    if (get_lz_price_ == get_lz_price_megalz) {
        relax_runs_as<lz_price::megalz_fmt>(position, codes, runs, nruns, runs_of_literals);
    } else if (get_lz_price_ == get_lz_price_hrum) {
        relax_runs_as<lz_price::hrum_fmt>(position, codes, runs, nruns, runs_of_literals);
    } else if (get_lz_price_ == get_lz_price_hrust) {
        relax_runs_as<lz_price::hrust_fmt>(position, codes, runs, nruns, runs_of_literals);
    } else {
        relax_through_pointer(position, codes, runs, nruns, runs_of_literals);
    }
}

// Any other price function is called for every code, length by length.
void run_relaxation::relax_through_pointer(ULONG position, const lzcode *codes, const match_run *runs, ULONG nruns,
                                           lz_match_finder::literal_runs runs_of_literals) {
    settle_up_to(position);
    const auto relax_one = [&](lzcode code) {
        const lzcode list[2] = {code, {0, 0}};
        relax_with(position, list, get_lz_price_, optch_);
    };
    if (runs_of_literals == lz_match_finder::literal_runs::left_out) {
        relax_one(*codes++);
        for (LONG length = hrust::run_min; length <= hrust::run_max && position + static_cast<ULONG>(length) <= actual_len_;
             length += 2)
            relax_one({length, 0});
    }
    relax_with(position, codes, get_lz_price_, optch_);
    for (const match_run *r = runs; r != runs + nruns; ++r)
        for (LONG length = r->first; length <= r->last; ++length) relax_one({length, r->disp});
}
