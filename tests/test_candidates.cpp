// Candidate listing: the exact code lists at chosen positions for each
// format, and a sweep that checks every position of whole inputs against a
// brute-force search over the window. Every list is made twice, by the chain
// index walk and by the match finder that the packing run uses, and both must
// agree entry for entry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support.h"
#include "zirp-globals.h"
#include "zirp-lz.h"
#include "zirp-tb.h"

namespace {

using zt::bytes;
using code = std::pair<LONG, LONG>;   // {length, disp}
using code_list = std::vector<code>;

std::string show(const code_list &list) {
    std::ostringstream out;
    for (const code &c : list) out << '{' << c.first << ',' << c.second << "} ";
    return out.str();
}

code_list collect(const lzcode *codes) {
    code_list out;
    for (ULONG i = 0; i < LZ_CODES_SIZE && (codes[i].length || codes[i].disp); ++i)
        out.emplace_back(codes[i].length, codes[i].disp);
    return out;
}

// Feeds the chain index as the packing run does, up to and including
// `position`, lists the codes there with make_lz_codes and with the match
// finder, and releases everything again.
class Lister {
public:
    explicit Lister(const bytes &data, ULONG actual_len = 0)
        : n_(actual_len ? actual_len : static_cast<ULONG>(data.size())), finder_((zt::set_input(data), n_)) {
        init_tb();
        hash_ = build_hash(wrk.indata, n_);
        EXPECT_TRUE(finder_.ready());
    }
    ~Lister() {
        destroy_hash(hash_);
        free_tb();
        init_tb();
    }
    Lister(const Lister &) = delete;
    Lister &operator=(const Lister &) = delete;

