// MegaLZ: the code table as priced and as written, the checking pass's
// refusals, and depacking through the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support.h"
#include "zirp-depack.h"
#include "zirp-emit.h"
#include "zirp-globals.h"
#include "zirp-lz.h"

using zt::bytes;

namespace {

// The prefix 011 of a long match, then eight zeros and a one. A long match puts at most six zeros
// there, so this count cannot be read as a length.
const std::string END_MARKER = "011000000001";

// Lays out bit strings and queued bytes as lazily written groups do, without
// the program's writer: a group takes its place in the stream when its first
// bit arrives, and bytes queued after that follow it.
class lazy_stream {
public:
    // Width is the group size in bits. The code handles 8, and any other width stores two bytes,
    // so 16 is the one other value that fits.
    explicit lazy_stream(unsigned width = 8, bool bigend = false) : width_(width), bigend_(bigend) {}

    // A queued byte goes straight to the end of the stream. A group opened earlier keeps its place
    // before the byte and goes on filling through slot_.
    lazy_stream &byte(std::uint8_t b) {
        out_.push_back(b);
        return *this;
    }

    // Spaces only separate fields for the reader. Bits fill a group from its top bit down, so 1
    // then 011 0011 in an 8-bit group gives B3.
    lazy_stream &bits(const std::string &text) {
        for (char c : text) {
            if (c == ' ') continue;
            // The test comes before the bit is stored, so a group that has just become full does
            // not reserve the next one. Reserving early would put the new group ahead of bytes
            // that should precede it.
            if (fill_ == width_) {
                slot_ = out_.size();
                out_.resize(out_.size() + width_ / 8);
                fill_ = 0;
                value_ = 0;
            }
            value_ |= static_cast<unsigned>(c == '1') << (width_ - 1 - fill_);
            ++fill_;
            if (width_ == 8) {
                // The slot is rewritten after each bit, so a partly filled group is already in the
                // stream with zeros in its unused low bits and done() needs no flush.
                out_[slot_] = static_cast<std::uint8_t>(value_);
            } else {
                // Low byte first unless bigend_ is set: the group B30C is stored as 0C B3, or as
                // B3 0C with it.
                out_[slot_] = static_cast<std::uint8_t>(bigend_ ? value_ >> 8 : value_);
                out_[slot_ + 1] = static_cast<std::uint8_t>(bigend_ ? value_ : value_ >> 8);
            }
        }
        return *this;
    }

