// Stream writer and reader (bit groups interleaved with queued bytes), the
// depack window and the depacking driver.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"
#include "zirp-depack.h"
#include "zirp-emit.h"
#include "zirp-globals.h"

using zt::bytes;

namespace {

// Cannot collide with data: a byte read gives at most 0xFF and a bit read at most 31 bits, so
// 0x7FFFFFFF is the largest value a successful call returns.
constexpr ULONG FAIL = 0xFFFFFFFFu;

// One way of packing bits into groups. Writer and reader must run under the same setting, because
// nothing in a stream tells them which one was used.
struct grouping {
    const char *name;
    // 0 selects 8-bit groups, 1 selects 16-bit groups.
    ULONG wordbit;
    // Byte order of a 16-bit group: 1 puts the high byte first. An 8-bit group has no order, so
    // both byte settings leave this at 0.
    ULONG bigend;
    // 1 is eager: the next group is started or loaded together with the last bit of the current
    // one. 0 is lazy: that waits until a further bit is needed. The choice moves queued bytes
    // relative to the groups.
    ULONG fullbits;
};

constexpr grouping byte_lazy{"8-bit lazy", 0, 0, 0};
constexpr grouping byte_eager{"8-bit eager", 0, 0, 1};
constexpr grouping word_lazy_le{"16-bit lazy little-endian", 1, 0, 0};
constexpr grouping word_lazy_be{"16-bit lazy big-endian", 1, 1, 0};
constexpr grouping word_eager_le{"16-bit eager little-endian", 1, 0, 1};
constexpr grouping word_eager_be{"16-bit eager big-endian", 1, 1, 1};

// Writer and reader take the setting from the shared wrk, so this has to run before a stream is
// written or its first group is loaded.
void use(const grouping &g) {
    wrk.wordbit = g.wordbit;
    wrk.bigend = g.bigend;
    wrk.fullbits = g.fullbits;
}

// The block, the queue and the bit group are separate states that outlive a test, so each gets its
// own reset call. Pending data is discarded, not written. A failed ASSERT here leaves only this
// helper, not the calling test.
void reset_writer() {
    ASSERT_EQ(emit_file(nullptr, -1), 1u);
    ASSERT_EQ(emit_byte(0, 0), 1u);
    ASSERT_EQ(emit_bits(0, -1), 1u);
}

// The test framework allows one stdout capture at a time, so action must not call console_of
// itself or start another capture.
template <class F>
std::string console_of(F &&action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// A call that must be refused: its result and its one message.
struct refusal {
    const char *what;
    // A plain function pointer, so the lambdas in the tables cannot capture anything and carry
    // their arguments as constants.
    ULONG (*call)();
    const char *message;
};

void expect_refusals(const std::vector<refusal> &refusals, ULONG failed) {
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.what);
        // Starts as a value that differs from the expected one (1 for 0, 0xFFFFFFFE for FAIL), so
        // the check below cannot pass on a leftover.
        ULONG result = failed ^ 1;
        EXPECT_EQ(console_of([&] { result = r.call(); }), r.message);
        EXPECT_EQ(result, failed);
    }
}

// What has reached the output file so far, past the library's own buffering.
long file_size() {
    // fstat sees only what has left the stdio buffer. Bytes that emit_file still holds in its own
    // block are not counted, and the block tests rely on that.
    std::fflush(wrk.file_out);
    struct stat st {};
    fstat(fileno(wrk.file_out), &st);
    return static_cast<long>(st.st_size);
}

// i * 7 alone would repeat after 256 bytes. The i / 256 term shifts each run by one, so byte 0 is
// 0 and byte 256 is 1, and a block written twice or out of place shows up in a comparison.
bytes counting(std::size_t size) {
    bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return out;
}

// Points the reader at the stream and loads its first group.
void start_reading(const grouping &g, const char *stream) {
    use(g);
    zt::set_input(zt::from_hex(stream));
    // The rewind comes first because loading a group takes its bytes from the current input
    // position.
    ASSERT_EQ(depack_getbyte(0), 0u);
    ASSERT_EQ(depack_getbits(0, 1), 0u);
}

// A stream script: "<7E>" a byte written straight to the file ahead of the
// first group, "[41]" a queued byte, anything else a bit string added in one
// emit_bits call (read back in pieces of at most 31 bits).
std::vector<std::string> tokens(const std::string &script) {
    std::istringstream in(script);
    std::vector<std::string> out;
    std::string t;
    while (in >> t) out.push_back(t);
    return out;
}

// Skips the opening bracket and reads two hex digits, so "[41]" and "<41>" both give 0x41.
UBYTE token_byte(const std::string &t) { return static_cast<UBYTE>(std::stoul(t.substr(1, 2), nullptr, 16)); }

