// Optimal parse and the packing driver.
#pragma once

#include <vector>

#include "zirp-lz.h"
#include "zirp-types.h"

optchain *make_optch(ULONG actual_len);
void update_optch(ULONG position, const lzcode *codes, lz_price_fn get_lz_price, optchain *optch);
void reverse_optch(optchain *optch, ULONG actual_len);
void free_optch(optchain *optch);

// The relaxation of a position's list given as its short codes and its runs
// of match lengths (lz_match_finder::make_runs). The lengths of a run that
// cost the same bits reach a stretch of targets at one price; a long stretch
// is offered once and settled when the parse gets to each target, so a long
// repeat costs a few heap operations a position instead of a comparison per
// length. The chain comes out exactly as update_optch makes it: the lowest
// price, and on a tie the code that starts first, or is listed first.
class run_relaxation {
public:
    run_relaxation(optchain *optch, ULONG actual_len, lz_price_fn get_lz_price);
    // Relaxes every code of the list at position, which must be above every
    // position relaxed before. A Hrust list may come with its literal runs
    // left out by the match finder; they are then relaxed here, in their place
    // right after the literal.
    void relax(ULONG position, const lzcode *codes, const match_run *runs, ULONG nruns,
               lz_match_finder::literal_runs runs_of_literals = lz_match_finder::literal_runs::listed);
    // Settles every target up to actual_len; the chain is then complete.
    void finish();

private:
    struct offer {
        ULONG price;
        ULONG start;
        ULONG last;   // the stretch's last target
        LONG disp;
        ULONG next;   // next offer waiting for the same first target
    };
    void settle_up_to(ULONG position);
    void settle(ULONG target);
    void make_offer(ULONG start, ULONG first, ULONG last, ULONG price, LONG disp);
    void offer_stretch(ULONG start, LONG first, LONG last, ULONG price, LONG disp);
    template <typename F>
    void relax_runs_as(ULONG position, const lzcode *codes, const match_run *runs, ULONG nruns,
                       lz_match_finder::literal_runs runs_of_literals);
    template <typename F>
    void relax_literal_runs(ULONG position);
    void relax_through_pointer(ULONG position, const lzcode *codes, const match_run *runs, ULONG nruns,
                               lz_match_finder::literal_runs runs_of_literals);

    optchain *optch_;
    ULONG actual_len_;
    lz_price_fn get_lz_price_;
    ULONG settled_ = 1;               // targets up to this one are final
    std::vector<ULONG> waiting_;      // per first target: its first waiting offer
    std::vector<offer> offers_;       // waiting offers, and free ones
    ULONG free_ = 0xFFFFFFFFu;        // first free offer
    std::vector<offer> open_;         // heap of offers whose stretch has begun
    struct made_offer {
        ULONG price = 0;
        ULONG last = 0;               // its last target; none made yet when 0
    };
    std::vector<made_offer> made_;    // per first length: the offer made last
};

ULONG pack();
// What the last successful packing run made: the input and packed lengths
// and the in-place depacking margin. The run driver tells it on standard
// error once the output has its name; a failed run, or none yet, has packed 0.
struct pack_summary {
    ULONG unpacked = 0;
    ULONG packed = 0;
    LONG margin = 0;
};
pack_summary last_pack_summary();
// The same packing run with the chain index walk in place of the match finder;
// for tests and measurements only.
ULONG pack_reference();
