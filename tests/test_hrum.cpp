// Hrum 3.5: the code forms as priced, written and read back, the checking
// pass's refusals, the ZX header, group boundaries at the stream's end, and
// round trips through the packer.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"
#include "zirp-depack.h"
#include "zirp-emit.h"
#include "zirp-globals.h"
#include "zirp-lz.h"

using zt::bytes;

namespace {

using options = std::vector<std::string>;

// The "[hh]" form is what write_stream queues as a byte and token_bits prices at eight bits. Four
// characters and the terminator fit in buf with room to spare.
std::string byte_token(UBYTE b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "[%02X]", b);
    return buf;
}

// Hand-made streams go through the program's own writer with the current
// grouping. Tokens: a run of 0 and 1 is a bit string, [hh] a byte queued
// behind the bit groups, <hh> a byte written ahead of the first group.
bytes write_stream(const std::string &tokens) {
    zt::start_output();
    // These three calls come before any token, and the closing pair after the loop comes after the
    // last one. The grouping is whatever zt::configure set last, so a caller configures first and
    // compares only streams made under the same options.
    bool ok = emit_file(nullptr, -1) && emit_byte(0, 0) && emit_bits(0, -1);
    std::istringstream in(tokens);
    std::string tok;
    while (ok && in >> tok) {
        if (tok[0] == '[' || tok[0] == '<') {
            // Characters 1 and 2 are the hex digits, so "[FE]" gives 0xFE. The bracket then picks
            // the path: '[' goes through emit_byte and keeps its place behind the bit groups,
            // while '<' goes straight to emit_file.
            UBYTE b = static_cast<UBYTE>(std::stoul(tok.substr(1, 2), nullptr, 16));
            ok = tok[0] == '[' ? emit_byte(b, 2) != 0 : emit_file(&b, 1) != 0;
        } else {
            ULONG v = 0;
            // The bits collect at the low end of v and are then shifted so that the first one
            // lands in bit 31: "1110" becomes 14, then 0xE0000000 with a count of 4. A token may
            // hold 1 to 32 bits; a longer one must be split.
            for (char c : tok) v = v << 1 | (c == '1' ? 1u : 0u);
            ok = emit_bits(v << (32 - tok.size()), static_cast<LONG>(tok.size())) != 0;
        }
    }
    ok = ok && emit_bits(0, 0) && emit_file(nullptr, 0);
    EXPECT_TRUE(ok) << tokens;
    return zt::finish_output();
}

// What the tokens cost in the stream: one per bit, eight per byte.
ULONG token_bits(const std::string &tokens) {
    std::istringstream in(tokens);
    std::string tok;
    // Only bit strings and [hh] tokens are priced correctly; an <hh> token would count as four
    // bits. "010 1 1110 [FF]" gives 3 + 1 + 4 + 8 = 16.
    ULONG bits = 0;
    while (in >> tok) bits += tok[0] == '[' ? 8 : static_cast<ULONG>(tok.size());
    return bits;
}

// Bytes that never repeat (37 is odd, so i * 37 runs through all 256 values):
// the packer finds no match and writes one literal bit per byte after the first.
bytes distinct_bytes(std::size_t size) {
    bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<UBYTE>(0x11 + 37 * i);
    return b;
}

// The last option of each set doubles as its label in SCOPED_TRACE, so the option that sets a
// grouping apart has to stand last.
const std::vector<options> all_groupings = {{"-hrm"}, {"-hrm", "-8"}, {"-hrm", "-bend"}};

}  // namespace