ULONG bit_value(const std::string &bits) { return static_cast<ULONG>(std::stoull(bits, nullptr, 2)); }

// Runs under whatever grouping use() set last and returns the finished file. Errors are reported
// with EXPECT, so the output still gets closed and returned after a failed call.
bytes write_script(const std::string &script) {
    zt::start_output();
    reset_writer();
    for (const auto &t : tokens(script)) {
        if (t[0] == '<') {
            UBYTE b = token_byte(t);
            EXPECT_EQ(emit_file(&b, 1), 1u);
        } else if (t[0] == '[') {
            EXPECT_EQ(emit_byte(token_byte(t), 2), 1u) << t;
        } else {
            ULONG n = static_cast<ULONG>(t.size());
            // emit_bits takes its bits from the top of the 32-bit word, so they are moved up:
            // "101" is 5, shifted by 29 to 0xA0000000.
            EXPECT_EQ(emit_bits(n == 32 ? bit_value(t) : bit_value(t) << (32 - n), static_cast<LONG>(n)), 1u) << t;
        }
    }
    // The order of the two flushes matters. This one completes the last group and passes it on
    // with the queued bytes; the next writes the held block to the file. Swapped, the last group
    // would stay in the block.
    EXPECT_EQ(emit_bits(0, 0), 1u);
    EXPECT_EQ(emit_file(nullptr, 0), 1u);
    return zt::finish_output();
}

// Reads the script back from the current input with the mirrored calls; the
// stream must then be used up.
void read_script(const std::string &script) {
    ASSERT_EQ(depack_getbyte(0), 0u);
    bool loaded = false;
    for (const auto &t : tokens(script)) {
        if (t[0] == '<') {
            EXPECT_EQ(depack_getbyte(1), token_byte(t)) << t;
            continue;
        }
        // The first group is loaded at the first token that is not a header byte. Loading it
        // earlier would take the header bytes for bits. A queued byte triggers the load as well,
        // since even "[41] [42] 1" is stored with its group in front, as 80 41 42.
        if (!loaded) {
            ASSERT_EQ(depack_getbits(0, 1), 0u) << "first group";
            loaded = true;
        }
        if (t[0] == '[') {
            EXPECT_EQ(depack_getbyte(1), token_byte(t)) << t;
            continue;
        }
        // The reader refuses more than 31 bits per call, so a 32-bit token is read as 31 bits and
        // then 1. The pieces join up because bits come out highest first.
        for (std::size_t at = 0; at < t.size(); at += 31) {
            std::string piece = t.substr(at, 31);
            EXPECT_EQ(depack_getbits(static_cast<ULONG>(piece.size()), 2), bit_value(piece)) << t;
        }
    }
    EXPECT_EQ(depack_getbyte(1), FAIL) << "bytes left over";
}

// Each case is used in both directions: the writer must turn script into exactly stream, and the
// reader must get script back from stream.
struct layout_case {
    grouping g;
    const char *script;
    const char *stream;
};

// The first two cases show the difference between the modes. After "1" and seven zeros the group
// 80 is full. Eager opens the second group at once, ahead of byte 42, which gives 80 41 80 42 43.
// Lazy opens it only for the last "1", when 42 is already queued, which gives 80 41 42 80 43. In
// the header cases both modes agree, because the twelve-bit call runs into the second group before
// 42 is queued.
const layout_case layout_cases[] = {
    // Bit 1, byte 41, seven 0 bits, byte 42, bit 1, byte 43.
    {byte_eager, "1 [41] 0000000 [42] 1 [43]", "80 41 80 42 43"},
    {byte_lazy, "1 [41] 0000000 [42] 1 [43]", "80 41 42 80 43"},
    // A 16-bit group in either byte order, then one bit in a second group.
    {word_eager_le, "0001001000110100 [41] 1 [42]", "34 12 00 80 41 42"},
    {word_eager_be, "0001001000110100 [41] 1 [42]", "12 34 80 00 41 42"},
    {word_lazy_le, "0001001000110100 [41] 1 [42]", "34 12 41 00 80 42"},
    {word_lazy_be, "0001001000110100 [41] 1 [42]", "12 34 41 80 00 42"},
    {word_lazy_be, "1", "80 00"},
    {word_lazy_le, "1", "00 80"},
    {word_eager_be, "1", "80 00"},
    {word_eager_le, "1", "00 80"},
    // Bits ending exactly at a group boundary: written once, unpadded.
    {byte_eager, "10100101", "A5"},
    {byte_lazy, "10100101", "A5"},
    {word_eager_le, "1010010111110000", "F0 A5"},
    {word_lazy_be, "1010010111110000", "A5 F0"},
    // ... and with a byte queued after the last bit: eager writes an empty
    // group ahead of it, so that a reader which loads groups eagerly finds one.
    {byte_eager, "10100101 [41]", "A5 00 41"},
    {byte_lazy, "10100101 [41]", "A5 41"},
    {word_eager_le, "1010010111110000 [41]", "F0 A5 00 00 41"},
    {word_eager_be, "1010010111110000 [41]", "A5 F0 00 00 41"},
    {word_lazy_le, "1010010111110000 [41]", "F0 A5 41"},
    // Header bytes go ahead of the first group; one call may span groups.
    {byte_lazy, "<7E> <7F> 1 [41] 011001100110 [42] 1", "7E 7F B3 41 34 42"},
    {byte_eager, "<7E> <7F> 1 [41] 011001100110 [42] 1", "7E 7F B3 41 34 42"},
    {byte_eager, "00010010001101000101011001111000", "12 34 56 78"},
    {word_lazy_le, "00010010001101000101011001111000 [41]", "34 12 78 56 41"},
    // Bytes queued before any bit follow the first group.
    {byte_lazy, "[41] [42] 1", "80 41 42"},
    {byte_eager, "[41] [42] 1", "80 41 42"},
};

}  // namespace

