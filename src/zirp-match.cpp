// Fast exact match finder.
//
// Every earlier position q of the window sits in a binary search tree ordered
// by the bytes from q on; there is one tree for each pair of first bytes,
// since a match of three or more bytes shares the pair, and small trees keep
// the descents short on data with few repeats. A tree is also a heap by age:
// a node is newer than everything below it, so the root is the newest
// occurrence of the pair, which is all that the two-byte match needs.
//
// A new position p becomes the root; the old tree is split along p's search
// path into the part that sorts before p and the part that sorts after it.
// Comparisons look at no more than cap = min(longest match, bytes left from p)
// bytes. Caps never grow from one position to the next, so the tree stays
// sorted by the first cap bytes of every position.
//
// Why the descent lists exactly what the chain walk lists: for a length L, the
// positions whose first L bytes equal p's form one contiguous range of the
// sorted order. The newest of them, m, is the common ancestor of that range,
// and the search path for p reaches it, since every ancestor of m differs
// from p within L bytes and so sends the search towards m. Every node met
// before m is newer than m, hence shares fewer than L bytes with p. So the
// first node on the path that shares L bytes is the newest such position,
// which is the node that the chain walk settles on for length L.
//
// Two kinds of node leave the tree on the way, and neither is needed again:
// - a node equal to p for all cap bytes is replaced by p (p takes its
//   subtrees): a later position matches it for a length no greater than its
//   own cap, hence no greater than p's, so p matches as well and is nearer;
// - a node beyond the window ends the descent and is cut off with everything
//   below it, which is older still.
// The newest match of any length thus always stays in the tree. Every window
// position has a slot of its own, so a slot is only reused once its node lies
// beyond the window, where it is never read again.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "zirp-codes.h"
#include "zirp-globals.h"
#include "zirp-lz.h"

namespace {
constexpr ULONG NONE = 0xFFFFFFFFu;

ULONG pair_at(const UBYTE *d, ULONG position) { return d[position] * 256u + d[position + 1]; }

// Eight bytes, the first one in the lowest bits.
std::uint64_t load8(const UBYTE *at) {
    std::uint64_t v;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, at, 8);
    } else {
        v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | at[i];
    }
    return v;
}

constexpr std::uint64_t ONES = 0x0101010101010101ull;

// Index of the first zero byte of v in memory order, or 8 when there is none.
// The test flags every zero byte and may flag a byte above one, never below,
// so the first flag is exact.
ULONG first_zero_byte(std::uint64_t v) {
    const std::uint64_t flags = (v - ONES) & ~v & (ONES << 7);
    return flags ? static_cast<ULONG>(std::countr_zero(flags)) / 8 : 8;
}

// The common prefix once its first eight unknown bytes agree: such a
// comparison tends to go on for long (repeats), so it goes 32 bytes a step
// until a step differs somewhere. Kept apart from the descent, whose
// comparisons nearly all end within those eight bytes.
[[gnu::noinline]] ULONG long_common_prefix(const UBYTE *a, const UBYTE *b, ULONG k, ULONG cap) {
    while (k + 32 <= cap && ((load8(a + k) ^ load8(b + k)) | (load8(a + k + 8) ^ load8(b + k + 8)) |
                             (load8(a + k + 16) ^ load8(b + k + 16)) | (load8(a + k + 24) ^ load8(b + k + 24))) == 0)
        k += 32;
    while (k + 8 <= cap) {
        const std::uint64_t diff = load8(a + k) ^ load8(b + k);
        if (diff) return k + static_cast<ULONG>(std::countr_zero(diff)) / 8;
        k += 8;
    }
    while (k < cap && a[k] == b[k]) ++k;
    return k;
}

// Length of the common prefix of a and b, at most cap, knowing that the first
// `known` bytes agree; past the first eight unknown bytes, also the first
// more_known() bytes (asked only then).
template <typename F>
ULONG common_prefix(const UBYTE *a, const UBYTE *b, ULONG known, ULONG cap, F more_known) {
    ULONG k = known;
    if (k + 8 <= cap) {
        const std::uint64_t diff = load8(a + k) ^ load8(b + k);
        if (diff) return k + static_cast<ULONG>(std::countr_zero(diff)) / 8;
        return long_common_prefix(a, b, std::max(k + 8, more_known()), cap);
    }
    while (k < cap && a[k] == b[k]) ++k;
    return k;
}
}  // namespace

std::vector<ULONG> lz_match_finder::spare_roots_;
std::vector<lz_match_finder::pair_list> lz_match_finder::spare_pairs_;