    bytes done() const { return out_; }

private:
    // Must stay declared before fill_, whose initializer reads it. Members are initialized in
    // declaration order, not in the order of the constructor's list.
    unsigned width_;
    bool bigend_;
    bytes out_;
    // Index rather than pointer, because out_ may reallocate while a group is still open.
    std::size_t slot_ = 0;
    unsigned fill_ = width_;   // no group started yet
    unsigned value_ = 0;
};

// Counts the characters that stand for bits, so "010 1 1111" gives 8.
std::size_t bit_count(const std::string &text) {
    std::size_t n = 0;
    for (char c : text) n += c != ' ';
    return n;
}

// Only lengthens: a stream of at least size bytes comes back unchanged. The added bytes lie after
// the end marker, where the depacker is expected to ignore them.
bytes padded(bytes stream, std::size_t size = 16, std::uint8_t fill = 0xFF) {
    if (stream.size() < size) stream.resize(size, fill);
    return stream;
}

const bytes WORKED_DATA = zt::from_hex("41 42 41 42 41 42 41 42 41 42 41 42 41 42 41 42");

// WORKED_DATA coded as its first byte, a literal and the match {14, -2}.
struct worked_form {
    std::vector<std::string> options;
    const char *stream;
};
// The same bits in three groupings. Length 14 is 011 001 100, since three extra bits count up from
// 10 and 10 + 4 = 14. A 0 then selects the one-byte displacement, and FE means 254 - 256 = -2.
const worked_form WORKED_FORMS[] = {
    {{}, "41 B3 42 0C FE 02"},
    {{"-16"}, "41 0C B3 42 FE 00 02"},
    {{"-16", "-bend"}, "41 B3 0C 42 FE 02 00"},
};

// A result of 1 means the whole chain was written and 0 means it was refused. The console text is
// kept apart so that tests can compare it exactly.
struct emitted {
    ULONG result = 0;
    bytes stream;
    std::string console;
};

// Runs the emitter over a chain of codes from position 1 on.
emitted emit_chain(const bytes &data, const std::vector<lzcode> &chain) {
    // Slot i describes the code starting at data position i. Slots without a code keep length 0,
    // which the emitter treats as a stop code, so a chain that is too short is reported. Slot 0
    // stays empty because the first byte is stored without a code.
    std::vector<optchain> optch(data.size() + 1, optchain{{0, 0}, 0, 0});
    std::size_t position = 1;
    for (const auto &code : chain) {
        optch.at(position).code = code;
        // A length below 1 still advances by one. The position is checked by at() only when a
        // further code follows, so an overlong last code such as {256, -1} can be passed in.
        position += static_cast<std::size_t>(code.length > 0 ? code.length : 1);
    }
    // Input and output are state shared with the emitter, so both are set up before the call and
    // the output is collected after it. Options are left to the caller, who must run configure
    // first.
    zt::set_input(data);
    zt::start_output();
    emitted e;
    testing::internal::CaptureStdout();
    e.result = emit_megalz(optch.data(), static_cast<ULONG>(data.size()));
    e.console = testing::internal::GetCapturedStdout();
    e.stream = zt::finish_output();
    return e;
}

std::string max_disp_line(LONG disp) {
    return "Maximum displacement actually used is " + std::to_string(disp) + ".\n";
}

// What a chain restores, with zeros ahead of the first byte.
bytes restored(std::uint8_t first, const std::vector<lzcode> &chain, const bytes &literals) {
    bytes out{first};
    for (const auto &code : chain) {
        if (code.disp == 0) {
            out.push_back(literals.at(out.size()));
            continue;
        }
        for (LONG i = 0; i < code.length; ++i) {
            // The source is worked out again for each byte, so a match may overlap its own output:
            // {14, -2} after 41 42 repeats that pair seven times. Positions before the start read
            // as zero, as the depacker is expected to supply them.
            LONG from = static_cast<LONG>(out.size()) + code.disp;
            out.push_back(from >= 0 ? out[static_cast<std::size_t>(from)] : 0);
        }
    }
    return out;
}

struct depacked {
    bool ok = false;
    bytes out;
    std::string console;
};

// Uses whatever options were configured last, so the group width and window must match the stream
// before the call.
depacked depack_stream(const bytes &stream) {
    depacked d;
    d.out = zt::depack_in_process(stream, d.ok, &d.console);
    return d;
}

}  // namespace

TEST(MegaLZ, WorkedExampleDepacksThroughTheCommandLine) {
    for (const auto &f : WORKED_FORMS) {
        SCOPED_TRACE(f.stream);
        zt::scratch_dir dir;
        zt::write_file(dir.file("in.mlz"), padded(zt::from_hex(f.stream)));
        std::vector<std::string> args{"-d"};
        args.insert(args.end(), f.options.begin(), f.options.end());
        args.insert(args.end(), {"in.mlz", "out.bin"});
        zt::run_result r = zt::run_zirp(args, dir.path());
        EXPECT_EQ(r.status, 0) << r.out;
        // The depacker's error messages begin with this name, so its absence shows that no error
        // was printed even if other text was.
        EXPECT_EQ(r.out.find("zirp-depack"), std::string::npos) << r.out;
        EXPECT_EQ(zt::to_hex(zt::read_file(dir.file("out.bin"))), zt::to_hex(WORKED_DATA));
    }
}

TEST(MegaLZ, CheckerRefusalLeavesNoFileAndFails) {
    zt::scratch_dir dir;
    // Seven zero bits and a one after 011 in place of the worked example's match.
    bytes stream = lazy_stream().byte(0x41).bits("1").byte(0x42).bits("011 0000000 1 000 0").byte(0xFE).bits(END_MARKER).done();
    zt::write_file(dir.file("in.mlz"), padded(stream));
    zt::run_result r = zt::run_zirp({"-d", "in.mlz", "out.bin"}, dir.path());
    EXPECT_EQ(r.status, 1);
    // Only the tail of the output is compared, because the program may print other lines first.
    // The size assertion keeps the subtraction below from wrapping around.
    const std::string message = "zirp-depack-megalz:{} - Wrong LZ code\n";
    ASSERT_GE(r.out.size(), message.size());
    EXPECT_EQ(r.out.substr(r.out.size() - message.size()), message) << r.out;
    EXPECT_FALSE(zt::file_exists(dir.file("out.bin")));
}