TEST(StreamWriter, LaysOutGroupsAndQueuedBytes) {
    for (const auto &c : layout_cases) {
        SCOPED_TRACE(std::string(c.g.name) + ": " + c.script);
        use(c.g);
        EXPECT_EQ(zt::to_hex(write_script(c.script)), c.stream);
    }
}

// Even in eager mode an untouched bit group must not be padded out and written, and header bytes
// alone must not bring a group along.
TEST(StreamWriter, FinalFlushWithNothingPendingWritesNothing) {
    for (const auto &g : {byte_lazy, byte_eager, word_lazy_le, word_eager_be}) {
        SCOPED_TRACE(g.name);
        use(g);
        EXPECT_EQ(zt::to_hex(write_script("")), "");
        EXPECT_EQ(zt::to_hex(write_script("<41>")), "41");
    }
}

// Follows the file size to see when data leaves the 4096-byte block: 4095 bytes are held, one more
// sends the block out, and 10000 further bytes make two blocks (8192) with 1808 left for the
// flush.
TEST(StreamWriter, WritesWholeBlocksAsTheyFill) {
    zt::start_output();
    reset_writer();
    bytes data = counting(10000);

    ASSERT_EQ(emit_file(data.data(), 4095), 1u);
    EXPECT_EQ(file_size(), 0);
    ASSERT_EQ(emit_file(data.data() + 4095, 1), 1u);
    EXPECT_EQ(file_size(), 4096) << "a block that becomes full is written at once";
    ASSERT_EQ(emit_file(nullptr, 0), 1u);
    EXPECT_EQ(file_size(), 4096) << "flushing an empty block writes nothing";

    ASSERT_EQ(emit_file(data.data(), 10000), 1u);
    EXPECT_EQ(file_size(), 4096 + 8192) << "two blocks out, 1808 bytes held";
    ASSERT_EQ(emit_file(nullptr, 0), 1u);
    EXPECT_EQ(file_size(), 4096 + 10000);

    bytes expected(data.begin(), data.begin() + 4096);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(zt::finish_output(), expected);
}

TEST(StreamWriter, ResetDropsTheHeldBlock) {
    zt::start_output();
    reset_writer();
    UBYTE junk[3] = {1, 2, 3};
    UBYTE kept = 0x55;
    ASSERT_EQ(emit_file(junk, 3), 1u);
    // The -1 call must forget the three junk bytes. If it flushed them instead, the file would
    // read 01 02 03 55.
    ASSERT_EQ(emit_file(nullptr, -1), 1u);
    ASSERT_EQ(emit_file(&kept, 1), 1u);
    ASSERT_EQ(emit_file(nullptr, 0), 1u);
    EXPECT_EQ(zt::to_hex(zt::finish_output()), "55");
}

// The ring has 256 places but accepts 255 bytes. The first half shows that all 255 come out in
// order, the second that one more is refused with 0 and a message.
TEST(StreamWriter, QueueHolds255BytesAndRefusesThe256th) {
    zt::start_output();
    reset_writer();
    bytes data = counting(255);
    for (UBYTE b : data) ASSERT_EQ(emit_byte(b, 2), 1u);
    // Operation 1 moves the queue into the file block, from where the final emit_file call writes
    // it.
    ASSERT_EQ(emit_byte(0, 1), 1u);
    ASSERT_EQ(emit_byte(0, 1), 1u) << "an empty queue writes nothing";
    ASSERT_EQ(emit_file(nullptr, 0), 1u);
    EXPECT_EQ(zt::finish_output(), data);

    zt::start_output();
    reset_writer();
    for (UBYTE b : data) ASSERT_EQ(emit_byte(b, 2), 1u);
    ULONG result = 1;
    EXPECT_EQ(console_of([&] { result = emit_byte(0xEE, 2); }), "zirp-emit:emit_byte() buffer overflow!\n");
    EXPECT_EQ(result, 0u);
    zt::finish_output();
}

