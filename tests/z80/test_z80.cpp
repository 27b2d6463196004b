// The Z80 depackers on the emulated Z80, and the harness that checks them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "support.h"
#include "z80-harness.h"
#include "z80-inputs.h"
#include "zirp-margin.h"

namespace z80 {
// Googletest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of layout itself; in the unnamed namespace below it would not be found for a bare layout
// parameter.
void PrintTo(const layout &l, std::ostream *os) { *os << l.format << " " << l.name; }
}  // namespace z80

namespace {

using z80::bytes;
using z80::input_class;
using z80::class_name;
using z80::packed_input;
using z80::packed_inputs;
using z80::depacker;
using z80::long_repeats;

// A stored "packed file": the length, low byte first, then the bytes.
bytes stored(const bytes &data) {
    // Two bytes hold the length, so data may have at most 65535 bytes. For 7000 bytes (0x1B58) the
    // file starts 58 1B and is 7002 bytes long.
    bytes p(data.size() + 2);
    p[0] = static_cast<std::uint8_t>(data.size());
    p[1] = static_cast<std::uint8_t>(data.size() >> 8);
    std::copy(data.begin(), data.end(), p.begin() + 2);
    return p;
}

// LD C,(HL) / INC HL / LD B,(HL) / INC HL / LDIR / RET: restores a stored file.
const bytes copier = {0x4E, 0x23, 0x46, 0x23, 0xED, 0xB0, 0xC9};

// Code to run ahead of an otherwise working depacker. The inner copy runs first and returns the
// position after the prefix, which is where the outer copy puts the code.
bytes with_prefix(const bytes &prefix, const bytes &code) {
    bytes out(prefix.size() + code.size());
    std::copy(code.begin(), code.end(), std::copy(prefix.begin(), prefix.end(), out.begin()));
    return out;
}

// The copier with extra instructions between its LDIR and its RET. They run when the copy is
// complete, with HL just past the packed file and DE just past the result, so one added
// instruction is enough to cause one chosen fault at the end.
bytes before_return(const bytes &extra) {
    bytes code(copier.begin(), copier.end() - 1);
    code.insert(code.end(), extra.begin(), extra.end());
    code.push_back(0xC9);
    return code;
}

// Pins the harness's clock to a sum worked out by hand, on code short enough to count.
TEST(Z80Harness, CountsTheCopiersTStatesExactly) {
    const bytes data = zt::random_bytes(16, 1);
    const auto where = z80::normal_placement(data.size(), data.size() + 2);
    ASSERT_TRUE(where);
    const z80::run_result r = z80::run_depacker(copier, stored(data), data, *where, false, 0);
    ASSERT_TRUE(r.ok) << r.failure;
    // Four one-byte instructions take 26 T, LDIR takes 21 T for each of 15 repeated steps and 16 T
    // for the last, and RET takes 10 T: 367 T in all.
    EXPECT_EQ(r.tstates, 7u + 6 + 7 + 6 + 21 * 15 + 16 + 10);
    // The copier pushes nothing, and the return address that its RET pops does not count as stack
    // use.
    EXPECT_EQ(r.stack_bytes, 0u);
    EXPECT_EQ(r.interrupts, 0u);
    // Both length bytes are read before the first write and each LDIR step reads before it writes,
    // so the output never needs extra room to stay behind the reads.
    EXPECT_EQ(r.needed_margin, 0);
}

// The counters a coverage test or a fuzzer reads: one count per instruction
// start (LDIR's each repetition, saturating at 255), none for operand or
// second opcode bytes, and the interrupt handler's instructions too.
TEST(Z80Harness, CountsTheInstructionStartsItRuns) {
    const bytes data = zt::random_bytes(7000, 3);
    const bytes packed = stored(data);
    const auto where = z80::in_place(data.size(), packed.size(), 0);
    ASSERT_TRUE(where);
    // One counter for each address of the 64 KiB memory.
    std::vector<std::uint8_t> executed(0x10000, 0);
    const z80::run_result r = z80::run_depacker(copier, packed, data, *where, true, 0, executed.data());
    ASSERT_TRUE(r.ok) << r.failure;
    std::vector<std::uint8_t> expected(0x10000, 0);
    // The copier is loaded at 0x200. LDIR takes up 0x204 and 0x205, so RET is at 0x206 and the
    // count at 0x205 has to stay 0.
    for (unsigned at : {0x200, 0x201, 0x202, 0x203, 0x206}) expected[at] = 1;
    expected[0x204] = 255;   // LDIR, 7000 times
    // The gaps in this list, such as 0x3D and 0x3E, are the later bytes of longer instructions. A
    // change to the harness's interrupt handler means updating these addresses.
    for (unsigned at : {0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3F, 0x42, 0x45, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D})
        expected[at] = static_cast<std::uint8_t>(r.interrupts);   // the handler, once per interrupt
    EXPECT_EQ(r.interrupts, 3u);
    // The whole memory is compared, so a stray count at an address not listed above fails too.
    for (unsigned at = 0; at < 0x10000; ++at)
        EXPECT_EQ(executed[at], expected[at]) << "at address " << at;
}

// The same code, data and placement run with and without interrupts, so the difference in T-states
// is what the interrupts cost.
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
    // The bounds allow each of the three interrupts between 100 and 200 T, which leaves the
    // handler some room to change without breaking the test.
    EXPECT_GT(on.tstates, off.tstates + 3 * 100);
    EXPECT_LT(on.tstates, off.tstates + 3 * 200);
}

