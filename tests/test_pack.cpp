// Optimal parse (relaxation, ties, backward walk) and the MegaLZ packing run
// end to end: exact streams, the refusal of greedy coding and round trips.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "support.h"
#include "zirp-globals.h"
#include "zirp-margin.h"
#include "zirp-optimal.h"

namespace {

using zt::bytes;

constexpr ULONG UNREACHED = 0xFFFFFFFFu;

// A made-up price table: bits by (position, length, disp); anything not in it costs 9.
std::map<std::tuple<ULONG, LONG, LONG>, ULONG> fake_prices;

ULONG fake_price(ULONG position, const lzcode *code) {
    auto it = fake_prices.find({position, code->length, code->disp});
    return it == fake_prices.end() ? 9 : it->second;
}

ULONG zero_price(ULONG, const lzcode *) { return 0; }

bool same(const lzcode &a, const lzcode &b) { return a.length == b.length && a.disp == b.disp; }

// Relaxes positions 1 .. actual_len - 1 with the given lists (a literal alone
// where none is given), as the packing run would.
void relax_all(optchain *optch, ULONG actual_len, const std::map<ULONG, std::vector<lzcode>> &lists) {
    for (ULONG p = 1; p < actual_len; ++p) {
        std::vector<lzcode> list = lists.count(p) ? lists.at(p) : std::vector<lzcode>{{1, 0}};
        list.push_back({0, 0});
        update_optch(p, list.data(), fake_price, optch);
    }
}

class Parse : public testing::Test {
protected:
    void SetUp() override { fake_prices.clear(); }
    void TearDown() override { free_optch(optch); }
    optchain *optch = nullptr;
};

TEST_F(Parse, ChainStartsWithTheFirstByteAlreadyPaid) {
    optch = make_optch(5);
    ASSERT_NE(optch, nullptr);
    EXPECT_TRUE(same(optch[0].code, {1, 0}));
    EXPECT_EQ(optch[0].price, 0u);
    EXPECT_EQ(optch[1].price, 8u);
    for (ULONG p = 2; p <= 5; ++p) EXPECT_EQ(optch[p].price, UNREACHED) << p;
    free_optch(nullptr);
}

// Position 3 is reached by {2,-1} from 1 and by a literal from 2, both at 28
// bits: the code from the earlier start stays. One bit cheaper, the later one wins.
TEST_F(Parse, EqualTotalKeepsTheCodeThatStartsEarlier) {
    struct Case {
        ULONG literal_at_2;
        lzcode want;
        ULONG price;
    };
    for (const Case &c : {Case{10, {2, -1}, 28}, Case{9, {1, 0}, 27}}) {
        SCOPED_TRACE(c.literal_at_2);
        fake_prices = {{{1, 1, 0}, 10}, {{1, 2, -1}, 20}, {{2, 1, 0}, c.literal_at_2}};
        optch = make_optch(4);
        ASSERT_NE(optch, nullptr);
        relax_all(optch, 4, {{1, {{1, 0}, {2, -1}}}});
        EXPECT_TRUE(same(optch[3].code, c.want)) << optch[3].code.length << "," << optch[3].code.disp;
        EXPECT_EQ(optch[3].price, c.price);
        free_optch(optch);
        optch = nullptr;
    }
}

// Two codes from one start reach the same position at the same total: the
// one listed first stays, whichever it is.
TEST_F(Parse, EqualTotalFromOneStartKeepsTheFirstListed) {
    for (const auto &list : {std::vector<lzcode>{{1, -1}, {1, 0}}, std::vector<lzcode>{{1, 0}, {1, -1}}}) {
        fake_prices = {{{1, 1, -1}, 9}, {{1, 1, 0}, 9}};
        optch = make_optch(3);
        ASSERT_NE(optch, nullptr);
        relax_all(optch, 3, {{1, list}});
        EXPECT_TRUE(same(optch[2].code, list[0]));
        EXPECT_EQ(optch[2].price, 17u);
        free_optch(optch);
        optch = nullptr;
    }
}

// Path 1 -literal-> 2 -three-byte code-> 5 -match of 3-> 8.
TEST_F(Parse, BackwardWalkTurnsLinksIntoAForwardPath) {
    const ULONG n = 8;
    fake_prices = {{{2, -3, -2}, 5}, {{5, 3, -4}, 4}};
    optch = make_optch(n);
    ASSERT_NE(optch, nullptr);
    relax_all(optch, n, {{2, {{1, 0}, {-3, -2}}}, {5, {{1, 0}, {3, -4}}}});
    // The three-byte code reaches 3 bytes on in the relaxation too.
    EXPECT_TRUE(same(optch[5].code, {-3, -2}));
    EXPECT_EQ(optch[5].price, 8u + 9 + 5);
    EXPECT_EQ(optch[n].price, 8u + 9 + 5 + 4);

    reverse_optch(optch, n);
    std::vector<ULONG> path;
    ULONG p = 1;
    while (p < n) {
        path.push_back(p);
        LONG len = optch[p].code.length;
        ASSERT_NE(len, 0) << "terminator on the path at " << p;
        p += static_cast<ULONG>(len < 0 ? -len : len);
    }
    EXPECT_EQ(p, n);
    EXPECT_EQ(path, (std::vector<ULONG>{1, 2, 5}));
    EXPECT_TRUE(same(optch[1].code, {1, 0}));
    EXPECT_TRUE(same(optch[2].code, {-3, -2}));
    EXPECT_TRUE(same(optch[5].code, {3, -4}));
    // Off the path the backward links stay.
    EXPECT_TRUE(same(optch[3].code, {1, 0}));
    EXPECT_TRUE(same(optch[n].code, {3, -4}));
}

TEST_F(Parse, ZeroPriceEndsTheProcess) {
    optch = make_optch(4);
    ASSERT_NE(optch, nullptr);
    const lzcode list[] = {{1, 0}, {0, 0}};
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(2, 1);
            update_optch(1, list, zero_price, optch);
        },
        testing::ExitedWithCode(1), "zirp-optimal: update_optch\\(\\) found zero bitlength of lz code\\. Fatal error\\.");
}