TEST(HrumWorkedExample, PacksToTheKnownStreamAndBack) {
    zt::scratch_dir dir;
    bytes input;
    for (int i = 0; i < 8; ++i) input.insert(input.end(), {0x41, 0x42});
    zt::write_file(dir.file("in.bin"), input);

    auto packed = zt::run_zirp({"-hrm", "in.bin", "out.hrm"}, dir.path());
    EXPECT_EQ(packed.status, 0) << packed.out;
    EXPECT_EQ(zt::last_line(packed.out), "Maximum displacement actually used is 2.");
    bytes stream = zt::read_file(dir.file("out.hrm"));
    // Byte 41 goes out bare, 42 as a literal, and the other 14 bytes as a copy from 2 back. The
    // bits are 1, then 011 11111110 0, then the first three of the end marker 01100:
    // 1011111111100011, or BFE3, stored low byte first as E3 BF. Bytes 41, 42 and FE (-2) follow,
    // then a group holding the marker's last two zeros, then its zero byte.
    EXPECT_EQ(zt::to_hex(stream), "E3 BF 41 42 FE 00 00 00");

    stream.resize(16, 0xAA);  // trailing bytes, ignored, make up the least file size
    zt::write_file(dir.file("out.hrm"), stream);
    auto unpacked = zt::run_zirp({"-d", "-hrm", "out.hrm", "back.bin"}, dir.path());
    EXPECT_EQ(unpacked.status, 0) << unpacked.out;
    EXPECT_EQ(zt::read_file(dir.file("back.bin")), input);
}

TEST(HrumZxHeader, SixteenByteInputCarriesItsLastFiveBytesAhead) {
    zt::scratch_dir dir;
    const bytes input = distinct_bytes(16);
    zt::write_file(dir.file("in.bin"), input);

    auto packed = zt::run_zirp({"-hrm", "-zxh", "in.bin", "out.hrm"}, dir.path());
    ASSERT_EQ(packed.status, 0) << packed.out;
    // Bytes 11..15 and 10 10, then one group: literal bits for bytes 1..10 and
    // the end marker 01100 (15 bits, zero-filled), then byte 0, the ten literals
    // and the end marker's 0.
    bytes expected(input.begin() + 11, input.end());
    expected.insert(expected.end(), {0x10, 0x10, 0xD8, 0xFF});
    expected.insert(expected.end(), input.begin(), input.begin() + 11);
    expected.push_back(0x00);
    EXPECT_EQ(zt::to_hex(zt::read_file(dir.file("out.hrm"))), zt::to_hex(expected));

    auto unpacked = zt::run_zirp({"-d", "-hrm", "-zxh", "out.hrm", "back.bin"}, dir.path());
    EXPECT_EQ(unpacked.status, 0) << unpacked.out;
    EXPECT_EQ(zt::read_file(dir.file("back.bin")), input);
}

namespace {

// One row ties a code to its written form and its price. The displacement is negative for a copy,
// and bits must equal token_bits(tokens), which the test checks before it uses the row.
struct code_form {
    lzcode code;
    const char *tokens;  // what the code writes
    ULONG bits;
};

// Lengths 1, 2 and 3 have prefixes 000, 001 and 010. From 4 up, 011 is followed by two-bit pairs
// added to 3, ending at a pair other than 11 or after the fourth: 14 is 11 11 11 10, or 3 + 3 + 3
// + 3 + 2. A first pair of 00 means a length byte instead. Length 1 keeps three bits of the
// displacement and length 2 eight; longer codes write 0 and a byte down to -256, else 1 and twelve
// bits: -300 is hex ED4, so 1 1110 [D4].
const code_form hrum_forms[] = {
    {{1, -1}, "000 111", 6},
    {{1, -8}, "000 000", 6},
    {{2, -1}, "001 [FF]", 11},
    {{2, -256}, "001 [00]", 11},
    {{3, -1}, "010 0 [FF]", 12},
    {{3, -256}, "010 0 [00]", 12},
    {{3, -257}, "010 1 1110 [FF]", 16},
    {{3, -4096}, "010 1 0000 [00]", 16},
    {{4, -2}, "011 01 0 [FE]", 14},
    {{5, -1000}, "011 10 1 1100 [18]", 18},
    {{6, -2}, "011 1100 0 [FE]", 16},
    {{9, -3}, "011 111100 0 [FD]", 18},
    {{12, -3}, "011 11111100 0 [FD]", 20},
    {{14, -2}, "011 11111110 0 [FE]", 20},
    {{15, -300}, "011 11111111 1 1110 [D4]", 24},
    {{16, -1}, "01100 [10] 0 [FF]", 22},
    {{100, -2049}, "01100 [64] 1 0111 [FF]", 26},
    {{255, -4096}, "01100 [FF] 1 0000 [00]", 26},
};

}  // namespace

