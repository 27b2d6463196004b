// Hrust 1.x: every code shape as priced, written and decoded, the growing
// far displacements, the ZX header, the depacker's checks made while it
// decodes, and round trips through the packer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "support.h"
#include "zirp-depack.h"
#include "zirp-emit.h"
#include "zirp-globals.h"
#include "zirp-lz.h"

using zt::bytes;

namespace {

using options = std::vector<std::string>;

const char *const end_marker = "01100000001111";

// An independent picture of the packed-stream layout for eager groups (the
// only kind a Hrust stream has), so that the emitter's output is compared
// with something other than the program's own writer. Tokens: a run of 0 and
// 1 is a bit string; [hh] a byte queued behind the groups; <hh> a byte written
// ahead of the first group; dN or dN-M the data bytes N (to M), queued; rN or
// rN-M the same counted from a base position.
class stream_model {
public:
    explicit stream_model(const bytes &data) : data_(data) { EXPECT_EQ(wrk.fullbits, 1u); }

    stream_model &add(const std::string &tokens, std::size_t base = 0) {
        std::istringstream in(tokens);
        std::string tok;
        while (in >> tok) {
            if (tok[0] == '<') {
                out_.push_back(static_cast<UBYTE>(std::stoul(tok.substr(1, 2), nullptr, 16)));
            } else if (tok[0] == '[') {
                queue_.push_back(static_cast<UBYTE>(std::stoul(tok.substr(1, 2), nullptr, 16)));
            } else if (tok[0] == 'd' || tok[0] == 'r') {
                const std::size_t offset = tok[0] == 'r' ? base : 0;
                std::size_t dash = tok.find('-');
                std::size_t from = offset + std::stoul(tok.substr(1, dash));
                std::size_t to = dash == std::string::npos ? from : offset + std::stoul(tok.substr(dash + 1));
                queue_.insert(queue_.end(), data_.begin() + static_cast<long>(from),
                              data_.begin() + static_cast<long>(to + 1));
            } else {
                for (char c : tok) {
                    store_ = store_ << 1 | (c == '1' ? 1u : 0u);
                    if (++count_ == width_) group();
                }
            }
        }
        return *this;
    }

    // The final flush: a partial group zero-filled, or, when bytes wait behind
    // a full one, an all-zero group ahead of them.
    bytes finish() {
        if (count_ != 0) {
            store_ <<= width_ - count_;
            group();
        } else if (!queue_.empty()) {
            store_ = 0;
            group();
        }
        return out_;
    }

private:
    void group() {
        UBYTE high = static_cast<UBYTE>(store_ >> 8), low = static_cast<UBYTE>(store_);
        if (width_ == 8) out_.push_back(low);
        else if (bigend_) out_.insert(out_.end(), {high, low});
        else out_.insert(out_.end(), {low, high});
        out_.insert(out_.end(), queue_.begin(), queue_.end());
        queue_.clear();
        count_ = 0;
    }