lz_match_finder::lz_match_finder(ULONG actual_len)
    : data_(wrk.indata), actual_len_(actual_len), lim_(lz_limits()) {
    // One slot per position of the window (or of the data, when that is
    // shorter), rounded up to a power of two.
    const std::uint64_t wanted = std::min<std::uint64_t>(static_cast<std::uint64_t>(lim_.max_lookback) + 1, actual_len);
    const std::uint64_t slots = std::bit_ceil(std::max<std::uint64_t>(wanted, 1));
    try {
        roots_.swap(spare_roots_);
        roots_.resize(65536);
        std::memset(roots_.data(), 0xFF, roots_.size() * sizeof(ULONG));  // NONE everywhere
        runs_.resize(lim_.max_length);
        children_.assign(2 * slots, NONE);
        slot_mask_ = static_cast<ULONG>(slots - 1);
        hrust_ = wrk.packtype == PK_HST;
        if (hrust_) {
            pairs_.swap(spare_pairs_);
            pairs_.resize(65536);
            std::memset(static_cast<void *>(pairs_.data()), 0xFF, pairs_.size() * sizeof(pair_list));
        }
    } catch (const std::bad_alloc &) {
        roots_.clear();
        children_.clear();
    }
}

lz_match_finder::~lz_match_finder() {
    spare_roots_.swap(roots_);
    if (hrust_) spare_pairs_.swap(pairs_);
}

ULONG lz_match_finder::make_runs(ULONG position, lzcode *codes, match_run *runs, literal_runs runs_of_literals) {
    const ULONG p = position, n = actual_len_;
    if (next_ < p) index_up_to(p);
    ULONG count = short_codes(p, codes, runs_of_literals);

    // Every position before p is in its tree by now (all of them reach three
    // bytes before the end when p reaches two).
    if (p + 2 <= n) {
        const ULONG q = roots_[pair_at(data_, p)];
        const ULONG distance = p - q;
        if (q != NONE && distance <= lim_.max_tbdisp && distance <= lim_.max_lookback)
            codes[count++] = {2, static_cast<LONG>(q) - static_cast<LONG>(p)};
    }
    // The chain walk lists longer matches only when the newest occurrence of
    // the pair lies within the window. The tree needs no such test: that
    // occurrence is its root, and the descent stops at once when the root
    // lies beyond the window.
    ULONG nruns = p + 3 <= n ? insert<true>(p, runs) : 0;
    next_ = p + 1;
    // The runs cover every length from 3 to the longest match; the literal
    // runs left out are at most 16, so the exact count is only needed when
    // the list could be too long with all of them.
    ULONG entries = count + (nruns ? static_cast<ULONG>(runs[nruns - 1].last) - 2 : 0);
    if (entries + 16 > lim_.max_entries) {
        if (runs_of_literals == literal_runs::left_out && hrust_ && p + hrust::run_min <= n)
            entries += std::min<ULONG>((n - p - hrust::run_min) / 2 + 1, (hrust::run_max - hrust::run_min) / 2 + 1);
        lz_guard_entries(entries, lim_);
    }
    codes[count] = {0, 0};
    return nruns;
}

void lz_match_finder::make_codes(ULONG position, lzcode *codes) {
    const ULONG nruns = make_runs(position, codes, runs_.data());
    ULONG count = 0;
    while (codes[count].length != 0) ++count;
    for (ULONG r = 0; r < nruns; ++r)
        for (LONG length = runs_[r].first; length <= runs_[r].last; ++length) codes[count++] = {length, runs_[r].disp};
    codes[count] = {0, 0};
}

void lz_match_finder::index_up_to(ULONG position) {
    for (; next_ < position; ++next_)
        if (next_ + 3 <= actual_len_) insert<false>(next_, nullptr);
}

// Puts every position below position into the lists of the three-byte code.
// A position leaves the ring when the one THREE_BYTE_RING later comes in, far
// beyond the reach by then; if it still heads its list, the next newer one
// takes over, so a list never leads into a reused slot.
inline void lz_match_finder::index_three_byte_up_to(ULONG position) {
    const UBYTE *d = data_;
    ULONG j = three_byte_next_;
    for (; j < position; ++j) {
        const ULONG slot = j % THREE_BYTE_RING;
        if (j >= THREE_BYTE_RING) {
            const ULONG gone = j - THREE_BYTE_RING;
            pair_list &old = pairs_[d[gone] * 256u + d[gone + 2]];
            if (old.oldest == gone) old.oldest = later_[slot];
        }
        later_[slot] = NONE;
        pair_list &list = pairs_[d[j] * 256u + d[j + 2]];
        if (list.oldest == NONE) list.oldest = j;
        else later_[list.newest % THREE_BYTE_RING] = j;
        list.newest = j;
    }
    three_byte_next_ = j;
}

