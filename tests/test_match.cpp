// The match finder against the chain walk: identical code lists at every
// position, and identical packed files, for every format and several windows;
// and the inlined relaxation against relaxing through a plain price pointer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support.h"
#include "zirp-globals.h"
#include "zirp-lz.h"
#include "zirp-optimal.h"
#include "zirp-tb.h"

namespace {

using zt::bytes;

// Options of every format with the windows worth telling apart: the default,
// the smallest, and for Hrust one in between.
const std::vector<std::vector<std::string>> format_windows = {
    {"-mlz"}, {"-mlz", "-maxwin256"}, {"-hrm"}, {"-hrm", "-maxwin256"},
    {"-hst"}, {"-hst", "-maxwin4096"}, {"-hst", "-maxwin256"},
};

std::string joined(const std::vector<std::string> &options) {
    std::string out;
    for (const auto &o : options) {
        if (!out.empty()) out += ' ';
        out += o;
    }
    return out;
}

std::string show(const lzcode *codes) {
    std::string out;
    for (const lzcode *c = codes; c->length || c->disp; ++c) {
        out += '{';
        out += std::to_string(c->length);
        out += ',';
        out += std::to_string(c->disp);
        out += "} ";
    }
    return out;
}

// Index of the first entry where two lists differ (the terminator included),
// or -1 when they are equal.
long first_difference(const lzcode *a, const lzcode *b) {
    for (long i = 0;; ++i) {
        if (a[i].length != b[i].length || a[i].disp != b[i].disp) return i;
        if (!a[i].length && !a[i].disp) return -1;
    }
}

// Lists every position of data[0, actual_len) both ways, feeding both indexes
// as the packing run does, and compares the lists. Returns a description of
// the first difference, or "".
std::string compare_lists(const bytes &data, ULONG actual_len) {
    zt::set_input(data);
    init_tb();
    UBYTE *hash = build_hash(wrk.indata, actual_len);
    std::string verdict;
    {
        lz_match_finder finder(actual_len);
        if (!finder.ready()) verdict = "finder not ready";
        std::vector<lzcode> fast(LZ_CODES_SIZE), slow(LZ_CODES_SIZE);
        for (ULONG p = 1; p < actual_len && verdict.empty(); ++p) {
            if (!add_tb(static_cast<UWORD>(wrk.indata[p - 1] * 256 + wrk.indata[p]), p)) verdict = "add_tb failed";
            finder.make_codes(p, fast.data());
            make_lz_codes(p, actual_len, hash, slow.data());
            long at = first_difference(fast.data(), slow.data());
            if (at >= 0)
                verdict = "position " + std::to_string(p) + ", entry " + std::to_string(at) + "\n  finder: " +
                          show(fast.data()) + "\n  chain:  " + show(slow.data());
        }
    }
    destroy_hash(hash);
    free_tb();
    init_tb();
    return verdict;
}

bytes repeat_block(const bytes &block, std::size_t size) {
    bytes out;
    while (out.size() < size) out.push_back(block[out.size() % block.size()]);
    return out;
}

// A block that comes back again and again with a few bytes changed, dropped
// or added each time, so matches of many lengths and distances compete.
bytes varied_repeats(std::size_t size, std::uint64_t seed) {
    const bytes block = zt::random_bytes(700, seed);
    const bytes noise = zt::random_bytes(size, seed + 1);
    bytes out;
    std::size_t i = 0, k = 0;
    while (out.size() < size) {
        const std::uint8_t r = noise[k++ % noise.size()];
        if (r < 4) out.push_back(r);                 // an extra byte
        else if (r < 8) ++i;                         // a dropped byte
        else if (r < 12) out.push_back(static_cast<std::uint8_t>(block[i++ % block.size()] ^ r));
        else out.push_back(block[i++ % block.size()]);
    }
    return out;
}

// Long runs of one byte broken by single other bytes at irregular places.
bytes broken_runs(std::size_t size, std::uint64_t seed) {
    const bytes noise = zt::random_bytes(size, seed);
    bytes out(size, 0x00);
    for (std::size_t i = 0; i < size; ++i)
        if (noise[i] < 3) out[i] = noise[i] + 1;
    return out;
}

struct generated {
    const char *name;
    std::function<bytes()> make;
};

const std::vector<generated> generated_inputs = {
    {"random", [] { return zt::random_bytes(3000, 7); }},
    {"text", [] { return zt::text_bytes(9000); }},
    {"zeros", [] { return bytes(5000, 0); }},
    {"two symbols", [] { return zt::two_symbol_bytes(6000, 3); }},
    {"varied repeats", [] { return varied_repeats(12000, 11); }},
    {"broken runs", [] { return broken_runs(6000, 5); }},
    {"period 3", [] { return repeat_block({'a', 'b', 'c'}, 4500); }},
    // Repeats exactly at and just beyond the windows of 256 and 4096/4352 bytes.
    {"period 256", [] { return repeat_block(zt::random_bytes(256, 1), 1500); }},
    {"period 257", [] { return repeat_block(zt::random_bytes(257, 2), 1500); }},
    {"period 4096", [] { return repeat_block(zt::random_bytes(4096, 3), 9000); }},
    {"period 4097", [] { return repeat_block(zt::random_bytes(4097, 4), 9000); }},
    {"period 4352", [] { return repeat_block(zt::random_bytes(4352, 6), 9500); }},
    {"period 4353", [] { return repeat_block(zt::random_bytes(4353, 5), 9000); }},
};

void PrintTo(const generated &input, std::ostream *os) { *os << input.name; }

// Generated inputs, one test case each so that they run side by side.
class GeneratedMatch : public testing::TestWithParam<generated> {};

TEST_P(GeneratedMatch, ListsWhatTheChainWalkLists) {
    const bytes data = GetParam().make();
    for (const auto &options : format_windows) {
        zt::configure(options);
        EXPECT_EQ(compare_lists(data, static_cast<ULONG>(data.size())), "") << joined(options);
    }
}

// With a ZX header the last bytes are left out, and no code may look at them:
// here they would extend the matches.
TEST(MatchFinder, StopsAtTheEndOfThePackedPart) {
    const bytes data = repeat_block({'x', 'y'}, 600);
    for (const auto &options : format_windows) {
        zt::configure(options);
        for (ULONG left_out : {0u, 5u, 6u, 590u})
            EXPECT_EQ(compare_lists(data, static_cast<ULONG>(data.size()) - left_out), "")
                << left_out << " left out, " << joined(options);
    }
}

// A position that was never asked for is still indexed for the later ones.
TEST(MatchFinder, IndexesSkippedPositions) {
    zt::configure({"-hst"});
    const bytes data = varied_repeats(3000, 21);
    const ULONG n = static_cast<ULONG>(data.size());
    zt::set_input(data);
    init_tb();
    UBYTE *hash = build_hash(wrk.indata, n);
    lz_match_finder finder(n);
    std::vector<lzcode> fast(LZ_CODES_SIZE), slow(LZ_CODES_SIZE);
    for (ULONG p = 1; p < n; ++p) {
        ASSERT_EQ(add_tb(static_cast<UWORD>(wrk.indata[p - 1] * 256 + wrk.indata[p]), p), 1u);
        if (p % 97) continue;
        finder.make_codes(p, fast.data());
        make_lz_codes(p, n, hash, slow.data());
        ASSERT_EQ(first_difference(fast.data(), slow.data()), -1) << p << "\n" << show(fast.data()) << "\n" << show(slow.data());
    }
    destroy_hash(hash);
    free_tb();
}

// Packs with the current configuration through the given routine, as
// zt::pack_in_process does for pack().
bytes pack_through(ULONG (*routine)(), const bytes &data, bool &ok, std::string &console) {
    zt::set_input(data);
    zt::start_output();
    testing::internal::CaptureStdout();
    ok = routine() == 1;
    console = testing::internal::GetCapturedStdout();
    bytes out = zt::finish_output();
    wrk.indata = nullptr;
    wrk.inlen = 0;
    return out;
}

// pack() and the chain walk's run give the same file and the same messages.
void expect_same_packing(const bytes &data, const std::vector<std::string> &options, const std::string &what) {
    zt::configure(options);
    bool fast_ok = false, slow_ok = false;
    std::string fast_said, slow_said;
    const bytes fast = pack_through(pack, data, fast_ok, fast_said);
    zt::configure(options);
    const bytes slow = pack_through(pack_reference, data, slow_ok, slow_said);
    EXPECT_EQ(fast_ok, slow_ok) << what << ", " << joined(options);
    EXPECT_EQ(fast_said, slow_said) << what << ", " << joined(options);
    EXPECT_TRUE(fast == slow) << what << ", " << joined(options) << ": " << fast.size() << " vs " << slow.size()
                              << " bytes";
}

TEST_P(GeneratedMatch, PacksTheSameFilesAsTheChainWalk) {
    const bytes data = GetParam().make();
    for (const auto &options : format_windows) expect_same_packing(data, options, GetParam().name);
    expect_same_packing(data, {"-hrm", "-zxh"}, GetParam().name);
    expect_same_packing(data, {"-hst", "-zxh"}, GetParam().name);
}

TEST(MatchFinder, RefusesLikeTheChainWalk) {
    const bytes data = zt::text_bytes(100);
    expect_same_packing(data, {"-hst", "-g"}, "greedy");
    for (ULONG (*routine)() : {pack, pack_reference}) {
        struct refusal {
            void (*set)();
            const char *message;
        };
        const refusal refusals[] = {
            {[] { wrk.zxheader = 1; },
             "zirp-pack:pack() - there must be no zxheader for anything except hrust or hrum!\n"},
            {[] { wrk.packtype = 9; }, "zirp-pack:pack() - format unsupported!\n"},
        };
        for (const auto &r : refusals) {
            zt::configure({"-mlz"});
            r.set();
            bool ok = true;
            std::string said;
            EXPECT_TRUE(pack_through(routine, data, ok, said).empty());
            EXPECT_FALSE(ok);
            EXPECT_EQ(said, r.message);
        }
    }
}

// Corpus files, one test case each so that they run side by side: the lists of
// a prefix in every format and window, and the whole file packed in every
// format with its default window.
class CorpusMatch : public testing::TestWithParam<std::string> {};

TEST_P(CorpusMatch, ListsOfThePrefixAgree) {
    ZT_SKIP_WITHOUT_CORPUS();
    bytes data = zt::corpus_file(GetParam());
    if (data.size() > 6000) data.resize(6000);
    for (const auto &options : format_windows) {
        zt::configure(options);
        EXPECT_EQ(compare_lists(data, static_cast<ULONG>(data.size())), "") << joined(options);
    }
}

TEST_P(CorpusMatch, PackedFilesAgree) {
    ZT_SKIP_WITHOUT_CORPUS();
    const bytes data = zt::corpus_file(GetParam());
    for (const char *format : {"-mlz", "-hrm", "-hst"}) expect_same_packing(data, {format}, GetParam());
}

std::string identifier(std::string name) {
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusMatch, testing::ValuesIn(zt::corpus_names()),
                         [](const testing::TestParamInfo<std::string> &info) { return identifier(info.param); });
INSTANTIATE_TEST_SUITE_P(Generated, GeneratedMatch, testing::ValuesIn(generated_inputs),
                         [](const testing::TestParamInfo<generated> &info) { return identifier(info.param.name); });

// ---------------------------------------------------------------------------
// The relaxation with the price inlined against the same lists relaxed
// through a price pointer that update_optch does not know.

ULONG megalz_via_pointer(ULONG position, const lzcode *code) { return get_lz_price_megalz(position, code); }
ULONG hrum_via_pointer(ULONG position, const lzcode *code) { return get_lz_price_hrum(position, code); }
ULONG hrust_via_pointer(ULONG position, const lzcode *code) { return get_lz_price_hrust(position, code); }

struct priced_format {
    const char *option;
    lz_price_fn known;
    lz_price_fn plain;
};

const priced_format priced_formats[] = {
    {"-mlz", get_lz_price_megalz, megalz_via_pointer},
    {"-hrm", get_lz_price_hrum, hrum_via_pointer},
    {"-hst", get_lz_price_hrust, hrust_via_pointer},
};

TEST(Relaxation, InlinedPricesRelaxLikeThePricePointer) {
    const std::vector<bytes> inputs = {varied_repeats(40000, 31), bytes(6000, 0), zt::text_bytes(5000)};
    for (const auto &f : priced_formats) {
        zt::configure({f.option});
        for (const bytes &data : inputs) {
            const ULONG n = static_cast<ULONG>(data.size());
            zt::set_input(data);
            optchain *fast = make_optch(n), *plain = make_optch(n);
            ASSERT_TRUE(fast && plain);
            {
                lz_match_finder finder(n);
                std::vector<lzcode> codes(LZ_CODES_SIZE);
                for (ULONG p = 1; p < n; ++p) {
                    finder.make_codes(p, codes.data());
                    update_optch(p, codes.data(), f.known, fast);
                    update_optch(p, codes.data(), f.plain, plain);
                }
            }
            ULONG differ = 0;
            for (ULONG p = 1; p <= n; ++p)
                if (fast[p].price != plain[p].price || fast[p].code.length != plain[p].code.length ||
                    fast[p].code.disp != plain[p].code.disp)
                    ++differ;
            EXPECT_EQ(differ, 0u) << f.option << ", " << n << " bytes";
            free_optch(fast);
            free_optch(plain);
        }
    }
}

// A code the format cannot encode inside a run of matches still stops the
// run with the price function's message and the relaxation's.
TEST(Relaxation, InvalidCodeInARunIsFatal) {
    struct bad_case {
        const char *option;
        lz_price_fn price;
        std::vector<lzcode> list;
        const char *message;
    };
    const bad_case cases[] = {
        {"-mlz", get_lz_price_megalz, {{1, 0}, {254, -1}, {255, -1}, {256, -1}, {0, 0}},
         "zirp-lz:get_lz_price_megalz\\(\\): Found invalid code length=256, displacement=-1"},
        {"-hrm", get_lz_price_hrum, {{1, 0}, {3, -4096}, {4, -4097}, {0, 0}},
         "zirp-lz:get_lz_price_hrum\\(\\): Found invalid code length=4, displacement=-4097"},
        {"-hst", get_lz_price_hrust, {{1, 0}, {3838, -1}, {3839, -1}, {3840, -1}, {0, 0}},
         "zirp-lz:get_lz_price_hrust\\(\\): Found invalid code length=3840, displacement=-1"},
    };
    for (const auto &c : cases) {
        zt::configure({c.option});
        optchain *optch = make_optch(5000);
        ASSERT_NE(optch, nullptr);
        EXPECT_EXIT(
            {
                std::fflush(stdout);
                dup2(2, 1);
                update_optch(1, c.list.data(), c.price, optch);
            },
            testing::ExitedWithCode(1),
            std::string(c.message) + "\nzirp-optimal: update_optch\\(\\) found zero bitlength of lz code\\. Fatal error\\.")
            << c.option;
        free_optch(optch);
    }
}

}  // namespace