// Each code follows 300 literals of random data, so that a copy up to 300
// bytes back reads bytes that tell one displacement from another.
TEST(HrumCodes, PriceEmitterAndDecoderAgreeOnEveryForm) {
    // The code under test starts at index 301 and may be 255 long, reaching index 555, so 600
    // bytes cover every row.
    const bytes data = zt::random_bytes(600, 5);
    const std::vector<lzcode> prefix(300, lzcode{1, 0});
    // The first byte has no literal bit in front of it; the loop gives bytes 1 to 300 a 1 each.
    std::string prefix_tokens = byte_token(data[0]);
    for (std::size_t i = 1; i <= prefix.size(); ++i) prefix_tokens += " 1 " + byte_token(data[i]);

    for (const auto &grouping : all_groupings) {
        for (const auto &f : hrum_forms) {
            SCOPED_TRACE(grouping.back() + " length " + std::to_string(f.code.length) + " disp " +
                         std::to_string(f.code.disp));
            // Checks the table against itself first, so that a mistyped row is not taken for a
            // pricing error.
            EXPECT_EQ(token_bits(f.tokens), f.bits);
            // 301 is the number of bytes that come before the code: the bare first byte and 300
            // literals.
            EXPECT_EQ(get_lz_price_hrum(301, &f.code), f.bits);

            std::vector<lzcode> codes = prefix;
            codes.push_back(f.code);
            // Has to precede both emit_chain and write_stream, as the expected stream must be
            // grouped in the same way as the emitted one.
            zt::configure(grouping);
            zt::emission e = zt::emit_chain(emit_hrum, data, codes);
            ASSERT_EQ(e.result, 1u) << e.console;
            // The prefix literals have displacement 0, so the tested code alone decides the
            // reported maximum.
            EXPECT_EQ(e.console, "Maximum displacement actually used is " + std::to_string(-f.code.disp) + ".\n");
            const bytes expected = write_stream(prefix_tokens + " " + f.tokens + " 01100 [00]");
            EXPECT_EQ(zt::to_hex(e.stream), zt::to_hex(expected));

            zt::configure(zt::with(grouping, "-d"));
            bool ok = false;
            std::string said;
            bytes out = zt::depack_in_process(e.stream, ok, &said);
            EXPECT_TRUE(ok) << said;
            // The copy is imposed on random data and need not reproduce what stands there, so the
            // result is compared with zt::restored and not with data itself.
            EXPECT_EQ(zt::to_hex(out), zt::to_hex(zt::restored(data, codes)));
        }
    }
}

TEST(HrumCodes, ChainOfSeveralCodesKeepsTheFarthestDisplacement) {
    const bytes data = zt::pattern(40);
    zt::configure({"-hrm"});
    // The farthest code comes second and nearer ones follow, so a maximum that merely kept the
    // latest displacement would show up as 7 or 0. The codes cover 1 + 3 + 1 + 16 + 2 bytes after
    // the first byte, which puts the last literal at index 24, value D8.
    const std::vector<lzcode> codes = {{1, 0}, {3, -300}, {1, -2}, {16, -5}, {2, -7}, {1, 0}};
    // A literal costs its flag bit and eight bits of data.
    EXPECT_EQ(get_lz_price_hrum(1, &codes[0]), 9u);
    zt::emission e = zt::emit_chain(emit_hrum, data, codes);
    ASSERT_EQ(e.result, 1u) << e.console;
    EXPECT_EQ(e.console, "Maximum displacement actually used is 300.\n");
    const bytes expected = write_stream(
        "[30] 1 [37] 010 1 1110 [D4] 000 110 01100 [10] 0 [FB] 001 [F9] 1 [D8] 01100 [00]");
    EXPECT_EQ(zt::to_hex(e.stream), zt::to_hex(expected));
    EXPECT_EQ(e.stream.back(), 0x00);

    zt::configure({"-d", "-hrm"});
    bool ok = false;
    bytes out = zt::depack_in_process(e.stream, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, zt::restored(data, codes));
}

