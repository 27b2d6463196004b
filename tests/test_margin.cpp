// The in-place margin: how far past the end of the depacked data a packed file
// must end so that the Spectrum depacker, reading the stream in order, never
// writes over a packed byte it has not read yet. Streams built by hand, with
// the margin worked out from where each write lands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"
#include "zirp-emit.h"
#include "zirp-globals.h"
#include "zirp-margin.h"

using zt::bytes;

namespace {

LONG margin_of(const bytes &packed) {
    LONG margin = 0;
    EXPECT_TRUE(inplace_margin(packed.data(), static_cast<ULONG>(packed.size()), margin));
    return margin;
}

// Data whose codes are given, packed by the format's emitter.
bytes stream_of(const std::vector<std::string> &options, ULONG (*emitter)(optchain *, ULONG), const bytes &data,
                const std::vector<lzcode> &codes) {
    zt::configure(options);
    zt::emission e = zt::emit_chain(emitter, data, codes);
    EXPECT_EQ(e.result, 1u) << e.console;
    return e.stream;
}

}  // namespace

// 41 42 repeated eight times: the 14-byte copy is written once the byte FE
// (the fifth) is read, so its last byte would land on the sixth, the end
// marker's group, if the file ended with the data: one byte of margin.
TEST(InplaceMargin, WorstAtTheStreamsLastWrite) {
    zt::configure({"-mlz"});
    EXPECT_EQ(margin_of(zt::from_hex("41 B3 42 0C FE 02")), 1);
    // In 16-bit groups the copy is written after 5 of 7 bytes: the second
    // group, which holds the rest of the end marker, follows it.
    zt::configure({"-mlz", "-16"});
    EXPECT_EQ(margin_of(zt::from_hex("41 0C B3 42 FE 00 02")), 2);
}

// 100 bytes 'A', then 50 bytes that never repeat: the copy of 99 is written
// after 4 bytes are read (lead 96), and each literal after it reads a byte and
// some bits for the byte it writes, so the worst point stays at the copy's
// end: 96 + 62 packed - 150 written = 8.
TEST(InplaceMargin, WorstInTheMiddleOfTheStream) {
    bytes data(100, 'A');
    std::vector<lzcode> codes = {{99, -1}};
    for (int i = 0; i < 50; ++i) {
        data.push_back(static_cast<UBYTE>(i));
        codes.push_back({1, 0});
    }
    const bytes packed = stream_of({"-mlz"}, emit_megalz, data, codes);
    ASSERT_EQ(packed.size(), 62u);
    EXPECT_EQ(margin_of(packed), 8);

    // Fewer literals after the copy leave the worst point where it is.
    codes.resize(41);
    data.resize(140);
    const bytes shorter = stream_of({"-mlz"}, emit_megalz, data, codes);
    EXPECT_EQ(margin_of(shorter), 96 + static_cast<LONG>(shorter.size()) - 140);
}

// An eager reader loads the next group as soon as it takes the last bit of the
// current one: here a copy whose code ends the first group exactly is written
// after the second group, the last bytes of the file, is read. So only the
// literals before it count: each is written 2 bytes behind the reading, and the
// packed file may end 2 - 7 + 9 = 4 bytes before the data does. (Read later,
// the group would leave the copy 4 bytes ahead: a margin of 2.)
TEST(InplaceMargin, EagerGroupLoadComesBeforeTheCopy) {
    const bytes data = zt::from_hex("41 42 43 43 43 43 43 43 43");
    const bytes packed = stream_of({"-hst"}, emit_hrust, data, {{1, 0}, {1, 0}, {6, -1}});
    // Literal, literal, length 6 (0111100), displacement -1 (10 11111): one
    // full group, the three bytes, then the end marker's group.
    EXPECT_EQ(zt::to_hex(packed), "5F DE 41 42 43 3C 60");
    EXPECT_EQ(margin_of(packed), -4);
}

// The ZX header is read before anything is written, and its tail bytes are
// written after everything has been read: the seven bytes are room. The copy
// ends 16 - 12 = 4 bytes ahead of the reading, and 4 + 15 - 21 = -2: the
// packed file may end 2 bytes before the data does.
TEST(InplaceMargin, HeaderIsReadFirst) {
    const bytes data = zt::from_hex("41 42 41 42 41 42 41 42 41 42 41 42 41 42 41 42 01 02 03 04 05 06");
    std::vector<lzcode> codes = {{1, 0}, {14, -2}};
    const bytes plain = stream_of({"-hrm"}, emit_hrum, bytes(data.begin(), data.begin() + 16), codes);
    EXPECT_EQ(zt::to_hex(plain), "E3 BF 41 42 FE 00 00 00");
    EXPECT_EQ(margin_of(plain), 3);  // copy's end: 16 written, 5 read; 11 + 8 - 16

    const bytes with_header = stream_of({"-hrm", "-zxh"}, emit_hrum, bytes(data.begin(), data.begin() + 21), codes);
    ASSERT_EQ(with_header.size(), 15u);
    EXPECT_EQ(margin_of(with_header), -2);
}

TEST(InplaceMargin, StreamThatDoesNotDecodeHasNone) {
    zt::configure({"-mlz"});
    const bytes cut = zt::from_hex("41 B3 42 0C FE");
    LONG margin = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(inplace_margin(cut.data(), static_cast<ULONG>(cut.size()), margin), 0u);
    testing::internal::GetCapturedStdout();
}