TEST(MegaLZ, EmitsTheWorkedExample) {
    for (const auto &f : WORKED_FORMS) {
        SCOPED_TRACE(f.stream);
        zt::configure(f.options);
        // The literal at position 1 and the match at position 2 cover 1 + 1 + 14 = 16 bytes,
        // exactly the data, so no stop code is met.
        emitted e = emit_chain(WORKED_DATA, {{1, 0}, {14, -2}});
        EXPECT_EQ(e.result, 1u);
        EXPECT_EQ(zt::to_hex(e.stream), f.stream);
        EXPECT_EQ(e.console, max_disp_line(2));
    }
}

TEST(MegaLZ, AllLiteralStream) {
    zt::configure({});
    bytes data = zt::text_bytes(40);
    lazy_stream expected;
    expected.byte(data[0]);
    // Eight flag bits share one group, so the expected stream has a flag byte of FF ahead of each
    // full run of eight literals.
    for (std::size_t i = 1; i < data.size(); ++i) expected.bits("1").byte(data[i]);
    expected.bits(END_MARKER);

    emitted e = emit_chain(data, std::vector<lzcode>(data.size() - 1, lzcode{1, 0}));
    EXPECT_EQ(e.result, 1u);
    EXPECT_EQ(zt::to_hex(e.stream), zt::to_hex(expected.done()));
    EXPECT_EQ(e.console, max_disp_line(0));

    depacked d = depack_stream(e.stream);
    EXPECT_TRUE(d.ok) << d.console;
    EXPECT_EQ(d.out, data);
}

TEST(MegaLZ, CodesAreWrittenBitForBit) {
    struct coded {
        lzcode code;
        const char *bits;
        int byte;   // -1: none
    };
    // Length 1 stores displacement + 8 in three bits, so -3 gives 101. Far displacements start
    // after the near 256: -1000 becomes 4096 + 256 - 1000 = 3352, or D18, written as 1101 and the
    // byte 18. In long lengths k zeros and a one announce k + 1 bits counted from 2^(k+1) + 2, so
    // 9 is 01 11, or 6 + 3.
    const coded cases[] = {
        {{1, 0}, "1", 0x5C},
        {{1, -1}, "000 111", -1},
        {{1, -8}, "000 000", -1},
        {{1, -3}, "000 101", -1},
        {{2, -1}, "001", 0xFF},
        {{2, -256}, "001", 0x00},
        {{3, -1}, "010 0", 0xFF},
        {{3, -256}, "010 0", 0x00},
        {{3, -257}, "010 1 1111", 0xFF},
        {{3, -4352}, "010 1 0000", 0x00},
        {{3, -1000}, "010 1 1101", 0x18},
        {{4, -1}, "011 1 0 0", 0xFF},
        {{5, -1}, "011 1 1 0", 0xFF},
        {{9, -1}, "011 01 11 0", 0xFF},
        {{10, -1}, "011 001 000 0", 0xFF},
        {{129, -1}, "011 000001 111111 0", 0xFF},
        {{130, -1}, "011 0000001 0000000 0", 0xFF},
        {{255, -1}, "011 0000001 1111101 0", 0xFF},
        {{255, -4352}, "011 0000001 1111101 1 0000", 0x00},
        {{17, -257}, "011 001 111 1 1111", 0xFF},
    };
    zt::configure({});
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.code.length << " disp " << c.code.disp);
        // The data is exactly as long as the chain. Many displacements reach before its start,
        // which the emitter is expected to write without complaint.
        bytes data(1 + static_cast<std::size_t>(c.code.length), 0x41);
        if (c.code.disp == 0) data[1] = static_cast<std::uint8_t>(c.byte);

        lazy_stream expected;
        expected.byte(0x41).bits(c.bits);
        if (c.byte >= 0) expected.byte(static_cast<std::uint8_t>(c.byte));
        expected.bits(END_MARKER);

        emitted e = emit_chain(data, {c.code});
        EXPECT_EQ(e.result, 1u);
        EXPECT_EQ(zt::to_hex(e.stream), zt::to_hex(expected.done()));
        EXPECT_EQ(e.console, max_disp_line(-c.code.disp));
        // The price covers the code alone, in bits: {17, -257} costs 14 bits and one byte, 22 in
        // all. The first byte and end marker are not part of it.
        EXPECT_EQ(get_lz_price_megalz(1, &c.code), bit_count(c.bits) + (c.byte >= 0 ? 8 : 0));
    }
}