// ---------------------------------------------------------------------------
// Packing runs of the built program.

const bytes worked_example = zt::from_hex("41 42 41 42 41 42 41 42 41 42 41 42 41 42 41 42");

TEST(PackRun, WorkedExample) {
    struct Case {
        std::vector<std::string> options;
        std::string stream;
    };
    for (const Case &c : {Case{{}, "41 B3 42 0C FE 02"}, Case{{"-16"}, "41 0C B3 42 FE 00 02"}}) {
        SCOPED_TRACE(c.stream);
        zt::scratch_dir dir;
        zt::write_file(dir.file("in.bin"), worked_example);
        std::vector<std::string> args = c.options;
        args.push_back("in.bin");
        zt::run_result r = zt::run_zirp(args, dir.path());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(zt::to_hex(zt::read_file(dir.file("in.bin.mlz"))), c.stream);
        EXPECT_EQ(zt::last_line(r.out), "Maximum displacement actually used is 2.");
        EXPECT_EQ(r.out.back(), '\n');
    }
}

// Every byte value at most once: nothing repeats, so every code is a literal.
bytes no_repeats(std::size_t size) {
    bytes out;
    for (unsigned v = 0; v < size; ++v) out.push_back(static_cast<UBYTE>((v * 91 + 200) & 0xFF));
    return out;
}