    const bytes &data_;
    const unsigned width_ = wrk.wordbit ? 16 : 8;
    const bool bigend_ = wrk.bigend != 0;
    bytes out_, queue_;
    ULONG store_ = 0;
    unsigned count_ = 0;
};

// What the tokens cost in the stream: one per bit, eight per byte.
ULONG token_bits(const std::string &tokens) {
    std::istringstream in(tokens);
    std::string tok;
    ULONG bits = 0;
    while (in >> tok) {
        if (tok[0] == '[' || tok[0] == '<') bits += 8;
        else if ((tok[0] == 'd' || tok[0] == 'r') && tok.find('-') != std::string::npos)
            bits += 8 * static_cast<ULONG>(std::stoul(tok.substr(tok.find('-') + 1)) - std::stoul(tok.substr(1)) + 1);
        else if (tok[0] == 'd' || tok[0] == 'r') bits += 8;
        else bits += static_cast<ULONG>(tok.size());
    }
    return bits;
}

std::string repeated(const std::string &tokens, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += tokens + " ";
    return s;
}

struct depacked {
    bool ok = false;
    bytes out;
    std::string console;
};

depacked depack_with(const options &opts, const bytes &stream) {
    zt::configure(zt::with(opts, "-d"));
    depacked d;
    d.out = zt::depack_in_process(stream, d.ok, &d.console);
    return d;
}

const std::vector<options> all_groupings = {{"-hst"}, {"-hst", "-8"}, {"-hst", "-bend"}};

struct code_form {
    std::vector<lzcode> codes;
    std::string tokens;          // what the codes write; r0 is the data byte where they start
    std::vector<ULONG> prices;   // of each code at the position where it starts
    bool priced_as_written;      // false where expansion codes are written (priced nowhere)
};

const std::string expand = "00110 [FE] ";

const std::vector<code_form> hrust_forms = {
    {{{1, 0}}, "1 r0", {9}, true},
    {{{12, 0}}, "0110001 0000 r0-11", {107}, true},
    {{{14, 0}}, "0110001 0001 r0-13", {123}, true},
    {{{42, 0}}, "0110001 1111 r0-41", {347}, true},
    {{{1, -1}}, "000 111", {6}, true},
    {{{1, -8}}, "000 000", {6}, true},
    {{{2, -1}}, "00111 11111", {10}, true},
    {{{2, -32}}, "00111 00000", {10}, true},
    {{{2, -33}}, "00110 [DF]", {13}, true},
    {{{2, -256}}, "00110 [00]", {13}, true},
    {{{2, -257}}, "00101 [FF]", {13}, true},
    {{{2, -512}}, "00101 [00]", {13}, true},
    {{{2, -513}}, "00100 [FF]", {13}, true},
    {{{2, -768}}, "00100 [00]", {13}, true},
    {{{-3, -1}}, "011001 1111 r1", {18}, true},
    {{{-3, -2}}, "011001 1110 r1", {18}, true},
    {{{-3, -16}}, "011001 0000 r1", {18}, true},
    {{{-3, -17}}, "01001 [FE] r1", {21}, true},
    {{{-3, -18}}, "00110 [FF] r1", {21}, true},
    {{{-3, -19}}, "01001 [FF] r1", {21}, true},
    {{{-3, -20}}, "00110 [FC] r1", {21}, true},
    {{{-3, -76}}, "00110 [E0] r1", {21}, true},
    {{{-3, -78}}, "00110 [E1] r1", {21}, true},
    {{{-3, -79}}, "01001 [E1] r1", {21}, true},
    {{{3, -1}}, "010 10 11111", {10}, true},
    {{{4, -1}}, "01101 10 11111", {12}, true},
    {{{5, -1}}, "01110 10 11111", {12}, true},
    {{{6, -1}}, "0111100 10 11111", {14}, true},
    {{{8, -1}}, "0111110 10 11111", {14}, true},
    {{{9, -1}}, "011111100 10 11111", {16}, true},
    {{{13, -1}}, "01111111101 10 11111", {18}, true},
    {{{15, -1}}, "01111111111 10 11111", {18}, true},
    {{{16, -1}}, "0110000 0010000 10 11111", {21}, true},
    {{{127, -1}}, "0110000 1111111 10 11111", {21}, true},
    {{{128, -1}}, "0110000 0000000 [80] 10 11111", {29}, true},
    {{{300, -1}}, "0110000 0000001 [2C] 10 11111", {29}, true},
    {{{3839, -1}}, "0110000 0001110 [FF] 10 11111", {29}, true},
    {{{3, -32}}, "010 10 00000", {10}, true},
    {{{3, -33}}, "010 01 [DF]", {13}, true},
    {{{3, -256}}, "010 01 [00]", {13}, true},
    {{{3, -257}}, "010 00 [FF]", {13}, true},
    {{{3, -512}}, "010 00 [00]", {13}, true},
    {{{3, -513}}, "010 11 01 [FF]", {15}, true},
    {{{3, -1024}}, "010 11 00 [00]", {15}, true},
    {{{7, -700}}, "0111101 11 01 [44]", {19}, true},
    {{{3, -1025}}, expand + "010 11 011 [FF]", {15}, false},
    {{{3, -2048}}, expand + "010 11 000 [00]", {15}, false},
    {{{3, -65536}}, repeated(expand, 6) + "010 11 00000000 [00]", {15}, false},
    {{{3, -5000}, {3, -600}}, repeated(expand, 3) + "010 11 01100 [78] 010 11 11101 [A8]", {15, 15}, false},
    {{{3, -1025}, {2, -3}, {3, -513}}, expand + "010 11 011 [FF] 00111 11101 010 11 101 [FF]", {15, 10, 15}, false},
};

}  // namespace

