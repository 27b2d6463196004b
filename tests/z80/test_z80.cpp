// The Z80 depackers on the emulated Z80, and the harness that checks them.
#include <gtest/gtest.h>

#include "support.h"
#include "z80-harness.h"

namespace {

using z80::bytes;

// A stored "packed file": the length, low byte first, then the bytes.
bytes stored(const bytes &data) {
    bytes p(data.size() + 2);
    p[0] = static_cast<std::uint8_t>(data.size());
    p[1] = static_cast<std::uint8_t>(data.size() >> 8);
    std::copy(data.begin(), data.end(), p.begin() + 2);
    return p;
}

// LD C,(HL) / INC HL / LD B,(HL) / INC HL / LDIR / RET: restores a stored file.
const bytes copier = {0x4E, 0x23, 0x46, 0x23, 0xED, 0xB0, 0xC9};

bytes with_prefix(const bytes &prefix, const bytes &code) {
    bytes out(prefix.size() + code.size());
    std::copy(code.begin(), code.end(), std::copy(prefix.begin(), prefix.end(), out.begin()));
    return out;
}

bytes before_return(const bytes &extra) {
    bytes code(copier.begin(), copier.end() - 1);
    code.insert(code.end(), extra.begin(), extra.end());
    code.push_back(0xC9);
    return code;
}

TEST(Z80Harness, CountsTheCopiersTStatesExactly) {
    const bytes data = zt::random_bytes(16, 1);
    const auto where = z80::normal_placement(data.size(), data.size() + 2);
    ASSERT_TRUE(where);
    const z80::run_result r = z80::run_depacker(copier, stored(data), data, *where, false, 0);
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.tstates, 7u + 6 + 7 + 6 + 21 * 15 + 16 + 10);
    EXPECT_EQ(r.stack_bytes, 0u);
    EXPECT_EQ(r.interrupts, 0u);
    EXPECT_EQ(r.needed_margin, 0);
}

TEST(Z80Harness, InterruptsComeEveryFrameAndTheirTimeCounts) {
    const bytes data = zt::random_bytes(7000, 2);   // about 147 000 T: three interrupts
    const bytes packed = stored(data);
    const auto where = z80::in_place(data.size(), packed.size(), 0);
    ASSERT_TRUE(where);
    const z80::run_result off = z80::run_depacker(copier, packed, data, *where, false, 0);
    const z80::run_result on = z80::run_depacker(copier, packed, data, *where, true, 0);
    ASSERT_TRUE(off.ok) << off.failure;
    ASSERT_TRUE(on.ok) << on.failure;
    EXPECT_EQ(on.interrupts, 3u);
    EXPECT_GT(on.tstates, off.tstates + 3 * 100);
    EXPECT_LT(on.tstates, off.tstates + 3 * 200);
}

TEST(Z80Harness, ReportsTheFirstFault) {
    const bytes data = zt::random_bytes(40, 3);
    const bytes packed = stored(data);
    const unsigned packed_at = 0x10000 - static_cast<unsigned>(packed.size());
    const z80::placement normal = *z80::normal_placement(data.size(), packed.size());
    // Three bytes after the packed file's start, the result overtakes the reads.
    const z80::placement overlapping{packed_at, packed_at + 3, "overlapping"};
    bytes skips_first = copier;
    skips_first.insert(skips_first.begin() + 4, 0x23);   // INC HL before the copy
    const struct {
        const char *what;
        bytes code;
        z80::placement where;
        bool interrupts;
        unsigned read_past;
        const char *failure;
    } cases[] = {
        {"wrong byte", skips_first, normal, false, 0, "output offset 0 (address 0x1000): expected"},
        {"unread packed byte", copier, overlapping, false, 0, "overwrites packed byte 3 before it was read"},
        {"read past the end", before_return({0x7E}), normal, false, 0, "read 1 bytes past the packed file's end"},
        {"DE", before_return({0x13}), normal, false, 0, "returned with DE"},
        {"IY", before_return({0xFD, 0x23}), normal, false, 0, "IY changed"},
        {"below SP", with_prefix({0x2A, 0x00, 0x0F}, copier), normal, false, 0, "below SP"},
        {"DI", with_prefix({0xF3}, copier), normal, true, 0, "interrupts disabled"},
        {"SP as a pointer", with_prefix({0x31, 0x00, 0x80}, copier), normal, true, 0, "outside the stack area"},
        {"write outside", with_prefix({0x32, 0x00, 0x90}, copier), normal, false, 0, "write of"},
        {"never returns", {0x18, 0xFE}, normal, false, 0, "no return within"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const z80::run_result r = z80::run_depacker(c.code, packed, data, c.where, c.interrupts, c.read_past);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.failure.find(c.failure), std::string::npos) << r.failure;
    }
    // What a case may do: read as far past the end as it is allowed.
    const z80::run_result allowed = z80::run_depacker(before_return({0x7E}), packed, data, normal, false, 1);
    EXPECT_TRUE(allowed.ok) << allowed.failure;
}

}  // namespace