// Each case breaks one rule of the harness and looks for a part of the message that names it. The
// working copier is the base of nearly all of them, so the added bytes are what causes the
// failure.
TEST(Z80Harness, ReportsTheFirstFault) {
    const bytes data = zt::random_bytes(40, 3);
    const bytes packed = stored(data);
    // The packed file has 42 bytes and ends at the top of memory, so it starts at 0xFFD6 and the
    // overlapping result at 0xFFD9. The first write comes after packed bytes 0 to 2 were read and
    // lands on byte 3, which is still unread.
    const unsigned packed_at = 0x10000 - static_cast<unsigned>(packed.size());
    const z80::placement normal = *z80::normal_placement(data.size(), packed.size());
    // Three bytes after the packed file's start, the result overtakes the reads.
    const z80::placement overlapping{packed_at, packed_at + 3, "overlapping"};
    // The four instructions before LDIR are one byte each, so offset 4 is just in front of it. The
    // extra INC HL makes the copy start at the second data byte, and output offset 0 is already
    // wrong.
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
    // EXX / INC B / EXX / INC IX: B' and IX come back changed, nothing else.
    const z80::run_result changed =
        z80::run_depacker(before_return({0xD9, 0x04, 0xD9, 0xDD, 0x23}), packed, data, normal, false, 0);
    EXPECT_TRUE(changed.ok) << changed.failure;
    EXPECT_EQ(changed.changed_registers, (std::set<std::string>{"B'", "IX"}));
    // What a depacker may do: read as far past the end as it is allowed, and modify its own code.
    for (const bytes &code : {before_return({0x7E}), with_prefix({0x32, 0x00, 0x02}, copier)}) {
        // The read one byte past the end failed in the table with an allowance of 0 and passes
        // here with 1. The other code stores A at 0x200, over its own first instruction, which has
        // already run, so the copy still works.
        const z80::run_result allowed = z80::run_depacker(code, packed, data, normal, false, 1);
        EXPECT_TRUE(allowed.ok) << allowed.failure;
    }
}


// One test parameter: a build of a depacker for one layout, with the class of inputs it is run on.
struct depacker_case {
    z80::layout layout;
    std::string build;
    input_class inputs;
};

// The full product of layouts, builds and input classes. Combinations without a source file are
// listed as well; the test itself skips them, so they stay visible in the results.
std::vector<depacker_case> depacker_cases() {
    std::vector<depacker_case> out;
    for (const z80::layout &l : z80::layouts())
        for (const std::string &build : z80::builds())
            for (z80::input_class k : z80::input_classes()) out.push_back({l, build, k});
    return out;
}