    code_list at(ULONG position) {
        for (; added_ < position; ++added_) {
            ULONG p = added_ + 1;
            EXPECT_EQ(add_tb(static_cast<UWORD>(wrk.indata[p - 1] * 256 + wrk.indata[p]), p), 1u);
        }
        for (lzcode &c : codes_) c = {0x5A5A, 0x5A5A};
        make_lz_codes(position, n_, hash_, codes_);
        code_list out = collect(codes_);
        for (lzcode &c : codes_) c = {0x5A5A, 0x5A5A};
        finder_.make_codes(position, codes_);
        code_list fast = collect(codes_);
        EXPECT_EQ(fast, out) << "match finder differs at position " << position << "\n    finder " << show(fast)
                             << "\n     chain " << show(out);
        return out;
    }
    ULONG length() const { return n_; }

private:
    ULONG n_;
    lz_match_finder finder_;
    UBYTE *hash_ = nullptr;
    ULONG added_ = 0;
    lzcode codes_[LZ_CODES_SIZE];
};

code_list list_at(const bytes &data, ULONG position) {
    Lister lister(data);
    return lister.at(position);
}

// Bytes 0x80..0xFF at random: never equal to the ASCII markers the cases plant.
bytes filler(std::size_t size, std::uint64_t seed) {
    bytes out = zt::random_bytes(size, seed);
    for (auto &b : out) b |= 0x80;
    return out;
}

// Every byte value once, in a shuffled order: no byte, and so no pair, repeats.
bytes distinct_bytes(std::size_t size) {
    bytes out;
    for (unsigned v = 0; v < 256; ++v) out.push_back(static_cast<UBYTE>((v * 167 + 13) & 0xFF));
    out.resize(size);
    return out;
}

struct format_limits {
    ULONG lookback, tbdisp, maxlen;
};

format_limits limits() {
    switch (wrk.packtype) {
    case PK_MLZ: return {std::min<ULONG>(wrk.maxwin, 4352), 256, 255};
    case PK_HRM: return {std::min<ULONG>(wrk.maxwin, 4096), 256, 255};
    default: return {std::min<ULONG>(wrk.maxwin, 65536), 768, 3839};
    }
}

// What the list must hold, found by brute force over the window: each match
// length carries the newest earlier position that matches at least that long.
code_list brute_force(const bytes &d, ULONG p, ULONG n) {
    const bool hrust = wrk.packtype == PK_HST;
    code_list out{{1, 0}};
    if (hrust)
        for (LONG len = 12; len <= 42 && p + len <= n; len += 2) out.emplace_back(len, 0);
    for (ULONG j = p > 8 ? p - 8 : 0; j < p; ++j)
        if (d[j] == d[p]) {
            out.emplace_back(1, LONG(j) - LONG(p));
            break;
        }
    if (hrust && p + 3 <= n)
        for (ULONG j = p > 79 ? p - 79 : 0; j < p; ++j)
            if (d[j] == d[p] && d[j + 2] == d[p + 2]) {
                out.emplace_back(-3, LONG(j) - LONG(p));
                break;
            }
    const format_limits lim = limits();
    if (p + 2 > n) return out;
    ULONG head = p;
    for (ULONG j = p; j-- > 0;)
        if (d[j] == d[p] && d[j + 1] == d[p + 1]) {
            head = j;
            break;
        }
    if (head == p) return out;
    const ULONG dist = p - head;
    if (dist <= lim.tbdisp && dist <= lim.lookback) out.emplace_back(2, LONG(head) - LONG(p));
    if (dist > lim.lookback || p + 3 > n) return out;
    const ULONG cap = std::min<ULONG>(lim.maxlen, n - p);
    ULONG longest = 2;
    const ULONG farthest = p > lim.lookback ? p - lim.lookback : 0;
    for (ULONG j = p; j-- > farthest && longest < cap;) {
        ULONG m = 0;
        while (m < cap && d[j + m] == d[p + m]) ++m;
        for (ULONG len = longest + 1; len <= m; ++len) out.emplace_back(LONG(len), LONG(j) - LONG(p));
        longest = std::max(longest, m);
    }
    return out;
}

// ---------------------------------------------------------------------------

TEST(BuildHash, MixesEachByteWithTheTwoBeforeIt) {
    const bytes d = {0x01, 0x02, 0x04, 0x81};
    UBYTE *h = build_hash(d.data(), 4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h[0], 0x01);                        // d[-1], d[-2] count as 0
    EXPECT_EQ(h[1], 0x02 ^ 0x80);                 // ror1(0x01)
    EXPECT_EQ(h[2], 0x04 ^ 0x01 ^ 0x40);          // ror1(0x02), ror2(0x01)
    EXPECT_EQ(h[3], 0x81 ^ 0x02 ^ 0x80);          // ror1(0x04), ror2(0x02)
    destroy_hash(h);
    EXPECT_EQ(build_hash(d.data(), 0), nullptr);
    destroy_hash(nullptr);
}

TEST(BuildHash, EqualThreeByteStringsHashEqualAtTheirLastByte) {
    const bytes d = zt::random_bytes(1000, 7);
    UBYTE *h = build_hash(d.data(), 1000);
    ASSERT_NE(h, nullptr);
    auto ror = [](UBYTE v, int k) { return static_cast<UBYTE>((v >> k) | (v << (8 - k))); };
    for (ULONG i = 2; i < 1000; ++i)
        ASSERT_EQ(h[i], d[i] ^ ror(d[i - 1], 1) ^ ror(d[i - 2], 2)) << i;
    destroy_hash(h);
}

// At the end of the data only the shorter codes fit.
TEST(Candidates, LastAndSecondToLastPosition) {
    const bytes d = {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b'};
    for (const char *fmt : {"-mlz", "-hrm", "-hst"}) {
        SCOPED_TRACE(fmt);
        zt::configure({fmt});
        EXPECT_EQ(list_at(d, 7), (code_list{{1, 0}, {1, -6}}));
        EXPECT_EQ(list_at(d, 6), (code_list{{1, 0}, {1, -6}, {2, -3}}));
    }
    // Hrust at n - 3: the three-byte code and one three-byte match, still no run.
    zt::configure({"-hst"});
    EXPECT_EQ(list_at(d, 5), (code_list{{1, 0}, {1, -3}, {-3, -3}, {2, -3}, {3, -3}}));
}

TEST(Candidates, OneByteRepeatIsTheFarthestWithinEightBytes) {
    zt::configure({"-mlz"});
    // p = 1 looks at byte 0 only.
    EXPECT_EQ(list_at(zt::from_hex("41 41 80 81 82 83"), 1), (code_list{{1, 0}, {1, -1}}));
    EXPECT_EQ(list_at(zt::from_hex("41 42 80 81 82 83"), 1), (code_list{{1, 0}}));
    // p = 8 starts at byte 0, eight bytes back.
    EXPECT_EQ(list_at(zt::from_hex("41 80 81 82 83 84 85 41 41 90"), 8), (code_list{{1, 0}, {1, -8}}));
    // Bytes 1 to 9 equal: at p = 9 the scan starts at byte 1 and takes -8, not -1.
    bytes run = zt::from_hex("7A 61 61 61 61 61 61 61 61 61 71 72");
    EXPECT_EQ(list_at(run, 9), (code_list{{1, 0}, {1, -8}}));
    // Byte 0 equal too, but nine bytes back: outside the scan.
    EXPECT_EQ(list_at(zt::from_hex("41 80 81 82 83 84 85 86 87 41 90"), 9), (code_list{{1, 0}}));
}

// "XYZ" at 0 and again `gap` bytes later, with filler between and other
// bytes behind; listed at the second "XYZ".
bytes gap_input(ULONG gap) {
    bytes d = {'X', 'Y', 'Z'};
    bytes fill = filler(gap - 3, gap);
    d.insert(d.end(), fill.begin(), fill.end());
    for (UBYTE b : {'X', 'Y', 'Z', 'w', 'v'}) d.push_back(b);
    return d;
}

TEST(Candidates, TwoByteMatchOnlyForTheNewestPairWithinItsReach) {
    struct Case {
        std::vector<std::string> options;
        ULONG gap;
        bool two, three;
    };
    const Case cases[] = {
        {{"-mlz"}, 256, true, true},      {{"-mlz"}, 257, false, true},  {{"-mlz"}, 4352, false, true},
        {{"-mlz"}, 4353, false, false},   {{"-hrm"}, 256, true, true},   {{"-hrm"}, 257, false, true},
        {{"-hrm"}, 4096, false, true},    {{"-hrm"}, 4097, false, false}, {{"-hst"}, 257, true, true},
        {{"-hst"}, 768, true, true},      {{"-hst"}, 769, false, true},  {{"-hst"}, 4353, false, true},
        {{"-mlz", "-maxwin256"}, 256, true, true}, {{"-mlz", "-maxwin256"}, 257, false, false},
        {{"-hrm", "-maxwin256"}, 257, false, false}, {{"-hst", "-maxwin256"}, 256, true, true},
        {{"-hst", "-maxwin256"}, 257, false, false}, {{"-mlz", "-maxwin1024"}, 1025, false, false},
        {{"-hst", "-maxwin8192"}, 8192, false, true}, {{"-hst", "-maxwin8192"}, 8193, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options[0] + " " + (c.options.size() > 1 ? c.options[1] : "") + " gap " + std::to_string(c.gap));
        zt::configure(c.options);
        code_list want{{1, 0}};
        if (c.two) want.emplace_back(2, -LONG(c.gap));
        if (c.three) want.emplace_back(3, -LONG(c.gap));
        EXPECT_EQ(list_at(gap_input(c.gap), c.gap), want);
    }
}

// The walk moves to older nodes only when the newer one fails.
TEST(Candidates, EachLengthTakesTheNewestPositionThatMatchesThatLong) {
    zt::configure({"-mlz"});
    //             0         10        20        30
    const std::string s = "ABCDEF.ABCD..ABC...ABCDEFGH?ABCDEFG!";
    bytes d(s.begin(), s.end());
    EXPECT_EQ(list_at(d, 28), (code_list{{1, 0}, {2, -9}, {3, -9}, {4, -9}, {5, -9}, {6, -9}, {7, -9}}));
    EXPECT_EQ(list_at(d, 19), (code_list{{1, 0}, {1, -6}, {2, -6}, {3, -6}, {4, -12}, {5, -19}, {6, -19}}));
}

TEST(Candidates, LongRunAtPositionOneFillsTheWholeTable) {
    const bytes zeros(4000, 0);
    for (const char *fmt : {"-mlz", "-hrm"}) {
        SCOPED_TRACE(fmt);
        zt::configure({fmt});
        code_list want{{1, 0}, {1, -1}, {2, -1}};
        for (LONG len = 3; len <= 255; ++len) want.emplace_back(len, -1);
        code_list got = list_at(zeros, 1);
        EXPECT_EQ(got.size(), 256u);
        EXPECT_EQ(got, want);
    }
    zt::configure({"-hst"});
    code_list want{{1, 0}};
    for (LONG len = 12; len <= 42; len += 2) want.emplace_back(len, 0);
    want.insert(want.end(), {{1, -1}, {-3, -1}, {2, -1}});
    for (LONG len = 3; len <= 3839; ++len) want.emplace_back(len, -1);
    code_list got = list_at(zeros, 1);
    EXPECT_EQ(got.size(), 3857u);
    EXPECT_EQ(got, want) << show(got).substr(0, 400);
}

// The data end caps a run below the format's longest match.
TEST(Candidates, MatchesStopAtTheEndOfTheData) {
    zt::configure({"-mlz"});
    const bytes zeros(100, 0);
    code_list want{{1, 0}, {1, -1}, {2, -1}};
    for (LONG len = 3; len <= 99; ++len) want.emplace_back(len, -1);
    EXPECT_EQ(list_at(zeros, 1), want);

    // With a ZX header cut, actual_len ends the matches before the input does.
    zt::configure({"-hst"});
    Lister lister(bytes(60, 0), 50);
    code_list got = lister.at(10);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), (code{40, -1}));
    EXPECT_EQ(std::count(got.begin(), got.end(), code{40, 0}), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), code{42, 0}), 0);
}