// With 8-bit lazy groups a literal-only stream is the first byte, then each
// group of eight flag bits 1 followed by the eight literals it flags, then the
// rest of the flags with the end marker 011000000001.
TEST(PackRun, AllLiteralStream) {
    struct Case {
        std::size_t size;
        std::vector<int> tail;   // after the full groups of eight; -1 stands for the literals left
    };
    for (const Case &c : {Case{17, {0x60, 0x10}}, Case{40, {0xFE, -1, 0xC0, 0x20}}}) {
        SCOPED_TRACE(c.size);
        const bytes data = no_repeats(c.size);
        bytes want{data[0]};
        std::size_t next = 1;
        for (; next + 8 <= data.size(); next += 8) {
            want.push_back(0xFF);
            want.insert(want.end(), data.begin() + long(next), data.begin() + long(next + 8));
        }
        for (int t : c.tail) {
            if (t < 0) want.insert(want.end(), data.begin() + long(next), data.end());
            else want.push_back(static_cast<UBYTE>(t));
        }
        zt::scratch_dir dir;
        zt::write_file(dir.file("in.bin"), data);
        zt::run_result r = zt::run_zirp({"in.bin", "out.mlz"}, dir.path());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(zt::to_hex(zt::read_file(dir.file("out.mlz"))), zt::to_hex(want));
        EXPECT_EQ(zt::last_line(r.out), "Maximum displacement actually used is 0.");
    }
}