namespace {
const zt::format_coder hrum_coder{"-hrm", get_lz_price_hrum, "get_lz_price_hrum", emit_hrum, "emit_hrum"};
}  // namespace

TEST(HrumCodes, InvalidShapesAreRefusedByPriceAndEmitter) {
    // Most entries lie one step past a limit: three bits reach back 8, one byte 256 and twelve
    // bits 4096, and 256 does not fit in the length byte. Displacement 0 belongs to a literal,
    // which has length 1, and a negative length has no form.
    const std::vector<lzcode> invalid = {{1, -9}, {2, 0}, {2, -257}, {3, 0}, {3, -4097}, {256, -1}, {-3, -1}};
    zt::expect_invalid_codes_refused(hrum_coder, invalid, zt::pattern(300));
}

TEST(HrumCodes, EmitterRefusesNullAndEarlyStopCode) { zt::expect_null_and_stop_code_refused(hrum_coder); }

// Forms the emitter never writes, made by hand: the decoder takes them as
// they read.
TEST(HrumDecoder, AcceptsByteFormLengthsAndFarCodeFifteen) {
    struct hand_made {
        std::string tokens;
        bytes data;
    };
    std::vector<hand_made> cases;
    // The emitter uses the length byte from 16 up, and a zero there is the end marker, which
    // leaves 1 to 15 as the values only a hand-made stream can hold.
    for (int length = 1; length <= 15; ++length) {
        bytes data{0x41, 0x42};
        // Displacement -1 repeats the byte just written, so a copy of any length from 41 42 adds
        // that many 42s.
        data.insert(data.end(), static_cast<std::size_t>(length), 0x42);
        cases.push_back({"[41] 1 [42] 01100 " + byte_token(static_cast<UBYTE>(length)) + " 0 [FF] 01100 [00]", data});
    }
    // Far form with upper bits 1111: hex FFE is -2, which the emitter would write as 0 [FE]. Three
    // bytes from 2 back give 41 42 41, overlapping the copy's own output.
    cases.push_back({"[41] 1 [42] 010 1 1111 [FE] 01100 [00]", zt::from_hex("41 42 41 42 41")});
    // The same far form behind a length pair: 011 01 is length 4 and hex FFF is -1, hence four
    // more 42s.
    cases.push_back({"[41] 1 [42] 011 01 1 1111 [FF] 01100 [00]", zt::from_hex("41 42 42 42 42 42")});

    for (const auto &grouping : all_groupings) {
        for (const auto &c : cases) {
            SCOPED_TRACE(grouping.back() + ": " + c.tokens);
            zt::configure(zt::with(grouping, "-d"));
            const bytes stream = write_stream(c.tokens);
            bool ok = false;
            std::string said;
            bytes out = zt::depack_in_process(stream, ok, &said);
            EXPECT_TRUE(ok) << said;
            EXPECT_EQ(zt::to_hex(out), zt::to_hex(c.data));
        }
    }
}