// Each row follows 24 literal runs of 42 random bytes, so that copies up to
// 1008 bytes back read bytes that tell one displacement from another, while
// the far class still has the 2 high bits of the stream's start.
TEST(HrustCodes, PriceEmitterAndDepackerAgreeOnEveryShape) {
    const bytes data = zt::random_bytes(5000, 5);
    const std::vector<lzcode> prefix(24, lzcode{42, 0});
    std::string prefix_tokens = "d0";
    for (int i = 0; i < 24; ++i)
        prefix_tokens += " 0110001 1111 d" + std::to_string(1 + 42 * i) + "-" + std::to_string(42 + 42 * i);

    for (const auto &grouping : all_groupings) {
        for (const auto &f : hrust_forms) {
            SCOPED_TRACE(zt::joined(grouping) + ": " + f.tokens);
            std::vector<lzcode> codes = prefix;
            codes.insert(codes.end(), f.codes.begin(), f.codes.end());
            ULONG position = 1009, priced = 0;
            LONG farthest = 0;
            for (std::size_t i = 0; i < f.codes.size(); ++i) {
                EXPECT_EQ(get_lz_price_hrust(position, &f.codes[i]), f.prices[i]) << "code " << i;
                priced += f.prices[i];
                position += zt::code_step(f.codes[i]);
                farthest = std::min(farthest, f.codes[i].disp);
            }
            if (f.priced_as_written) {
                EXPECT_EQ(token_bits(f.tokens), priced);
            }

            zt::configure(grouping);
            zt::emission e = zt::emit_chain(emit_hrust, data, codes);
            ASSERT_EQ(e.result, 1u) << e.console;
            EXPECT_EQ(e.console, "Maximum displacement actually used is " + std::to_string(-farthest) + ".\n");
            const bytes expected =
                stream_model(data).add(prefix_tokens).add(f.tokens, 1009).add(end_marker).finish();
            EXPECT_EQ(zt::to_hex(e.stream), zt::to_hex(expected));

            depacked d = depack_with(grouping, e.stream);
            EXPECT_TRUE(d.ok) << d.console;
            EXPECT_EQ(zt::to_hex(d.out), zt::to_hex(zt::restored(data, codes)));
        }
    }
}

namespace {
const zt::format_coder hrust_coder{"-hst", get_lz_price_hrust, "get_lz_price_hrust", emit_hrust, "emit_hrust"};
}  // namespace

TEST(HrustCodes, InvalidShapesAreRefusedByPriceAndEmitter) {
    const std::vector<lzcode> invalid = {{13, 0},   {44, 0},  {10, 0},    {2, 0},     {3, 0},       {1, -9},  {2, -769},
                              {-3, -80}, {-3, 0},  {-2, -1},   {3840, -1}, {3, -65537}, {0x7FFF, -2}};
    zt::expect_invalid_codes_refused(hrust_coder, invalid, zt::pattern(0x8100));
}

TEST(HrustCodes, EmitterRefusesNullAndEarlyStopCode) { zt::expect_null_and_stop_code_refused(hrust_coder); }

TEST(HrustPrice, FarClassGrowsWithThePositionNotTheDisplacement) {
    const lzcode far{3, -1000};
    const struct {
        ULONG position, price;
    } cases[] = {{1, 15},     {1000, 15},  {1024, 15},  {1025, 16},  {2048, 16},  {2049, 17},
                 {4096, 17},  {4097, 18},  {8192, 18},  {8193, 19},  {16384, 19}, {16385, 20},
                 {32768, 20}, {32769, 21}, {40000, 21}, {65535, 21}};
    for (const auto &c : cases) EXPECT_EQ(get_lz_price_hrust(c.position, &far), c.price) << c.position;

    const lzcode near_codes[] = {{3, -512}, {3, -1}, {1, -8}, {2, -768}, {-3, -79}, {42, 0}};
    for (const auto &c : near_codes)
        EXPECT_EQ(get_lz_price_hrust(40000, &c), get_lz_price_hrust(1, &c)) << c.length << " " << c.disp;
}