TEST(PackRun, GreedyIsRefusedAndLeavesNoOutput) {
    zt::scratch_dir dir;
    zt::write_file(dir.file("in.bin"), zt::text_bytes(500));
    zt::run_result r = zt::run_zirp({"-g", "in.bin"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(zt::last_line(r.out), "zirp-pack:pack() - greedy coding not supported!");
    EXPECT_FALSE(zt::file_exists(dir.file("in.bin.mlz")));
}

// The benchmark and the Z80 harness pack in process, run after run: packing
// itself prints nothing on standard error, and the run driver gets the figures.
TEST(PackRun, SummaryIsKeptForTheRunDriverNotPrinted) {
    const bytes data = zt::text_bytes(5000);
    zt::scratch_dir dir;
    std::fflush(stderr);
    const int saved = dup(2);
    const int err = open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(err, 0);
    dup2(err, 2);
    close(err);
    bool packed_ok = false, greedy_ok = true;
    zt::configure({"-hst"});
    const bytes packed = zt::pack_in_process(data, packed_ok);
    const pack_summary kept = last_pack_summary();
    zt::configure({"-hst", "-g"});
    zt::pack_in_process(data, greedy_ok);
    const pack_summary after_failure = last_pack_summary();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);

    ASSERT_TRUE(packed_ok);
    EXPECT_FALSE(greedy_ok);
    EXPECT_EQ(zt::read_file(dir.file("err")), bytes{});
    EXPECT_EQ(kept.unpacked, data.size());
    EXPECT_EQ(kept.packed, packed.size());
    zt::configure({"-hst"});
    LONG margin = 0;
    ASSERT_TRUE(inplace_margin(packed.data(), static_cast<ULONG>(packed.size()), margin));
    EXPECT_EQ(kept.margin, margin);
    EXPECT_EQ(after_failure.packed, 0u);
}

// Pack, then depack with the same options, through the program.
TEST(PackRun, RoundTripThroughTheProgram) {
    const std::vector<std::vector<std::string>> configs = {{}, {"-16", "-bend"}, {"-maxwin1024"}};
    for (const auto &options : configs) {
        SCOPED_TRACE(options.empty() ? "default" : options[0]);
        zt::scratch_dir dir;
        const bytes data = zt::text_bytes(9000);
        zt::write_file(dir.file("in.bin"), data);
        std::vector<std::string> args = options;
        args.push_back("in.bin");
        zt::run_result r = zt::run_zirp(args, dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        args = options;
        args.insert(args.begin(), "-d");
        args.push_back("in.bin.mlz");
        r = zt::run_zirp(args, dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(zt::read_file(dir.file("in.bin.dpk")), data);
    }
}

// 16 zero bytes pack to a few bytes, which depack again: only packing needs 16.
TEST(PackRun, StreamShorterThanSixteenBytesDepacks) {
    zt::scratch_dir dir;
    zt::write_file(dir.file("z"), bytes(16, 0));
    zt::run_result r = zt::run_zirp({"z"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_LT(zt::read_file(dir.file("z.mlz")).size(), 16u);
    r = zt::run_zirp({"-d", "z.mlz"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(zt::read_file(dir.file("z.dpk")), bytes(16, 0));
}

// ---------------------------------------------------------------------------
// In-process round trips over a table of inputs and option sets.

ULONG reported_displacement(const std::string &console) {
    const std::string line = zt::last_line(console);
    const std::string head = "Maximum displacement actually used is ";
    EXPECT_EQ(line.rfind(head, 0), 0u) << console;
    return static_cast<ULONG>(std::stoul(line.substr(head.size())));
}

void expect_round_trip(const std::vector<std::string> &options, const bytes &data) {
    zt::configure(options);
    const ULONG window = wrk.maxwin;
    bool ok = false;
    std::string console;
    const bytes packed = zt::pack_in_process(data, ok, &console);
    ASSERT_TRUE(ok) << console;
    EXPECT_LE(reported_displacement(console), window);
    std::vector<std::string> depack_options = options;
    depack_options.push_back("-d");
    zt::configure(depack_options);
    const bytes restored = zt::depack_in_process(packed, ok, &console);
    ASSERT_TRUE(ok) << console;
    ASSERT_EQ(restored.size(), data.size());
    EXPECT_TRUE(restored == data);
}

std::string describe(const std::vector<std::string> &options) {
    std::string out;
    for (const auto &o : options) out += o + " ";
    return out.empty() ? "default " : out;
}

TEST(RoundTrip, MegaLZGroupingsAndWindows) {
    std::vector<std::pair<std::string, bytes>> inputs = {
        {"random", zt::random_bytes(3000, 11)},  {"text", zt::text_bytes(7000)},
        {"zeros", bytes(3000, 0)},               {"two-symbol", zt::two_symbol_bytes(3000, 4)},
        {"16 bytes", zt::random_bytes(16, 12)},  {"16 zeros", bytes(16, 0)},
    };
    // Without the corpus the other inputs still run, and the test shows as skipped.
    if (zt::corpus_present()) inputs.push_back({"fonts", zt::corpus_file("font_gdc_4fonts_4x768.bin")});
    const std::vector<std::vector<std::string>> configs = {
        {"-8"}, {"-16"}, {"-16", "-bend"}, {"-maxwin256"}, {"-maxwin512"},
        {"-maxwin1024"}, {"-maxwin2048"}, {"-maxwin4096"}, {"-maxwin4352"},
    };
    for (const auto &options : configs)
        for (const auto &[name, data] : inputs) {
            SCOPED_TRACE(describe(options) + name);
            expect_round_trip(options, data);
        }
    ZT_SKIP_WITHOUT_CORPUS();
}

TEST(RoundTrip, SixtyFourKiB) {
    const bytes text = zt::text_bytes(65536);
    const bytes zeros(65536, 0);
    expect_round_trip({"-16", "-bend"}, text);
    expect_round_trip({"-maxwin256"}, zeros);
}

// The displacement statistic reaches the window's edge when the data asks for it.
TEST(RoundTrip, FarthestMatchIsTheWindow) {
    for (ULONG window : {256u, 1024u, 4352u}) {
        SCOPED_TRACE(window);
        bytes block = zt::random_bytes(window, window);
        bytes data = block;
        data.insert(data.end(), block.begin(), block.end());
        zt::configure({"-maxwin" + std::to_string(window)});
        bool ok = false;
        std::string console;
        zt::pack_in_process(data, ok, &console);
        ASSERT_TRUE(ok) << console;
        EXPECT_EQ(reported_displacement(console), window);
    }
}

}  // namespace