void PrintTo(const depacker_case &c, std::ostream *os) {
    *os << c.layout.format << "-" << c.build << "-" << c.layout.name << " on " << class_name(c.inputs);
}

// What each build's header comment promises to leave alone besides IY (which
// the harness checks for every run): a caller from BASIC, for one, needs HL'.
std::set<std::string> left_alone(const z80::layout &l, const std::string &build) {
    // The leading space lets this be appended to a list of names. It is not added for Hrum's fast
    // build, whose list is the same for every layout.
    const std::string af_kept_with_byte_groups = l.name == "8" ? " A' F'" : "";
    std::string kept;
    // The order matters: the Hrum line without a build name catches the builds not named before
    // it. A Hrust build other than small and compact matches no line and gets an empty set, so no
    // register is checked here for it.
    if (l.format == "megalz") kept = "IX B' C' D' E' H' L'" + af_kept_with_byte_groups;
    else if (l.format == "hrum" && build == "fast") kept = "B' C' D' E' H' L'";
    else if (l.format == "hrum" && build == "compact") kept = "IX B' D' E' H' L'" + af_kept_with_byte_groups;
    else if (l.format == "hrum") kept = "IX B' D' E' H' L'" + af_kept_with_byte_groups;
    else if (l.format == "hrust" && build == "small") kept = "IX D' E' H' L'" + af_kept_with_byte_groups;
    else if (l.format == "hrust" && build == "compact") kept = "H' L'" + af_kept_with_byte_groups;
    const std::vector<std::string> names = z80::split_options(kept);
    return {names.begin(), names.end()};
}

class Z80Depacker : public testing::TestWithParam<depacker_case> {};