// The first 200 bytes are queued and flushed only to move the ring's start to place 200. The next
// 255 then run over the end, and the flush has to write the tail part before the part at the
// start.
TEST(StreamWriter, QueueWrappingRoundTheRingKeepsOrder) {
    zt::start_output();
    reset_writer();
    bytes first = counting(200);
    bytes second = zt::random_bytes(255, 7);
    for (UBYTE b : first) ASSERT_EQ(emit_byte(b, 2), 1u);
    ASSERT_EQ(emit_byte(0, 1), 1u);
    for (UBYTE b : second) ASSERT_EQ(emit_byte(b, 2), 1u);   // 56 to the ring's end, 199 from its start
    ASSERT_EQ(emit_byte(0, 1), 1u);
    ASSERT_EQ(emit_file(nullptr, 0), 1u);
    bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(zt::finish_output(), expected);
}

// 100 + 156 = 256, so the second part fills the ring to its last place without wrapping. The third
// part checks that the position then went back to 0.
TEST(StreamWriter, QueueWrappingExactlyAtTheRingEnd) {
    zt::start_output();
    reset_writer();
    bytes first = counting(100);
    bytes second = zt::random_bytes(156, 8);   // ends exactly at the ring's end
    bytes third = zt::random_bytes(10, 9);
    for (const bytes *part : {&first, &second, &third}) {
        for (UBYTE b : *part) ASSERT_EQ(emit_byte(b, 2), 1u);
        ASSERT_EQ(emit_byte(0, 1), 1u);
    }
    ASSERT_EQ(emit_file(nullptr, 0), 1u);
    bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(zt::finish_output(), expected);
}

// The lengths -2 and 33 lie just outside what emit_file and emit_bits accept: -1 resets, 0
// flushes, and emit_bits takes up to 32 bits.
TEST(StreamWriter, RefusesInvalidArguments) {
    zt::start_output();
    reset_writer();
    expect_refusals({
        {"emit_file -2", [] { return emit_file(nullptr, -2); }, "zirp-emit:emit_file() encountered invalid arguments!\n"},
        {"emit_byte 3", [] { return emit_byte(0x41, 3); }, "zirp-emit:emit_byte() encountered invalid arguments!\n"},
        {"emit_bits -2", [] { return emit_bits(0, -2); }, "zirp-emit:emit_bits() encountered invalid arguments!\n"},
        {"emit_bits 33", [] { return emit_bits(0xFFFFFFFFu, 33); },
         "zirp-emit:emit_bits() encountered invalid arguments!\n"},
    }, 0);
    // The flushes would bring out anything a refused call had left in the bit group, the queue or
    // the block.
    ASSERT_EQ(emit_bits(0, 0), 1u);
    ASSERT_EQ(emit_file(nullptr, 0), 1u);
    EXPECT_EQ(zt::to_hex(zt::finish_output()), "") << "refused calls must write nothing";
}

TEST(StreamWriter, ReportsWriteFailures) {
    zt::scratch_dir dir;
    zt::write_file(dir.file("ro"), {});
    bytes data = counting(4096);
    // 4096 bytes fill the block, so the first emit_file call already has to write and fails. 10
    // bytes are only held, so that call succeeds and the failure appears at the flush.
    for (LONG length : {4096, 10}) {
        SCOPED_TRACE(length);
        wrk.file_out = std::fopen(dir.file("ro").c_str(), "rb");   // every write fails
        ASSERT_NE(wrk.file_out, nullptr);
        reset_writer();
        ULONG result = 1;
        std::string said = console_of([&] {
            result = emit_file(data.data(), length);
            // Flushes only after a success, so that one failure gives one message for both
            // lengths.
            if (result) result = emit_file(nullptr, 0);
        });
        EXPECT_EQ(said, "zirp-emit:emit_file() can't write to file!\n");
        EXPECT_EQ(result, 0u);
        std::fclose(wrk.file_out);
        // The file was opened here and not through start_output, so it is closed here too, and the
        // shared pointer must not keep referring to it.
        wrk.file_out = nullptr;
    }
}

// The device opens for writing but has no room. Ten bytes fit into the stdio buffer, so the error
// appears only when that buffer is pushed out. The flush call must do that and check it, or it
// would report success for lost data.
TEST(StreamWriter, ReportsAFullDiskAtTheFinalFlush) {
    wrk.file_out = std::fopen("/dev/full", "wb");
    if (!wrk.file_out) GTEST_SKIP() << "no /dev/full";
    reset_writer();
    bytes data = counting(10);
    ASSERT_EQ(emit_file(data.data(), 10), 1u);
    ULONG result = 1;
    EXPECT_EQ(console_of([&] { result = emit_file(nullptr, 0); }), "zirp-emit:emit_file() can't write to file!\n");
    EXPECT_EQ(result, 0u);
    std::fclose(wrk.file_out);
    wrk.file_out = nullptr;
}