TEST(Candidates, HrustLiteralRunsOnlyWhereTheyFit) {
    zt::configure({"-hst"});
    struct Case {
        ULONG left;
        LONG longest;   // 0: no run
    };
    for (const Case &c : {Case{11, 0}, Case{12, 12}, Case{20, 20}, Case{21, 20}, Case{41, 40}, Case{42, 42}, Case{60, 42}}) {
        SCOPED_TRACE(c.left);
        const ULONG p = 20;
        code_list want{{1, 0}};
        for (LONG len = 12; len <= c.longest; len += 2) want.emplace_back(len, 0);
        EXPECT_EQ(list_at(distinct_bytes(p + c.left), p), want);
    }
}

TEST(Candidates, HrustThreeByteCodeIsTheFarthestWithin79) {
    zt::configure({"-hst"});
    const ULONG p = 100;
    auto input = [&](std::vector<ULONG> at) {
        bytes d = filler(p + 5, 3);
        for (ULONG j : at) {
            d[j] = 'A';
            d[j + 1] = 'x';
            d[j + 2] = 'C';
        }
        d[p] = 'A';
        d[p + 1] = 'B';
        d[p + 2] = 'C';
        return d;
    };
    EXPECT_EQ(list_at(input({p - 80, p - 79, p - 10}), p), (code_list{{1, 0}, {-3, -79}}));
    EXPECT_EQ(list_at(input({p - 80, p - 40}), p), (code_list{{1, 0}, {-3, -40}}));
    EXPECT_EQ(list_at(input({p - 80}), p), (code_list{{1, 0}}));
    // Below 79 the scan starts at byte 0; the middle byte need not match.
    bytes d = zt::from_hex("41 90 43 91 92 41 42 43 93 94");
    EXPECT_EQ(list_at(d, 5), (code_list{{1, 0}, {1, -5}, {-3, -5}}));
    // The window does not limit it.
    zt::configure({"-hst", "-maxwin256"});
    EXPECT_EQ(list_at(input({p - 79}), p), (code_list{{1, 0}, {-3, -79}}));
}