TEST(HrumDecoder, IgnoresBytesAfterTheEndMarker) {
    for (const options &opts : {options{"-hrm"}, options{"-hrm", "-zxh"}}) {
        SCOPED_TRACE(opts.back());
        const bytes input = zt::text_bytes(500);
        zt::configure(opts);
        bool ok = false;
        bytes packed = zt::pack_in_process(input, ok);
        ASSERT_TRUE(ok);
        // The added bytes are not zero, so a decoder that read on past the marker would meet set
        // bits and data and not mere padding.
        packed.insert(packed.end(), {0x01, 0xFF, 0x10, 0x80});
        zt::configure(zt::with(opts, "-d"));
        bytes out = zt::depack_in_process(packed, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(out, input);
    }
}

TEST(HrumChecker, RefusesWrongHeaderBytesWithNoOutput) {
    zt::scratch_dir dir;
    zt::write_file(dir.file("in.bin"), zt::text_bytes(200));
    ASSERT_EQ(zt::run_zirp({"-hrm", "-zxh", "in.bin", "good.hrm"}, dir.path()).status, 0);
    const bytes good = zt::read_file(dir.file("good.hrm"));
    // Offsets 0 to 4 hold the input's last five bytes, which can have any value; 5 and 6 are the
    // two fixed 10 bytes that can be checked.
    for (std::size_t at : {5u, 6u}) {
        // 0x11 and 0x90 each differ from 0x10 in a single bit, the lowest and the highest, so a
        // comparison of only part of the byte would let one of them through.
        for (UBYTE wrong : {0x00, 0x11, 0x90}) {
            SCOPED_TRACE("byte " + std::to_string(at) + " = " + std::to_string(wrong));
            bytes bad = good;
            bad[at] = wrong;
            zt::write_file(dir.file("bad.hrm"), bad);
            auto run = zt::run_zirp({"-d", "-hrm", "-zxh", "bad.hrm", "out.bin"}, dir.path());
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(zt::last_line(run.out), "zirp-depack-hrum:{} - Wrong ZX-header!");
            // Since a refusal leaves no file behind, all six runs can share one output name.
            EXPECT_FALSE(zt::file_exists(dir.file("out.bin")));
        }
    }
}

TEST(HrumChecker, RefusesDisplacementsBeyondTheWindow) {
    struct reach {
        const char *far_code;
        LONG back;
    };
    // The twelve bits are the displacement plus 4096: hex 800 is -2048, exactly the window given
    // below, hex 7FF is -2049, the first one beyond it, and 000 is -4096, the farthest the form
    // can express.
    const reach cases[] = {{"1 1000 [00]", 2048}, {"1 0111 [FF]", 2049}, {"1 0000 [00]", 4096}};
    zt::scratch_dir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.back);
        zt::configure({"-hrm"});
        bytes stream = write_stream(std::string("[41] 010 ") + c.far_code + " 01100 [00]");
        stream.resize(16, 0xAA);  // trailing bytes, ignored, make up the least file size
        zt::write_file(dir.file("in.hrm"), stream);
        // Each case has its own output name; otherwise the file from the accepted case would still
        // be there when a refused case checks that none exists.
        const std::string out = "out" + std::to_string(c.back) + ".bin";
        auto run = zt::run_zirp({"-d", "-hrm", "-maxwin2048", "in.hrm", out}, dir.path());
        if (c.back <= 2048) {
            EXPECT_EQ(run.status, 0) << run.out;
            // The copy starts 2048 back with only one byte written, so it reads from before the
            // start of the output, which counts as zeros.
            EXPECT_EQ(zt::to_hex(zt::read_file(dir.file(out))), "41 00 00 00");
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(zt::last_line(run.out), "zirp-depack-hrum:{} - Wrong lookback displacement of " +
                                              std::to_string(c.back) + ", greater than maxwin");
            EXPECT_FALSE(zt::file_exists(dir.file(out)));
        }
    }
}

namespace {

// The in-process console text is compared whole, hence the closing newline, which the expectations
// that use zt::last_line do not have.
const std::string no_bits = "zirp-depack-hrum:{} - Can't get bits from input stream!\n";
const std::string no_byte = "zirp-depack-hrum:{} - Can't get byte from input stream!\n";

void expect_refused(const options &opts, const bytes &stream, const std::string &message) {
    zt::configure(zt::with(opts, "-d"));
    // Starts as true so that the check below passes only if the depacker itself reports failure.
    // Callers give the packing options; -d is added here.
    bool ok = true;
    std::string said;
    bytes out = zt::depack_in_process(stream, ok, &said);
    EXPECT_FALSE(ok);
    EXPECT_EQ(said, message);
    EXPECT_TRUE(out.empty());
}

// drop must not exceed the stream's size.
bytes cut(const bytes &stream, std::size_t drop) { return bytes(stream.begin(), stream.end() - static_cast<long>(drop)); }

}  // namespace