// The literal, Hrust's literal runs (unless left out), the one-byte repeat and
// Hrust's three-byte code, as lz_short_codes lists them; the farthest equal
// byte is found eight bytes at a time, the three-byte code from its lists.
inline ULONG lz_match_finder::short_codes(ULONG position, lzcode *codes, literal_runs runs_of_literals) {
    const UBYTE *d = data_;
    const ULONG p = position, n = actual_len_;
    ULONG count = 0;
    codes[count++] = {1, 0};
    if (hrust_ && runs_of_literals == literal_runs::listed)
        for (LONG run = hrust::run_min; run <= hrust::run_max && p + static_cast<ULONG>(run) <= n; run += 2)
            codes[count++] = {run, 0};

    // The farthest equal byte within 8, not the nearest.
    ULONG j = p >= 8 ? p - 8 : 0;
    if (p >= 8) j += first_zero_byte(load8(d + j) ^ ONES * d[p]);
    else
        while (j < p && d[j] != d[p]) ++j;
    if (j < p) codes[count++] = {1, static_cast<LONG>(j) - static_cast<LONG>(p)};

    // The farthest j within the reach whose first and third byte fit: the
    // oldest of its list once the ones beyond the reach are dropped.
    if (hrust_ && p + 3 <= n) {
        index_three_byte_up_to(p);
        const ULONG reach = static_cast<ULONG>(hrust::three_byte_reach);
        pair_list &list = pairs_[d[p] * 256u + d[p + 2]];
        j = list.oldest;
        while (j != NONE && p - j > reach) j = later_[j % THREE_BYTE_RING];
        list.oldest = j;
        if (j != NONE) codes[count++] = {-3, static_cast<LONG>(j) - static_cast<LONG>(p)};
    }
    return count;
}

// Puts position into its tree and, when listing, puts into runs the newest
// match of every length from 3 up, as runs of lengths that share one
// displacement. Returns the number of runs.
template <bool listing>
ULONG lz_match_finder::insert(ULONG position, match_run *runs) {
    const UBYTE *const d = data_;
    ULONG *const slots = children_.data();
    const ULONG mask = slot_mask_, lookback = lim_.max_lookback;
    const ULONG p = position;
    const ULONG cap = std::min(lim_.max_length, actual_len_ - p);
    ULONG &root = roots_[pair_at(d, p)];
    ULONG q = root;
    root = p;
    ULONG *before = &slots[2 * (p & mask)];     // where the next node that sorts before p goes
    ULONG *after = &slots[2 * (p & mask) + 1];  // where the next node that sorts after p goes
    // What p shares with the nearest nodes met so far on either side; every
    // node below them shares at least the smaller of the two. Every node of
    // the tree shares the pair.
    ULONG shared_before = 2, shared_after = 2;
    ULONG longest = 2;
    ULONG count = 0;
    // The next position starts where this one's longest match goes on, when
    // that saves comparing a few words.
    const auto follow = [&] {
        if constexpr (listing) {
            if (longest > 32) {
                follow_p_ = p + 1;
                follow_q_ = p + static_cast<ULONG>(runs[count - 1].disp) + 1;
                follow_shared_ = static_cast<ULONG>(runs[count - 1].last) - 1;
            }
        }
    };
    while (q != NONE && p - q <= lookback) {
        // The longest match of the position before, one byte on, when that is
        // where the descent is.
        const auto continued = [&] { return listing && q == follow_q_ && p == follow_p_ ? follow_shared_ : 0; };
        const ULONG shared = common_prefix(d + q, d + p, std::min(shared_before, shared_after), cap, continued);
        if constexpr (listing) {
            if (shared > longest) {
                runs[count++] = {static_cast<LONG>(longest + 1), static_cast<LONG>(shared),
                                 static_cast<LONG>(q) - static_cast<LONG>(p)};
                longest = shared;
            }
        }
        ULONG *node = &slots[2 * (q & mask)];
        if (shared == cap) {
            *before = node[0];
            *after = node[1];
            follow();
            return count;
        }
        if (d[q + shared] < d[p + shared]) {
            *before = q;
            before = &node[1];
            shared_before = shared;
            q = node[1];
        } else {
            *after = q;
            after = &node[0];
            shared_after = shared;
            q = node[0];
        }
    }
    *before = NONE;
    *after = NONE;
    follow();
    return count;
}