// Eight copies of a code take 8 x price bits, a whole number of bytes; with the
// first byte and the 12 bits of the end marker (two bytes with their padding)
// the stream is 3 bytes longer than the code's price.
TEST(MegaLZ, PriceIsWhatTheEmitterWritesForEveryCode) {
    std::vector<lzcode> codes{{1, 0}};
    // The lists take both ends of each displacement form and all lengths up to 255, so every step
    // in the length code's size is crossed, such as 129 to 130.
    for (LONG d = -8; d <= -1; ++d) codes.push_back({1, d});
    for (LONG d : {-1, -2, -128, -255, -256}) codes.push_back({2, d});
    for (LONG length = 3; length <= 255; ++length)
        for (LONG d : {-1, -256, -257, -4352}) codes.push_back({length, d});

    // The fixed 3-byte difference holds for 8-bit groups. With 16-bit groups the padding would
    // depend on the price.
    zt::configure({});
    // Nine bytes are enough: eight literals fill positions 1 to 8, and chains of matches never
    // look here.
    bytes literals = zt::random_bytes(9, 11);
    for (const auto &code : codes) {
        SCOPED_TRACE(testing::Message() << "length " << code.length << " disp " << code.disp);
        std::vector<lzcode> chain(8, code);
        bytes data = restored(0x41, chain, literals);
        emitted e = emit_chain(data, chain);
        ASSERT_EQ(e.result, 1u) << e.console;
        ULONG price = get_lz_price_megalz(1, &code);
        EXPECT_EQ(price, e.stream.size() - 3);

        depacked d = depack_stream(e.stream);
        ASSERT_TRUE(d.ok) << d.console;
        ASSERT_EQ(d.out, data);
    }
}

TEST(MegaLZ, EveryGroupingRoundTrips) {
    // Mixes codes with and without a byte of their own, so bytes get queued while groups are at
    // different fill levels. Some matches, such as {5, -4352}, start before the data and bring in
    // zeros.
    const std::vector<lzcode> chain = {{1, 0},   {1, -1},  {1, 0},   {2, -2},   {3, -3},   {1, -8},
                                       {1, 0},   {40, -7}, {1, 0},   {3, -300}, {255, -60}, {5, -4352},
                                       {1, 0},   {2, -256}, {130, -257}, {1, 0}};
    bytes data = restored(0x7E, chain, zt::random_bytes(1200, 12));
    for (const auto &options : std::vector<std::vector<std::string>>{{}, {"-16"}, {"-16", "-bend"}}) {
        SCOPED_TRACE(testing::Message() << options.size() << " options");
        zt::configure(options);
        emitted e = emit_chain(data, chain);
        ASSERT_EQ(e.result, 1u);
        // The largest displacement in the chain comes from {5, -4352}, and regrouping the bits
        // must not change it.
        EXPECT_EQ(e.console, max_disp_line(4352));
        depacked d = depack_stream(e.stream);
        EXPECT_TRUE(d.ok) << d.console;
        EXPECT_EQ(d.out, data);
    }
}

TEST(MegaLZ, PriceRefusesInvalidCodes) {
    // Each length has its own reach: 8 for length 1, 256 for length 2 and 4352 from 3 to 255.
    // Displacement 0 marks a literal and is valid with length 1 only, so {2, 0} and {4, 0} are
    // refused.
    const lzcode invalid[] = {{1, 1},    {1, -9},    {1, -256}, {2, 0},    {2, 1},  {2, -257},
                              {3, 0},    {3, 5},     {3, -4353}, {255, -4353}, {256, -1}, {0, 0},
                              {0, -1},   {-1, -1},   {-3, -1},  {4, 0}};
    for (const auto &code : invalid) {
        SCOPED_TRACE(testing::Message() << "length " << code.length << " disp " << code.disp);
        // Starts nonzero so that the zero checked below must come from the call.
        ULONG price = 1;
        testing::internal::CaptureStdout();
        price = get_lz_price_megalz(7, &code);
        std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(price, 0u);
        EXPECT_EQ(said, "zirp-lz:get_lz_price_megalz(): Found invalid code length=" + std::to_string(code.length) +
                            ", displacement=" + std::to_string(code.disp) + "\n");
    }
}