TEST(StreamReader, ReadsBackEveryLayout) {
    for (const auto &c : layout_cases) {
        SCOPED_TRACE(std::string(c.g.name) + ": " + c.script);
        use(c.g);
        zt::set_input(zt::from_hex(c.stream));
        // The captured console must be empty, although read_script ends by reading past the end:
        // running out of input is no error message.
        EXPECT_EQ(console_of([&] { read_script(c.script); }), "");
    }
}

// The reader signals the end only by its return value, and repeated calls keep giving it. A rewind
// succeeds even on empty input; the first real read then fails.
TEST(StreamReader, EndOfInputIsSilentAndLasting) {
    zt::set_input(zt::from_hex("41"));
    std::string said = console_of([] {
        EXPECT_EQ(depack_getbyte(0), 0u);
        EXPECT_EQ(depack_getbyte(1), 0x41u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(depack_getbyte(1), FAIL);
        EXPECT_EQ(depack_getbits(0, 1), FAIL) << "no group left";
    });
    EXPECT_EQ(said, "");

    use(byte_lazy);
    zt::set_input(zt::from_hex("80"));
    said = console_of([] {
        EXPECT_EQ(depack_getbyte(0), 0u);
        EXPECT_EQ(depack_getbits(0, 1), 0u);
        // Lazy mode: taking all eight bits of 80 loads nothing, so the end shows only when a ninth
        // bit is asked for.
        EXPECT_EQ(depack_getbits(8, 2), 0x80u);
        EXPECT_EQ(depack_getbits(1, 2), FAIL);
        EXPECT_EQ(depack_getbits(1, 2), FAIL);
    });
    EXPECT_EQ(said, "");

    zt::set_input({});
    said = console_of([] {
        EXPECT_EQ(depack_getbyte(0), 0u);
        EXPECT_EQ(depack_getbyte(1), FAIL);
        EXPECT_EQ(depack_getbits(0, 1), FAIL);
    });
    EXPECT_EQ(said, "");
}

// 00 80 is the little-endian group 0x8000. The lone 41 must not be taken as a group with a made-up
// second byte.
TEST(StreamReader, HalfAWordIsNoGroup) {
    start_reading(word_lazy_le, "00 80 41");
    EXPECT_EQ(depack_getbits(16, 2), 0x8000u);
    EXPECT_EQ(depack_getbits(1, 2), FAIL) << "one byte left where a 16-bit group is due";
}

TEST(StreamReader, RefusesBadRequests) {
    // Six bytes are plenty for these requests, so a FAIL comes from the argument and not from the
    // end of the input. The return value is the same in both cases; only the message tells them
    // apart.
    start_reading(byte_lazy, "FF FF FF FF FF FF");
    expect_refusals({
        {"getbyte 2", [] { return depack_getbyte(2); }, "zirp-depack:depack_get() - wrong operation code\n"},
        {"getbits 0", [] { return depack_getbits(0, 2); },
         "zirp-depack:depack_getbits() - too many (>31) or zero bits requested\n"},
        {"getbits 32", [] { return depack_getbits(32, 2); },
         "zirp-depack:depack_getbits() - too many (>31) or zero bits requested\n"},
        {"getbits op 0", [] { return depack_getbits(1, 0); }, "zirp-depack:depack_getbits() - wrong operation code\n"},
        {"getbits op 3", [] { return depack_getbits(1, 3); }, "zirp-depack:depack_getbits() - wrong operation code\n"},
    }, FAIL);
}

TEST(StreamReader, Takes31BitsAtOnce) {
    struct case31 {
        grouping g;
        ULONG value;
    };
    // Each value is the first 32 bits of the stream without the last one. Little-endian words swap
    // within each pair, so 12 34 56 78 is read as 0x3412 and 0x7856, giving 0x34127856 >> 1.
    const case31 cases[] = {
        {byte_lazy, 0x12345678u >> 1},
        {byte_eager, 0x12345678u >> 1},
        {word_lazy_be, 0x12345678u >> 1},
        {word_eager_le, 0x34127856u >> 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.g.name);
        start_reading(c.g, "12 34 56 78 9A BC");
        EXPECT_EQ(depack_getbits(31, 2), c.value);
    }
    // 31 one bits are the largest possible result and still differ from FAIL.
    start_reading(byte_lazy, "FF FF FF FF");
    EXPECT_EQ(depack_getbits(31, 2), 0x7FFFFFFFu);
}

TEST(StreamReader, LazyLoadsAGroupWhenItsFirstBitIsNeeded) {
    start_reading(byte_lazy, "A5 5A C3 3C");
    EXPECT_EQ(depack_getbits(8, 2), 0xA5u);
    EXPECT_EQ(depack_getbyte(1), 0x5Au) << "taking the last bit loads nothing";
    EXPECT_EQ(depack_getbits(1, 2), 1u) << "the next bit loads C3";
    EXPECT_EQ(depack_getbyte(1), 0x3Cu);

    start_reading(word_lazy_be, "A5 5A C3 3C 99");
    EXPECT_EQ(depack_getbits(16, 2), 0xA55Au);
    EXPECT_EQ(depack_getbyte(1), 0xC3u);
}

// A5 is 10100101, so its first seven bits are 0x52. Byte 5A can be read between the seventh and
// eighth bit, because C3 is fetched only with the eighth. In the 16-bit case A5 5A is the group
// 0x5AA5, and taking it whole also fetches C3 3C, which leaves 99 as the next byte.
TEST(StreamReader, EagerLoadsTheNextGroupWithTheLastBit) {
    start_reading(byte_eager, "A5 5A C3 3C");
    EXPECT_EQ(depack_getbits(7, 2), 0x52u);
    EXPECT_EQ(depack_getbyte(1), 0x5Au) << "seven bits taken: no load yet";
    EXPECT_EQ(depack_getbits(1, 2), 1u);
    EXPECT_EQ(depack_getbyte(1), 0x3Cu) << "the last bit loaded C3";
    EXPECT_EQ(depack_getbits(8, 2), 0xC3u);

    start_reading(word_eager_le, "A5 5A C3 3C 99");
    EXPECT_EQ(depack_getbits(16, 2), 0x5AA5u);
    EXPECT_EQ(depack_getbyte(1), 0x99u);
    EXPECT_EQ(depack_getbits(16, 2), 0x3CC3u);
}

// A stream whose bits end exactly at a group boundary, with a byte after them.
TEST(StreamReader, EagerStreamEndingAtAGroupBoundaryRoundTrips) {
    // For 8-bit groups, 1 and 0110011 make B3, which fills the group. The writer starts an empty
    // group before 5A is queued, so the stream is B3 41 00 5A. Without that 00 the eager reader
    // would load 5A as bits.
    struct boundary_case {
        grouping g;
        const char *script;
        const char *group_only;   // the stream cut right after its last bit
    };
    const boundary_case cases[] = {
        {byte_eager, "1 [41] 0110011 [5A]", "B3"},
        {word_eager_le, "1 [41] 011001100001111 [5A]", "0F B3"},
        {word_eager_be, "1 [41] 011001100001111 [5A]", "B3 0F"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.g.name);
        use(c.g);
        bytes stream = write_script(c.script);
        bytes group = zt::from_hex(c.group_only);
        bytes expected = group;
        expected.push_back(0x41);
        // The empty group is as wide as a normal one: one zero byte for 8-bit groups, two for
        // 16-bit groups.
        expected.insert(expected.end(), group.size(), 0x00);
        expected.push_back(0x5A);
        ASSERT_EQ(zt::to_hex(stream), zt::to_hex(expected));

        zt::set_input(stream);
        EXPECT_EQ(console_of([&] { read_script(c.script); }), "");

        // One byte short: the byte itself is missing.
        zt::set_input(bytes(stream.begin(), stream.end() - 1));
        ASSERT_EQ(depack_getbyte(0), 0u);
        ASSERT_EQ(depack_getbits(0, 1), 0u);
        EXPECT_EQ(depack_getbits(1, 2), 1u);
        EXPECT_EQ(depack_getbyte(1), 0x41u);
        // One bit is already taken, so this reads the remaining 7 or 15. The last of them loads
        // the empty group, which is still there, so only the byte read after it fails.
        EXPECT_NE(depack_getbits(static_cast<ULONG>(8 * group.size() - 1), 2), FAIL);
        EXPECT_EQ(depack_getbyte(1), FAIL);
    }
}

// In eager mode the last bit triggers a load that may find no group. The bits asked for are valid,
// so that call returns them, and the failure is kept for the next call.
TEST(StreamReader, EagerLoadFailureIsDeferredToTheNextRead) {
    struct deferred_case {
        grouping g;
        const char *stream;   // one group and, for 16-bit groups, half of the next
        ULONG width;
        ULONG group;
        ULONG first_byte;
    };
    const deferred_case cases[] = {
        {byte_eager, "B3", 8, 0xB3, 0xB3},
        {word_eager_le, "0F B3 00", 16, 0xB30F, 0x0F},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.g.name);
        std::string said = console_of([&] {
            start_reading(c.g, c.stream);
            EXPECT_EQ(depack_getbits(c.width - 4, 2), c.group >> 4);
            EXPECT_EQ(depack_getbits(4, 2), c.group & 0xF) << "the call taking the last bit succeeds";
            EXPECT_EQ(depack_getbyte(1), FAIL) << "the next read fails";
            EXPECT_EQ(depack_getbits(1, 2), FAIL);
            EXPECT_EQ(depack_getbyte(0), 0u);
            EXPECT_EQ(depack_getbyte(1), c.first_byte) << "a rewind clears the failure";

            start_reading(c.g, c.stream);
            // One bit more than the group holds, so the failed load matters within the same call
            // and cannot be put off.
            EXPECT_EQ(depack_getbits(c.width + 1, 2), FAIL) << "a bit beyond the last group";
        });
        EXPECT_EQ(said, "");
    }

    start_reading(byte_lazy, "B3");
    EXPECT_EQ(depack_getbits(8, 2), 0xB3u);
    EXPECT_EQ(depack_getbits(1, 2), FAIL);
}