TEST(Candidates, WrongFormatEndsTheProcess) {
    zt::configure({"-mlz"});
    Lister lister(zt::text_bytes(100));
    lister.at(1);
    wrk.packtype = 4;
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(2, 1);
            lister.at(2);
        },
        testing::ExitedWithCode(1), "zirp-lz:make_lz_codes\\(\\) - wrong packer type!");
}

// Every position of whole inputs, fed in order as the packing run does.
TEST(Candidates, EveryPositionMatchesABruteForceSearch) {
    bytes mixed = zt::text_bytes(1500);
    mixed.insert(mixed.end(), 300, 0x20);
    bytes tail = zt::text_bytes(900);
    mixed.insert(mixed.end(), tail.begin(), tail.end());
    const std::vector<std::pair<std::string, bytes>> inputs = {
        {"text", zt::text_bytes(2500)},
        {"two-symbol", zt::two_symbol_bytes(2500, 5)},
        {"mixed", mixed},
    };
    const std::vector<std::vector<std::string>> configs = {
        {"-mlz"}, {"-mlz", "-maxwin256"}, {"-hrm", "-maxwin512"}, {"-hst"}, {"-hst", "-maxwin1024"},
    };
    for (const auto &cfg : configs)
        for (const auto &[name, data] : inputs) {
            SCOPED_TRACE(cfg[0] + (cfg.size() > 1 ? " " + cfg[1] : std::string()) + " " + name);
            zt::configure(cfg);
            Lister lister(data);
            for (ULONG p = 1; p < lister.length(); ++p) {
                code_list got = lister.at(p);
                code_list want = brute_force(data, p, lister.length());
                ASSERT_EQ(got, want) << "position " << p << "\n got " << show(got) << "\nwant " << show(want);
            }
        }
}

}  // namespace