TEST(MegaLZ, EmitterRefusesBrokenChains) {
    zt::configure({});
    bytes data(20, 0x41);
    zt::set_input(data);
    zt::start_output();
    testing::internal::CaptureStdout();
    // Called directly, since emit_chain always passes a valid array. The output started above is
    // closed before emit_chain starts its own.
    EXPECT_EQ(emit_megalz(nullptr, 20), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "zirp-emit:emit_megalz() - NULL passed!\n");
    zt::finish_output();

    // Two literals cover positions 1 and 2 of 20 bytes, so the emitter meets the empty slot at
    // position 3.
    emitted e = emit_chain(data, {{1, 0}, {1, 0}});
    EXPECT_EQ(e.result, 0u);
    EXPECT_EQ(e.console, "zirp-emit:emit_megalz() - encountered stop-code in optimal chain before emitting all data!\n");

    const lzcode invalid[] = {{2, -257}, {1, -9}, {256, -1}, {3, -4353}, {5, 2}};
    for (const auto &code : invalid) {
        SCOPED_TRACE(testing::Message() << "length " << code.length << " disp " << code.disp);
        // The valid literal in front makes the emitter fail partway through, after it has begun
        // writing. The console must then hold the error alone, without the displacement line.
        e = emit_chain(data, {{1, 0}, code});
        EXPECT_EQ(e.result, 0u);
        EXPECT_EQ(e.console, "zirp-emit:emit_megalz() - invalid code: length=" + std::to_string(code.length) +
                                 ", displacement=" + std::to_string(code.disp) + "\n");
    }
}

namespace {

const char *const BYTE_MISSING = "zirp-depack-megalz:{} - Can't get byte from input stream!\n";
const char *const BITS_MISSING = "zirp-depack-megalz:{} - Can't get bits from input stream!\n";
const char *const WRONG_CODE = "zirp-depack-megalz:{} - Wrong LZ code\n";

std::string too_far(int reach) {
    return "zirp-depack-megalz:{} - Wrong lookback displacement of " + std::to_string(reach) +
           ", greater than maxwin\n";
}

// The first byte, a literal, the given code and the end marker.
bytes with_code(const std::string &bits, int byte = -1) {
    lazy_stream s;
    s.byte(0x41).bits("1").byte(0x42).bits(bits);
    if (byte >= 0) s.byte(static_cast<std::uint8_t>(byte));
    return padded(s.bits(END_MARKER).done(), 16, 0x00);
}

}  // namespace

TEST(MegaLZ, CheckerRefusesBadStreams) {
    struct refusal {
        const char *what;
        std::vector<std::string> options;
        bytes stream;
        std::string message;
    };
    // Seven length bits count from 130 and could express 257, but 255 is the limit: 1111110 is 130
    // + 126 = 256 and must be refused. The window cases go just past the limit: 0000 with FF is
    // 255 - 4352 = -4097.
    const refusal refusals[] = {
        {"seven zeros and a one", {}, with_code("011 0000000 1 0", 0xFF), WRONG_CODE},
        {"nine zeros and a one", {}, with_code("011 000000000 1 0", 0xFF), WRONG_CODE},
        {"sixteen zeros and a one", {}, with_code("011 0000000000000000 1 0", 0xFF), WRONG_CODE},
        // 011 and thirteen zeros: the input ends before the one bit that ends the count.
        {"zeros up to the end of the input", {}, zt::from_hex("41 60 00"), BITS_MISSING},
        {"length 256", {}, with_code("011 0000001 1111110 0", 0xFF), WRONG_CODE},
        {"length 257", {}, with_code("011 0000001 1111111 0", 0xFF), WRONG_CODE},
        {"4352 back with window 4096", {"-maxwin4096"}, with_code("010 1 0000", 0x00), too_far(4352)},
        {"4097 back with window 4096", {"-maxwin4096"}, with_code("010 1 0000", 0xFF), too_far(4097)},
        {"long match 4097 back", {"-maxwin4096"}, with_code("011 01 00 1 0000", 0xFF), too_far(4097)},
        {"257 back with window 256", {"-maxwin256"}, with_code("010 1 1111", 0xFF), too_far(257)},
        {"16-bit, length 256", {"-16"},
         padded(lazy_stream(16).byte(0x41).bits("011 0000001 1111110 0").byte(0xFF).bits(END_MARKER).done(), 16, 0),
         WRONG_CODE},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.what);
        zt::configure(r.options);
        depacked d = depack_stream(r.stream);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.console, r.message);
        // The checker runs over the whole stream before depacking, so even the valid 41 42 at the
        // front must not appear in the output.
        EXPECT_EQ(zt::to_hex(d.out), "") << "no data before the checker's verdict";
    }
}