TEST(HrumChecker, RefusesShortenedStreams) {
    // E3 BF | 41 42 FE | 00 00 | 00: first group, its bytes, the group with the
    // end marker's last two bits, the end marker's byte.
    const bytes worked = zt::from_hex("E3 BF 41 42 FE 00 00 00");
    // Dropping 1 removes the end marker's byte. Dropping 2 leaves half of the second group and 3
    // none of it, and both count as missing bits. Dropping 4 takes the copy's FE, 6 leaves the
    // first group with no byte behind it, and 7 leaves half a group.
    const struct {
        std::size_t drop;
        const std::string &message;
    } cuts[] = {{1, no_byte}, {2, no_bits}, {3, no_bits}, {4, no_byte}, {6, no_byte}, {7, no_bits}};
    for (const auto &c : cuts) {
        SCOPED_TRACE(c.drop);
        expect_refused({"-hrm"}, cut(worked, c.drop), c.message);
    }

    const bytes header = zt::from_hex("01 02 03 04 05 10 10 E3 BF 41 42 FE 00 00 00");
    expect_refused({"-hrm", "-zxh"}, cut(header, 1), no_byte);
    // Five bytes remain, so the stream ends where the first 10 of the header should be: the header
    // is read as bytes and fails with the byte message.
    expect_refused({"-hrm", "-zxh"}, cut(header, 10), no_byte);
}

// Literal bits only: 28 or 20 distinct bytes and the end marker fill the last
// group exactly (27 + 5 = 32 bits, 19 + 5 = 24 bits), so the end marker's byte
// is preceded by an all-zero group that a reader loads after the last bit.
TEST(HrumGroupBoundary, StreamEndingOnAGroupBoundaryPacksAndDepacks) {
    const bytes words_in = distinct_bytes(28);
    // The first 16 literal bits belong to bytes 1 to 16, but only bytes 0 to 15 stand before the
    // next group: the bit for byte 16 fills the group, and the new one is placed ahead of that
    // byte.
    bytes words_out = {0xFF, 0xFF};
    words_out.insert(words_out.end(), words_in.begin(), words_in.begin() + 16);
    // Eleven literal bits and 01100 make FFEC, stored low byte first.
    words_out.insert(words_out.end(), {0xEC, 0xFF});
    words_out.insert(words_out.end(), words_in.begin() + 16, words_in.end());
    words_out.insert(words_out.end(), {0x00, 0x00, 0x00});

    const bytes bytes_in = distinct_bytes(20);
    bytes bytes_out = {0xFF};
    bytes_out.insert(bytes_out.end(), bytes_in.begin(), bytes_in.begin() + 8);
    bytes_out.push_back(0xFF);
    bytes_out.insert(bytes_out.end(), bytes_in.begin() + 8, bytes_in.begin() + 16);
    // With groups of eight bits the last one holds three literal bits and the marker: 111 01100 is
    // EC.
    bytes_out.push_back(0xEC);
    bytes_out.insert(bytes_out.end(), bytes_in.begin() + 16, bytes_in.end());
    bytes_out.insert(bytes_out.end(), {0x00, 0x00});

    const struct {
        options opts;
        bytes input, packed;
    } cases[] = {{{"-hrm"}, words_in, words_out}, {{"-hrm", "-8"}, bytes_in, bytes_out}};
    zt::scratch_dir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.opts.back());
        zt::write_file(dir.file("in.bin"), c.input);
        options pack_args = c.opts;
        pack_args.insert(pack_args.end(), {"in.bin", "out.hrm"});
        auto packed = zt::run_zirp(pack_args, dir.path());
        EXPECT_EQ(packed.status, 0) << packed.out;
        // No byte repeats, so the packer makes no copy and the maximum stays at 0.
        EXPECT_EQ(zt::last_line(packed.out), "Maximum displacement actually used is 0.");
        const bytes stream = zt::read_file(dir.file("out.hrm"));
        EXPECT_EQ(zt::to_hex(stream), zt::to_hex(c.packed));

        options depack_args = zt::with(c.opts, "-d");
        depack_args.insert(depack_args.end(), {"out.hrm", "back.bin"});
        auto unpacked = zt::run_zirp(depack_args, dir.path());
        EXPECT_EQ(unpacked.status, 0) << unpacked.out;
        EXPECT_EQ(zt::read_file(dir.file("back.bin")), c.input);

        // The writer's extra group is what makes it readable: without the end
        // marker's byte, or without that group too, the byte is missing.
        expect_refused(c.opts, cut(stream, 1), no_byte);
        // Removes the end marker's byte and the zero group before it: 2 + 1 bytes for -hrm alone,
        // 1 + 1 with -8. The message is still the one for a byte, as all five bits of the marker
        // are present.
        expect_refused(c.opts, cut(stream, c.opts.size() == 1 ? 3 : 2), no_byte);
    }
}

