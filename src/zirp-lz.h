// Hash array, match candidates and the price functions of the three formats.
#pragma once

#include <vector>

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

// Guards the entry count (ends the process when a list grew too long), and
// the same with the terminator appended.
void lz_guard_entries(ULONG count, const format_limits &lim);
void lz_finish_codes(lzcode *codes, ULONG count, const format_limits &lim);

// Reference listing: walks the two-byte chain of the position.
void make_lz_codes(ULONG position, ULONG actual_len, const UBYTE *hash, lzcode *codes);

ULONG get_lz_price_megalz(ULONG position, const lzcode *code);
ULONG get_lz_price_hrum(ULONG position, const lzcode *code);
ULONG get_lz_price_hrust(ULONG position, const lzcode *code);

typedef ULONG (*lz_price_fn)(ULONG position, const lzcode *code);

// Lists the same codes as make_lz_codes, entry for entry and in the same
// order, without the chain index: the longer matches come from binary trees
// of the earlier positions in the window, ordered by the bytes that follow
// them, so a position costs one descent of the tree instead of a walk over
// every earlier occurrence of its pair. Reads wrk.indata, wrk.packtype and
// wrk.maxwin when made; the data must not change while it is in use.
// Matches of the lengths first..last, all from one displacement: how the match
// finder meets them, and how the parse relaxes them.
struct match_run {
    LONG first;
    LONG last;
    LONG disp;
};

class lz_match_finder {
public:
    // Whether make_runs puts Hrust's literal runs (12, 14, .. 42 literals,
    // displacement 0, as far as the data reaches) into the short codes. The
    // parse can relax them without a list, since they depend on nothing but
    // the position; left out, they still count towards the entry guard.
    enum class literal_runs { listed, left_out };

    explicit lz_match_finder(ULONG actual_len);
    ~lz_match_finder();
    lz_match_finder(const lz_match_finder &) = delete;
    lz_match_finder &operator=(const lz_match_finder &) = delete;
    // False when the index could not be allocated.
    bool ready() const { return !children_.empty() && !roots_.empty() && (!hrust_ || !pairs_.empty()); }
    // Fills codes for position, 1 <= position < actual_len, exactly as
    // make_lz_codes does. Positions must be given in increasing order;
    // skipped ones are indexed without a listing.
    void make_codes(ULONG position, lzcode *codes);
    // The same list in two parts: codes gets the entries before the longer
    // matches, ended by the terminator (without the literal runs when they
    // are left out: the rest keeps its order); runs gets the longer matches,
    // in increasing length (room for max_length runs). Returns the number of
    // runs.
    ULONG make_runs(ULONG position, lzcode *codes, match_run *runs, literal_runs runs_of_literals = literal_runs::listed);

private:
    void index_up_to(ULONG position);
    void index_three_byte_up_to(ULONG position);
    ULONG short_codes(ULONG position, lzcode *codes, literal_runs runs_of_literals);
    template <bool listing>
    ULONG insert(ULONG position, match_run *runs);

    // Hrust's three-byte code: the positions of every pair of first and third
    // byte within the reach, oldest first, as a list through a ring of links.
    static constexpr ULONG THREE_BYTE_RING = 128;
    struct pair_list {
        ULONG oldest;
        ULONG newest;
    };

    const UBYTE *data_;
    ULONG actual_len_;
    format_limits lim_;
    ULONG next_ = 0;        // positions below this one are indexed
    ULONG slot_mask_ = 0;
    std::vector<ULONG> roots_;       // tree of every byte pair: its newest position
    std::vector<ULONG> children_;    // subtrees of every slot: sorting before, after
    std::vector<match_run> runs_;    // make_codes's runs
    bool hrust_ = false;
    // The longest match listed last: at follow_p_, follow_q_ shares at least
    // follow_shared_ bytes (the same match, one byte on).
    ULONG follow_p_ = 0, follow_q_ = 0, follow_shared_ = 0;
    ULONG three_byte_next_ = 0;      // positions below this one are in pairs_
    std::vector<pair_list> pairs_;   // per first byte * 256 + third byte
    // The two tables over every byte pair have the same size whatever the
    // input: a finder takes them over from the one before, so that a process
    // that packs many small inputs (the tests, the fuzzers) does not map and
    // touch fresh pages for each.
    static std::vector<ULONG> spare_roots_;
    static std::vector<pair_list> spare_pairs_;
    ULONG later_[THREE_BYTE_RING] = {};  // per ring slot: the next newer position of its pair
};