namespace {

// The MegaLZ stream of data coded by the given chain (starting at position 1),
// as the program's emitter writes it.
bytes megalz_stream(const bytes &data, const std::vector<lzcode> &chain) {
    // Indexed by data position. Only positions where a code starts are filled in, and the others
    // stay zero.
    std::vector<optchain> optch(data.size() + 1, optchain{{0, 0}, 0, 0});
    std::size_t position = 1;
    for (const auto &code : chain) {
        optch.at(position).code = code;
        position += static_cast<std::size_t>(code.length);
    }
    EXPECT_EQ(position, data.size()) << "the chain must cover the data";
    // emit_megalz receives just the chain and the length, so the data itself has to be the current
    // input.
    zt::set_input(data);
    zt::start_output();
    ULONG ok = 0;
    console_of([&] { ok = emit_megalz(optch.data(), static_cast<ULONG>(data.size())); });
    EXPECT_EQ(ok, 1u);
    return zt::finish_output();
}

// Literals for the first `literals` bytes, then copies of at most 255 bytes
// from disp back; data must repeat accordingly.
std::vector<lzcode> literals_then_copies(std::size_t size, std::size_t literals, LONG disp) {
    std::vector<lzcode> chain(literals - 1, lzcode{1, 0});
    for (std::size_t at = literals; at < size;) {
        LONG length = static_cast<LONG>(std::min<std::size_t>(255, size - at));
        chain.push_back({length, disp});
        at += static_cast<std::size_t>(length);
    }
    return chain;
}

// Only the first period bytes are random. Each later byte equals the one period places before it,
// so a copy from -period is valid anywhere after them.
bytes repeating(std::size_t size, std::size_t period, std::uint64_t seed) {
    bytes data = zt::random_bytes(period, seed);
    for (std::size_t i = period; i < size; ++i) data.push_back(data[i - period]);
    return data;
}

bytes depacked(const bytes &stream, std::string *console = nullptr) {
    bool ok = false;
    std::string said;
    bytes out = zt::depack_in_process(stream, ok, &said);
    EXPECT_TRUE(ok) << said;
    if (console) *console = said;
    return out;
}

}  // namespace