TEST(HrumRoundTrip, CommandLineOverGroupingsHeaderAndWindows) {
    const std::vector<options> configs = zt::round_trip_option_sets("-hrm");
    const std::vector<bytes> inputs = zt::round_trip_inputs();
    zt::scratch_dir dir;
    for (const auto &opts : configs) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(zt::joined(opts) + " input " + std::to_string(i));
            const bytes stream = zt::cli_round_trip(dir, opts, inputs[i]);
            // Stops the test before back() is called on an empty stream.
            ASSERT_FALSE(stream.empty());
            EXPECT_EQ(stream.back(), 0x00);
        }
    }
}

namespace {

// Packs and depacks in process with the given options; returns the reported
// maximum displacement, or -1 when something failed.
long round_trip(const options &opts, const bytes &input) {
    zt::configure(opts);
    bool ok = false;
    std::string said;
    const bytes packed = zt::pack_in_process(input, ok, &said);
    EXPECT_TRUE(ok) << said;
    // Leaves before packed.back(), which must not be called on an empty result.
    if (!ok) return -1;
    EXPECT_EQ(packed.back(), 0x00);
    zt::configure(zt::with(opts, "-d"));
    std::string depack_said;
    const bytes out = zt::depack_in_process(packed, ok, &depack_said);
    EXPECT_TRUE(ok) << depack_said;
    // Compares inside EXPECT_TRUE so that a failure prints two sizes and not up to 64K of bytes.
    EXPECT_TRUE(out == input) << "restored " << out.size() << " of " << input.size() << " bytes differ";
    if (!ok || out != input) return -1;
    long used = -1;
    // Reads the packer's text, not the depacker's. If the line does not match, used stays -1 and
    // the caller's lower bound fails.
    std::sscanf(zt::last_line(said).c_str(), "Maximum displacement actually used is %ld.", &used);
    return used;
}

}  // namespace

TEST(HrumRoundTrip, InProcessOverTheInputTable) {
    bytes text_64k = zt::text_bytes(65536);
    const std::vector<bytes> inputs = {zt::random_bytes(4000, 7),   zt::text_bytes(20000),
                                       bytes(20000, 0x00),          zt::two_symbol_bytes(6000, 8),
                                       zt::random_bytes(16, 9),     text_64k,
                                       zt::random_bytes(65536, 10)};
    const std::vector<options> configs = {{"-hrm"}, {"-hrm", "-8"}, {"-hrm", "-bend"}, {"-hrm", "-zxh"}};
    for (const auto &opts : configs) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(zt::joined(opts) + " input " + std::to_string(i));
            long used = round_trip(opts, inputs[i]);
            // 0 is a valid result for input without any copy; the bound is there to catch the -1
            // of a failed round trip.
            EXPECT_GE(used, 0);
            EXPECT_LE(used, 4096);
        }
    }
}

TEST(HrumRoundTrip, EveryWindowKeepsItsDisplacements) {
    bytes input = zt::text_bytes(12000);
    // The two random blocks start at 0 and 15000 of 18000 bytes, so a packer that ignored the
    // window would be tempted by a 3000-byte match far beyond 4096.
    const bytes far = zt::random_bytes(3000, 11);
    input.insert(input.begin(), far.begin(), far.end());
    input.insert(input.end(), far.begin(), far.end());  // repeats 12000 bytes later: out of every window
    for (long window : {256, 512, 1024, 2048, 4096}) {
        SCOPED_TRACE(window);
        long used = round_trip({"-hrm", "-maxwin" + std::to_string(window)}, input);
        // Each window must be more than half used. The accepted ranges, such as 257 to 512 and 513
        // to 1024, do not overlap, so a -maxwin that had no effect could satisfy at most one of
        // them.
        EXPECT_GT(used, window / 2);
        EXPECT_LE(used, window);
    }
}