TEST(MegaLZ, CheckerAcceptsTheWindowEdge) {
    struct edge {
        std::vector<std::string> options;
        bytes stream;
        bytes data;
    };
    // A displacement equal to the window is allowed: 0001 with 00 is 256 - 4352 = -4096. These
    // matches start before the first byte and yield zeros. The last case has no window option, so
    // it also needs configure to drop the 256 set before it.
    const edge edges[] = {
        {{"-maxwin4096"}, with_code("010 1 0001", 0x00), zt::from_hex("41 42 00 00 00")},
        {{"-maxwin256"}, with_code("010 0", 0x00), zt::from_hex("41 42 00 00 00")},
        {{"-maxwin256"}, with_code("001", 0x00), zt::from_hex("41 42 00 00")},
        {{}, with_code("010 1 0000", 0x00), zt::from_hex("41 42 00 00 00")},
    };
    for (const auto &e : edges) {
        SCOPED_TRACE(zt::to_hex(e.stream));
        zt::configure(e.options);
        depacked d = depack_stream(e.stream);
        EXPECT_TRUE(d.ok) << d.console;
        EXPECT_EQ(d.console, "");
        EXPECT_EQ(zt::to_hex(d.out), zt::to_hex(e.data));
    }
}

TEST(MegaLZ, CheckerRefusesTruncatedStreams) {
    // 41 | B3: 1 011 0011 | 42 | 0C: 00 0 01100 | FE | 02: 0000001 0
    const bytes stream = zt::from_hex("41 B3 42 0C FE 02");
    // Indexed by the number of bytes kept, so entry n names what is missing once n bytes have been
    // read. The entries must follow the stream's order of groups and bytes.
    const char *const expected[] = {
        BYTE_MISSING,   // the first byte
        BITS_MISSING,   // the first group
        BYTE_MISSING,   // the literal 42
        BITS_MISSING,   // the rest of the length code
        BYTE_MISSING,   // the displacement byte
        BITS_MISSING,   // the rest of the end marker
    };
    zt::configure({});
    for (std::size_t length = 0; length < stream.size(); ++length) {
        SCOPED_TRACE(length);
        depacked d = depack_stream(bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.console, expected[length]);
        EXPECT_EQ(zt::to_hex(d.out), "");
    }

    zt::configure({"-16"});
    const bytes words = zt::from_hex("41 0C B3 42 FE 00 02");
    // Starts at 1 because an empty input lacks a byte, which the condition below does not cover.
    for (std::size_t length = 1; length < words.size(); ++length) {
        SCOPED_TRACE(testing::Message() << "16-bit, " << length);
        depacked d = depack_stream(bytes(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(length)));
        EXPECT_FALSE(d.ok);
        // With 3 bytes kept the literal is missing, and with 4 the displacement. Lengths 2 and 6
        // cut a group in half, which counts as missing bits just like a wholly absent group.
        EXPECT_EQ(d.console, length == 3 || length == 4 ? BYTE_MISSING : BITS_MISSING);
        EXPECT_EQ(zt::to_hex(d.out), "");
    }
}

TEST(MegaLZ, BytesAfterTheEndMarkerAreIgnored) {
    zt::configure({});
    // The empty tail ends the input right after the marker, so reading further would fail. The
    // tail starting with 60 begins like another long match, 011 and zeros, and must not be
    // decoded.
    for (const char *tail : {"", "00", "FF FF FF FF", "60 00 00 00 00 00"}) {
        SCOPED_TRACE(tail);
        bytes stream = zt::from_hex("41 B3 42 0C FE 02");
        bytes more = zt::from_hex(tail);
        stream.insert(stream.end(), more.begin(), more.end());
        depacked d = depack_stream(stream);
        EXPECT_TRUE(d.ok) << d.console;
        EXPECT_EQ(d.out, WORKED_DATA);
    }
}