TEST(DepackWindow, OutputFillingTheWindowExactly) {
    zt::configure({});
    // One byte less than the ring of 8192, exactly its size, and one more. A ring that has just
    // become full must be written once, neither lost nor repeated at the end.
    for (std::size_t size : {8191u, 8192u, 8193u}) {
        SCOPED_TRACE(size);
        bytes data = repeating(size, 100, size);
        std::string said;
        bytes out = depacked(megalz_stream(data, literals_then_copies(size, 100, -100)), &said);
        EXPECT_EQ(out.size(), size);
        EXPECT_EQ(out, data);
        EXPECT_EQ(said, "");
    }
}

TEST(DepackWindow, FarCopiesAcrossTheWindowWrap) {
    // Window 4352 is held in a ring of 8192: copies from 4352 back keep
    // working after the ring has wrapped.
    zt::configure({});
    // 20000 bytes pass the end of the ring twice, and each copy reaches as far back as the window
    // allows.
    bytes data = repeating(20000, 4352, 3);
    EXPECT_EQ(depacked(megalz_stream(data, literals_then_copies(data.size(), 4352, -4352))), data);
}

// The copy is longer than its distance, so it has to go byte by byte, with each byte written
// becoming the source of the next. Copying a block at once would read places not yet filled.
TEST(DepackWindow, RepeatOfTheLastByte) {
    zt::configure({});
    bytes data = zt::from_hex("41 41 41 41 41 41");
    EXPECT_EQ(zt::to_hex(depacked(megalz_stream(data, {{5, -1}}))), zt::to_hex(data));
}