TEST(HrustZxHeader, HoldsTheInputLengthThePackedFileLengthAndTheTail) {
    zt::scratch_dir dir;
    const bytes input = zt::text_bytes(1000);
    zt::write_file(dir.file("in.bin"), input);
    auto packed = zt::run_zirp({"-hst", "-zxh", "in.bin", "out.hst"}, dir.path());
    ASSERT_EQ(packed.status, 0) << packed.out;
    const bytes stream = zt::read_file(dir.file("out.hst"));
    ASSERT_GT(stream.size(), 12u);
    EXPECT_EQ(zt::to_hex(bytes(stream.begin(), stream.begin() + 4)), "48 52 E8 03");
    EXPECT_EQ(stream[4] | stream[5] << 8, static_cast<int>(stream.size()));
    EXPECT_EQ(bytes(stream.begin() + 6, stream.begin() + 12), bytes(input.end() - 6, input.end()));

    auto unpacked = zt::run_zirp({"-d", "-hst", "-zxh", "out.hst", "back.bin"}, dir.path());
    EXPECT_EQ(unpacked.status, 0) << unpacked.out;
    EXPECT_EQ(zt::read_file(dir.file("back.bin")), input);
}

// The header's packed length is only 16 bits: a file that would not fit is
// refused, and nothing is written at all.
TEST(HrustZxHeader, PackedFileLongerThan65535BytesIsRefused) {
    const std::string refusal =
        "zirp-emit:emit_hrust() - packed file is longer than 65535 bytes, the ZX header can't hold its length!";
    const bytes input = zt::random_bytes(65535, 21);
    zt::configure({"-hst", "-zxh"});
    bool ok = true;
    std::string console;
    EXPECT_TRUE(zt::pack_in_process(input, ok, &console).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(zt::last_line(console), refusal);

    zt::scratch_dir dir;
    zt::write_file(dir.file("in.bin"), input);
    auto run = zt::run_zirp({"-hst", "-zxh", "in.bin", "out.hst"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(zt::last_line(run.out), refusal);
    EXPECT_FALSE(zt::file_exists(dir.file("out.hst")));

    // Without the header the same data packs.
    zt::configure({"-hst"});
    EXPECT_GT(zt::pack_in_process(input, ok).size(), 65535u);
    EXPECT_TRUE(ok);
}

// The header goes out first with the packed length already in it, so a pipe
// receives the same bytes as a file.
TEST(HrustZxHeader, IntoAPipeAsIntoAFile) {
    zt::scratch_dir dir;
    zt::write_file(dir.file("in.bin"), zt::text_bytes(20000));
    auto to_file = zt::run_zirp({"-hst", "-zxh", "in.bin", "out.hst"}, dir.path());
    ASSERT_EQ(to_file.status, 0) << to_file.out;

    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    bytes received;
    std::thread reader([&] {
        std::FILE *f = std::fopen(fifo.c_str(), "rb");
        if (!f) return;
        for (int c; (c = std::fgetc(f)) != EOF;) received.push_back(static_cast<UBYTE>(c));
        std::fclose(f);
    });
    auto to_pipe = zt::run_zirp({"-hst", "-zxh", "in.bin", "pipe"}, dir.path());
    reader.join();
    EXPECT_EQ(to_pipe.status, 0) << to_pipe.out;
    std::string console = to_file.out;
    console.replace(console.find("\"out.hst\""), 9, "\"pipe\"");
    EXPECT_EQ(to_pipe.out, console);
    EXPECT_EQ(received, zt::read_file(dir.file("out.hst")));
}

TEST(HrustZxHeader, SixteenByteFileGivesTheFirstByteAndTheTail) {
    zt::scratch_dir dir;
    // Header (length fields not looked at), one group holding the end marker,
    // the first byte, and a last byte nobody reads.
    const bytes good = zt::from_hex("48 52 00 01 02 03 61 62 63 64 65 66 3C 60 41 99");
    zt::write_file(dir.file("good.hst"), good);
    auto run = zt::run_zirp({"-d", "-hst", "-zxh", "good.hst", "good.out"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(zt::to_hex(zt::read_file(dir.file("good.out"))), "41 61 62 63 64 65 66");

    bytes bad = good;
    bad[1] = 0x53;
    zt::write_file(dir.file("bad.hst"), bad);
    run = zt::run_zirp({"-d", "-hst", "-zxh", "bad.hst", "bad.out"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(zt::last_line(run.out), "zirp-depack-hrust:{} - Bad zx-header!");
    EXPECT_FALSE(zt::file_exists(dir.file("bad.out")));
}

// Streams made by hand for what the emitter never writes, and for the
// depacker's refusals; what was restored before a refusal stays.
TEST(HrustDepacker, HandMadeStreams) {
    const bytes data = zt::pattern(64);
    const std::string lits20 = [] {
        std::string s = "d0 ";
        for (int i = 1; i <= 20; ++i) s += "1 d" + std::to_string(i) + " ";
        return s;
    }();
    bytes prefix20(data.begin(), data.begin() + 21);
    auto three_byte = [&](std::size_t back, UBYTE middle) {
        bytes out = prefix20;
        out.push_back(out[out.size() - back]);
        out.push_back(middle);
        out.push_back(out[out.size() - back]);
        return out;
    };
    const std::string expand_fail =
        "zirp-depack-hrust:{} - bitlen of expandable displacement expanded more than 16 bits!\n";
    const struct {
        std::string tokens;
        bytes out;
        std::string failure;  // empty when the stream is accepted
    } cases[] = {
        {"d0 1 d1 " + repeated(expand, 6), {data[0], data[1]}, ""},
        {"d0 1 d1 " + repeated(expand, 7), {data[0], data[1]}, expand_fail},
        // A byte from 0xE0 after the class 01 turns any length into a three-byte code.
        {lits20 + "010 01 [FE] [77]", three_byte(17, 0x77), ""},
        {lits20 + "01101 01 [FE] [77]", three_byte(17, 0x77), ""},
        {lits20 + "01110 01 [FE] [77]", three_byte(17, 0x77), ""},
        {lits20 + "0111100 01 [FF] [78]", three_byte(19, 0x78), ""},
        {lits20 + "01111111111 01 [FE] [77]", three_byte(17, 0x77), ""},
        {lits20 + "0110000 0010000 01 [FE] [77]", three_byte(17, 0x77), ""},
        {lits20 + "0110000 0000001 [05] 01 [FE] [77]", three_byte(17, 0x77), ""},
        {lits20 + "0110000 0000000 [80] 01 [FF] [79]", three_byte(19, 0x79), ""},
        // The long form carries any length, 0 included (refused where it is copied).
        {"d0 1 d1 0110000 0000000 [05] 10 11111", {data[0], data[1], data[1], data[1], data[1], data[1], data[1]}, ""},
        {"d0 1 d1 0110000 0000000 [00] 10 11111", {data[0], data[1]}, "zirp-depack:depack_repeat() - zero length!\n"},
    };
    for (const auto &grouping : all_groupings) {
        for (const auto &c : cases) {
            SCOPED_TRACE(zt::joined(grouping) + ": " + c.tokens);
            zt::configure(grouping);
            const bytes stream = stream_model(data).add(c.tokens + " " + end_marker).finish();
            depacked d = depack_with(grouping, stream);
            EXPECT_EQ(d.ok, c.failure.empty()) << d.console;
            EXPECT_EQ(d.console, c.failure);
            EXPECT_EQ(zt::to_hex(d.out), zt::to_hex(c.out));
        }
    }
}

TEST(HrustDepacker, WindowLimitIsInclusive) {
    const bytes data = zt::pattern(16);
    struct reach {
        ULONG window;
        lzcode code;
        bool accepted;
    };
    std::vector<reach> cases;
    for (ULONG w : {256u, 512u, 1024u, 2048u, 4096u, 4352u, 8192u, 16384u, 32768u, 65536u}) {
        const LONG back = static_cast<LONG>(w);
        cases.push_back({w, {3, -back}, true});
        if (w < 65536) cases.push_back({w, {3, -back - 1}, false});
    }
    cases.push_back({256, {2, -256}, true});
    cases.push_back({256, {2, -257}, false});
    cases.push_back({512, {2, -768}, false});

    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.window) + ": " + std::to_string(c.code.length) + " " +
                     std::to_string(c.code.disp));
        zt::configure({"-hst"});
        zt::emission e = zt::emit_chain(emit_hrust, data, {c.code});
        ASSERT_EQ(e.result, 1u) << e.console;
        depacked d = depack_with({"-hst", "-maxwin" + std::to_string(c.window)}, e.stream);
        EXPECT_EQ(d.ok, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(d.console, "");
            EXPECT_EQ(d.out, zt::restored(data, {c.code}));
        } else {
            EXPECT_EQ(d.console, "zirp-depack-hrust:{} - Wrong lookback displacement of " +
                                     std::to_string(-c.code.disp) + ", greater than maxwin\n");
            EXPECT_EQ(d.out, bytes{data[0]});
        }
    }
}

// The data restored before the fault is not left behind as if it were the file.
TEST(HrustDepacker, FailurePartWayLeavesNoFile) {
    zt::scratch_dir dir;
    const bytes data = zt::pattern(16);
    zt::configure({"-hst"});
    bytes stream = stream_model(data).add(std::string("d0 1 d1 1 d2 1 d3 010 00 [D4] ") + end_marker).finish();
    stream.resize(16, 0xAA);
    zt::write_file(dir.file("in.hst"), stream);
    auto run = zt::run_zirp({"-d", "-hst", "-maxwin256", "in.hst", "out.bin"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(zt::last_line(run.out), "zirp-depack-hrust:{} - Wrong lookback displacement of 300, greater than maxwin");
    EXPECT_FALSE(zt::file_exists(dir.file("out.bin")));
}

// Two literal bits and the 14-bit end marker fill a 16-bit group, or two byte
// groups, exactly: nothing follows the last group, and the reader's load after
// the end marker's last bit meets the end of the input.
TEST(HrustGroupBoundary, EndMarkerEndingOnAGroupBoundaryDepacks) {
    const bytes data = zt::pattern(3);
    const struct {
        options opts;
        const char *stream;
    } cases[] = {{{"-hst"}, "0F D8 30 37 3E"}, {{"-hst", "-8"}, "D8 30 37 3E 0F"}, {{"-hst", "-bend"}, "D8 0F 30 37 3E"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(zt::joined(c.opts));
        zt::configure(c.opts);
        EXPECT_EQ(zt::to_hex(stream_model(data).add(std::string("d0 1 d1 1 d2 ") + end_marker).finish()), c.stream);
        depacked d = depack_with(c.opts, zt::from_hex(c.stream));
        EXPECT_TRUE(d.ok) << d.console;
        EXPECT_EQ(d.out, data);
    }
}

// 50 bytes that never repeat: a run of 42 and seven literals after the first
// byte, 11 + 7 + 14 = 32 bits, end exactly on a group boundary; the file is
// 4 group bytes and the 50 data bytes.
TEST(HrustGroupBoundary, PackerOutputEndingOnAGroupBoundaryRoundTrips) {
    bytes input(50);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<UBYTE>(0x11 + 37 * i);
    zt::scratch_dir dir;
    zt::write_file(dir.file("in.bin"), input);
    for (const options &opts : {options{"-hst"}, options{"-hst", "-8"}}) {
        SCOPED_TRACE(zt::joined(opts));
        options pack_args = opts;
        pack_args.insert(pack_args.end(), {"in.bin", "out.hst"});
        auto packed = zt::run_zirp(pack_args, dir.path());
        EXPECT_EQ(packed.status, 0) << packed.out;
        EXPECT_EQ(zt::last_line(packed.out), "Maximum displacement actually used is 0.");
        EXPECT_EQ(zt::read_file(dir.file("out.hst")).size(), 54u);

        options depack_args = zt::with(opts, "-d");
        depack_args.insert(depack_args.end(), {"out.hst", "back.bin"});
        auto unpacked = zt::run_zirp(depack_args, dir.path());
        EXPECT_EQ(unpacked.status, 0) << unpacked.out;
        EXPECT_EQ(zt::read_file(dir.file("back.bin")), input);
    }
}

TEST(HrustDepacker, RefusesShortenedStreams) {
    const std::string no_bits = "zirp-depack-hrust:{} - Can't get bits from input stream!\n";
    const std::string no_byte = "zirp-depack-hrust:{} - Can't get byte from input stream!\n";
    const bytes data = zt::pattern(16);
    zt::configure({"-hst"});
    // Group 1: 1 010 10 11111 01100 (the literal, a match {3, -1}, the start of
    // the end marker), then bytes d0 d1; group 2: the rest of the end marker.
    const bytes stream = stream_model(data).add(std::string("d0 1 d1 010 10 11111 ") + end_marker).finish();
    ASSERT_EQ(stream.size(), 6u);
    const struct {
        std::size_t keep;
        std::string message;
        bytes out;
    } cases[] = {{5, no_bits, {data[0], data[1], data[1], data[1], data[1]}},
                 {4, no_bits, {data[0], data[1], data[1], data[1], data[1]}},
                 {3, no_byte, {data[0]}},
                 {2, no_byte, {}},
                 {1, no_bits, {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keep);
        depacked d = depack_with({"-hst"}, bytes(stream.begin(), stream.begin() + static_cast<long>(c.keep)));
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.console, c.message);
        EXPECT_EQ(zt::to_hex(d.out), zt::to_hex(c.out));
    }

    for (const char *header : {"48", "48 52 10 00 10 00 61 62 63 64 65"}) {
        SCOPED_TRACE(header);
        depacked d = depack_with({"-hst", "-zxh"}, zt::from_hex(header));
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.console, no_byte);
        EXPECT_TRUE(d.out.empty());
    }
}

TEST(HrustRoundTrip, CommandLineOverGroupingsHeaderAndWindows) {
    const std::vector<options> configs = zt::round_trip_option_sets("-hst");
    const std::vector<bytes> inputs = zt::round_trip_inputs();
    zt::scratch_dir dir;
    for (const auto &opts : configs) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(zt::joined(opts) + " input " + std::to_string(i));
            zt::cli_round_trip(dir, opts, inputs[i]);
        }
    }
}

namespace {

// Packs and depacks in process; returns the reported maximum displacement,
// or -1 when something failed.
long round_trip(const options &opts, const bytes &input) {
    zt::configure(opts);
    bool ok = false;
    std::string said;
    const bytes packed = zt::pack_in_process(input, ok, &said);
    EXPECT_TRUE(ok) << said;
    if (!ok) return -1;
    depacked d = depack_with(opts, packed);
    EXPECT_TRUE(d.ok) << d.console;
    EXPECT_TRUE(d.out == input) << "restored " << d.out.size() << " of " << input.size() << " bytes differ";
    if (!d.ok || d.out != input) return -1;
    long used = -1;
    std::sscanf(zt::last_line(said).c_str(), "Maximum displacement actually used is %ld.", &used);
    return used;
}

// 64 KiB: a random block of 40 KiB, its first 4 KiB again (copies from 40960
// bytes back, which take every expansion code), and 20 KiB of other random bytes.
bytes far_repeat_64k() {
    bytes b = zt::random_bytes(40960, 31);
    b.insert(b.end(), b.begin(), b.begin() + 4096);
    const bytes rest = zt::random_bytes(20480, 32);
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

}  // namespace

TEST(HrustRoundTrip, InProcessOverTheInputTable) {
    const std::vector<bytes> inputs = {zt::random_bytes(4000, 7), zt::text_bytes(12000), bytes(20000, 0x00),
                                       zt::two_symbol_bytes(5000, 8), zt::random_bytes(16, 9)};
    const std::vector<options> configs = {{"-hst"}, {"-hst", "-8"}, {"-hst", "-bend"}, {"-hst", "-zxh"}};
    for (const auto &opts : configs) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(zt::joined(opts) + " input " + std::to_string(i));
            EXPECT_GE(round_trip(opts, inputs[i]), 0);
        }
        SCOPED_TRACE(zt::joined(opts) + " far repeat");
        EXPECT_GE(round_trip(opts, far_repeat_64k()), 40960);
    }
}

TEST(HrustRoundTrip, EveryWindowKeepsItsDisplacements) {
    bytes input = zt::text_bytes(12000);
    const bytes far = zt::random_bytes(3000, 11);
    input.insert(input.begin(), far.begin(), far.end());
    input.insert(input.end(), far.begin(), far.end());  // 15000 bytes after its first copy
    for (long window : {256, 512, 1024, 2048, 4096, 4352, 8192, 16384, 32768, 65536}) {
        SCOPED_TRACE(window);
        long used = round_trip({"-hst", "-maxwin" + std::to_string(window)}, input);
        EXPECT_LE(used, window);
        EXPECT_GT(used, window >= 16384 ? 14999 : window / 2);
    }
}