// Runs one build over all inputs of its class and checks both the restored data and the registers
// it must keep.
TEST_P(Z80Depacker, RestoresNormallyAndInPlace) {
    const depacker_case &c = GetParam();
    std::string why;
    const std::optional<bytes> code = depacker(c.layout, c.build, why);
    // Only a missing source is a reason to skip. Any other reason for having no code fails the
    // test at the next line.
    if (!code && why.starts_with("no source")) GTEST_SKIP() << why;
    ASSERT_TRUE(code) << why;
    if (c.inputs == input_class::corpus) ZT_SKIP_WITHOUT_CORPUS();
    const unsigned read_past = z80::allowed_read_past(c.layout.options);
    for (const packed_input &in : packed_inputs(c.inputs, c.layout)) {
        // Inputs that could not be packed with this layout's options have nothing to depack.
        if (!in.p.ok) continue;
        const z80::case_result r = z80::run_all(*code, in.p, in.in.data, read_past);
        EXPECT_TRUE(r.ok) << in.in.name << " (" << in.in.data.size() << " bytes, packed " << in.p.packed.size()
                          << ", margin " << in.p.margin << "): " << r.failure;
        for (const std::string &reg : left_alone(c.layout, c.build))
            EXPECT_FALSE(r.changed_registers.contains(reg)) << in.in.name << ": " << reg << " changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, Z80Depacker, testing::ValuesIn(depacker_cases()),
                         [](const testing::TestParamInfo<depacker_case> &info) {
                             const depacker_case &c = info.param;
                             // All four parts are needed, because googletest wants a different
                             // name for each parameter of a suite.
                             return zt::test_name(c.layout.format + "_" + c.build + "_" + c.layout.name + "_" +
                                              class_name(c.inputs));
                         });

// One byte less than the margin zirp prints is too little: on every corpus
// file, some build of the layout then overwrites a packed byte before reading it.
class Z80Margin : public testing::TestWithParam<z80::layout> {};

TEST_P(Z80Margin, IsTheLeastThatSomeBuildNeeds) {
    const z80::layout &l = GetParam();
    ZT_SKIP_WITHOUT_CORPUS();
    std::vector<bytes> codes;
    for (const std::string &build : z80::builds()) {
        std::string why;
        if (auto code = depacker(l, build, why)) codes.push_back(*code);
        else if (!why.starts_with("no source")) ADD_FAILURE() << why;
    }
    if (codes.empty()) GTEST_SKIP() << "no build of " << l.format << " yet";
    const unsigned read_past = z80::allowed_read_past(l.options);
    // Counts the files really tried, so that a run in which none could be packed is reported as
    // skipped and not as passed.
    unsigned checked = 0;
    for (const packed_input &in : packed_inputs(input_class::corpus, l)) {
        if (!in.p.ok) continue;
        ++checked;
        SCOPED_TRACE(in.in.name + ", margin " + std::to_string(in.p.margin));
        // With a printed margin of 3, for example, the file is placed with a margin of 2.
        const auto where = z80::in_place(in.in.data.size(), in.p.packed.size(), in.p.margin - 1);
        ASSERT_TRUE(where);
        bool overwrote = false;
        for (const bytes &code : codes) {
            const z80::run_result r = z80::run_depacker(code, in.p.packed, in.in.data, *where, false, read_past);
            // Only this message counts as proof; a run that fails for another reason does not. One
            // such build is enough, since another may read further ahead and manage with less. The
            // text must match the harness's wording.
            if (r.failure.find("before it was read") != std::string::npos) {
                overwrote = true;
                break;
            }
        }
        EXPECT_TRUE(overwrote) << "every build restored the file one byte short of the margin";
    }
    if (!checked) GTEST_SKIP() << "no corpus file packed";
}

INSTANTIATE_TEST_SUITE_P(Layouts, Z80Margin, testing::ValuesIn(z80::layouts()),
                         [](const testing::TestParamInfo<z80::layout> &info) {
                             return zt::test_name(info.param.format + "_" + info.param.name);
                         });

// What zirp's standard error says after packing, with the run's standard output discarded.
std::string packing_summary(const zt::scratch_dir &dir, const std::vector<std::string> &options) {
    std::string command = "cd '" + dir.path() + "' && '" ZIRP_BINARY "'";
    for (const std::string &o : options) command += " " + o;
    // The order of the redirections matters: standard error is first pointed at the pipe, then
    // standard output alone goes to /dev/null. The other way round, both would be discarded.
    command += " in.bin out.pak 2>&1 >/dev/null";
    std::string said;
    // If the command cannot be started the result is an empty string, which the caller's
    // comparison then rejects.
    if (FILE *f = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, f)) said += buf;
        pclose(f);
    }
    return said;
}

// Compares the program's printed line with one built from the file it wrote, whose margin is
// computed again in this process.
TEST(Z80Margin, ProgramReportsTheMarginOfTheFileItWrote) {
    const bytes data = long_repeats();
    zt::scratch_dir dir;
    zt::write_file(dir.file("in.bin"), data);
    for (const z80::layout &l : z80::layouts()) {
        SCOPED_TRACE(zt::joined(l.options));
        const std::string said = packing_summary(dir, l.options);
        // Every layout writes the same out.pak, so it has to be read after this layout's packing
        // run and before the next one.
        const bytes packed = zt::read_file(dir.file("out.pak"));
        // The program ran as a separate process, so its options are set here as well before the
        // margin is computed.
        zt::configure(l.options);
        LONG margin = 0;
        ASSERT_TRUE(inplace_margin(packed.data(), static_cast<ULONG>(packed.size()), margin));
        char expected[160];
        // The percentage is the packed size relative to the original, so 50 bytes from 200 would
        // print as 25.0%. The whole text is compared, and anything more on standard error fails
        // the test.
        std::snprintf(expected, sizeof expected, "Packed %zu bytes into %zu (%.1f%%); in-place depacking margin: %ld bytes.\n",
                      data.size(), packed.size(), 100.0 * static_cast<double>(packed.size()) / static_cast<double>(data.size()),
                      static_cast<long>(margin));
        EXPECT_EQ(said, expected);
    }
}

}  // namespace