TEST(DepackWindow, CopyFromTheWholeWindowBack) {
    zt::configure({"-maxwin256"});   // window and ring both 256 bytes
    bytes data = repeating(600, 256, 5);
    // 256 back in a ring of 256 is the very place about to be written, so the old byte must be
    // read before the new one replaces it.
    std::vector<lzcode> chain = literals_then_copies(600, 256, -256);
    EXPECT_EQ(depacked(megalz_stream(data, chain)), data);

    // The same distance with short copies: 255 literals and two copies of 2 cover positions 1 to
    // 259 of the 260 bytes.
    data = zt::random_bytes(256, 6);
    bytes tail = {data[0], data[1], data[2], data[3]};
    data.insert(data.end(), tail.begin(), tail.end());
    chain = std::vector<lzcode>(255, lzcode{1, 0});
    chain.push_back({2, -256});
    chain.push_back({2, -256});
    EXPECT_EQ(depacked(megalz_stream(data, chain)), data);
}

TEST(DepackWindow, CopyFromBeforeTheFirstByteYieldsZeros) {
    zt::configure({});
    // Leave the allocator a window full of 0x41 first, so that an uncleared
    // window would show.
    bytes full(9000, 0x41);
    EXPECT_EQ(depacked(megalz_stream(full, literals_then_copies(9000, 1, -1))), full);

    // At position 1 a displacement of -5 starts at -4, so all three source bytes lie before the
    // output. The second stream does the same at the far end of the window.
    bytes near = zt::from_hex("41 00 00 00");
    EXPECT_EQ(zt::to_hex(depacked(megalz_stream(near, {{3, -5}}))), zt::to_hex(near));
    bytes far = zt::from_hex("41 00 00 00 00");
    EXPECT_EQ(zt::to_hex(depacked(megalz_stream(far, {{4, -4352}}))), zt::to_hex(far));
}

// A copy with length 0 and displacement 0 breaks both rules and gets the length message, so the
// length is checked first.
TEST(DepackWindow, RefusesBadWindowOperations) {
    expect_refusals({
        {"outbyte 0", [] { return depack_outbyte(0x41, 0); }, "zirp-depack:depack_outbyte() - bad operation requested\n"},
        {"outbyte 3", [] { return depack_outbyte(0x41, 3); }, "zirp-depack:depack_outbyte() - bad operation requested\n"},
        {"repeat length 0", [] { return depack_repeat(-1, 0); }, "zirp-depack:depack_repeat() - zero length!\n"},
        {"repeat 0, 0", [] { return depack_repeat(0, 0); }, "zirp-depack:depack_repeat() - zero length!\n"},
        {"repeat disp 0", [] { return depack_repeat(0, 1); }, "zirp-depack:depack_repeat() - non-negative displacement!\n"},
        {"repeat disp 5", [] { return depack_repeat(5, 3); }, "zirp-depack:depack_repeat() - non-negative displacement!\n"},
    }, 0);
}

TEST(DepackWindow, RepeatReachesBackAtMostTheWholeWindow) {
    // The format checkers stop such a copy first, so the window's own guard
    // is driven directly on a window set up as the driver does.
    std::vector<UBYTE> window(256, 0x5A);
    buffer = window.data();
    buf_size = 256;
    buf_ptr = 0;
    zt::start_output();
    testing::internal::CaptureStdout();
    // One byte beyond the window of 256 is refused. The call after it reaches back exactly 256,
    // which is allowed, and moves buf_ptr on by the two bytes copied.
    EXPECT_EQ(depack_repeat(-257, 1), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "zirp-depack:depack_repeat() - displacement greater than buffer size!\n");
    EXPECT_EQ(depack_repeat(-256, 2), 1u);
    EXPECT_EQ(buf_ptr, 2u);
    EXPECT_EQ(window[0], 0x5A);
    // The global must not keep pointing into the local vector, which is destroyed when the test
    // ends.
    buffer = nullptr;
    zt::finish_output();
}

TEST(DepackDriver, RefusesAnUnknownFormat) {
    zt::configure({});
    bytes stream = zt::from_hex("41 B3 42 0C FE 02");
    for (ULONG packtype : {0u, 4u}) {
        SCOPED_TRACE(packtype);
        // Set after configure, so that this value is the one the driver sees.
        wrk.packtype = packtype;
        // Starts as true, so the check for false proves that the driver reported the failure.
        bool ok = true;
        std::string said;
        bytes out = zt::depack_in_process(stream, ok, &said);
        EXPECT_FALSE(ok);
        EXPECT_EQ(said, "zirp-depack:depack() - format unsupported!\n");
        EXPECT_EQ(zt::to_hex(out), "");
    }
}