// Whole runs of match lengths relaxed as stretches give the chain that
// relaxing every listed length one by one gives, ties included; the inputs
// hold long repeats, where most lengths are offered as stretches.
TEST(Relaxation, RunsRelaxLikeEveryLength) {
    const std::vector<bytes> inputs = {varied_repeats(30000, 41), broken_runs(20000, 9), bytes(9000, 0x55),
                                       repeat_block({'x', 'y'}, 7000), zt::text_bytes(12000),
                                       repeat_block(zt::text_bytes(2000), 20000)};
    for (const auto &f : priced_formats) {
        const char *option = f.option;
        const lz_price_fn price = f.known;
        zt::configure({option});
        for (const bytes &data : inputs) {
            const ULONG n = static_cast<ULONG>(data.size());
            zt::set_input(data);
            optchain *by_runs = make_optch(n), *by_lengths = make_optch(n);
            ASSERT_TRUE(by_runs && by_lengths);
            {
                lz_match_finder finder(n);
                run_relaxation relaxation(by_runs, n, price);
                std::vector<lzcode> codes(LZ_CODES_SIZE);
                std::vector<match_run> runs(3839);
                for (ULONG p = 1; p < n; ++p) {
                    const ULONG nruns = finder.make_runs(p, codes.data(), runs.data());
                    relaxation.relax(p, codes.data(), runs.data(), nruns);
                    ULONG count = 0;
                    while (codes[count].length != 0) ++count;
                    for (ULONG r = 0; r < nruns; ++r)
                        for (LONG length = runs[r].first; length <= runs[r].last; ++length)
                            codes[count++] = {length, runs[r].disp};
                    codes[count] = {0, 0};
                    update_optch(p, codes.data(), price, by_lengths);
                }
                relaxation.finish();
            }
            ULONG differ = 0;
            for (ULONG p = 1; p <= n; ++p)
                if (by_runs[p].price != by_lengths[p].price || by_runs[p].code.length != by_lengths[p].code.length ||
                    by_runs[p].code.disp != by_lengths[p].code.disp)
                    ++differ;
            EXPECT_EQ(differ, 0u) << option << ", " << n << " bytes";
            free_optch(by_runs);
            free_optch(by_lengths);
        }
    }
}
