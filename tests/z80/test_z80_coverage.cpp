// Every instruction of every build and layout runs in some Z80 case: over all
// input classes, apart and in place, interrupts off and on. An instruction no
// case executes is either dead code or a path without a test; the failure
// names each by address, label and source line. Inputs for rare paths go in
// the format's z80-rare-<format>.cpp, beside the paths no input can run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <sstream>

#include "support.h"
#include "z80-harness.h"
#include "z80-inputs.h"
#include "z80-listing.h"

namespace {

// z80asm's listing and label file of a small wrapper (ORG 0x0200, INCLUDE of
// the source), as it writes them: a label inside an IF block left out, an
// opcode in a DEFB, and DEFS, listed with its first byte only.
struct listing_fixture {
    zt::scratch_dir dir;
    std::string source = dir.file("s.asm");
    std::vector<std::string> lines = {
        "x_depack:", "        LD A,1", "        IF 0", "x_skip:", "        NOP", "        ENDIF",
        "        DEFB 0xD2               ; JP NC,nn: skips the next two", "x_two:  LD BC,0x1234",
        "        DEFS 3", "        RET"};
    std::vector<std::string> listed = {"0200 3e 01\t\t", "0202\t\t\t", "0202\t\t\t", "0202\t\t\t", "0202\t\t\t",
                                       "0202 d2\t\t\t", "0203 01 34 12\t\t", "0206 00...\t\t", "0209 c9\t\t\t"};
    z80::bytes binary = {0x3E, 0x01, 0xD2, 0x01, 0x34, 0x12, 0x00, 0x00, 0x00, 0xC9};

    z80::listing read() {
        std::string text, list = "# File w.asm\n0000\t\t\t        ORG 0x0200 \n0200\t\t\t        INCLUDE \"" + source + "\" \n";
        list += "0200\t\t\t" + lines[0] + " \n";
        for (std::size_t i = 0; i < listed.size(); ++i) list += listed[i] + lines[i + 1] + " \n";
        list += "# End of file " + source + "\n# End of file w.asm\n020a\n";
        for (const std::string &l : lines) text += l + "\n";
        zt::write_file(source, z80::bytes(text.begin(), text.end()));
        zt::write_file(dir.file("w.lst"), z80::bytes(list.begin(), list.end()));
        const std::string labels = "x_depack:\tequ $0200\nx_two:\tequ $0203\n";
        zt::write_file(dir.file("w.lab"), z80::bytes(labels.begin(), labels.end()));
        return z80::read_listing(dir.file("w"), source, binary);
    }
};

TEST(Z80Listing, GivesEachInstructionItsAddressLabelAndLine) {
    listing_fixture f;
    const z80::listing l = f.read();
    ASSERT_TRUE(l.ok) << l.failure;
    ASSERT_EQ(l.instructions.size(), 3u);   // the DEFB and DEFS lines are data
    const struct {
        unsigned address, length, line;
        const char *label, *text;
    } expected[] = {{0x200, 2, 2, "x_depack", "LD A,1"},
                    {0x203, 3, 8, "x_two", "x_two:  LD BC,0x1234"},
                    {0x209, 1, 10, "x_two+6", "RET"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(l.instructions[i].address, expected[i].address);
        EXPECT_EQ(l.instructions[i].length, expected[i].length);
        EXPECT_EQ(l.instructions[i].line, expected[i].line);
        EXPECT_EQ(l.instructions[i].label, expected[i].label);
        EXPECT_EQ(l.instructions[i].text, expected[i].text);
    }
    EXPECT_EQ(l.labels, (std::vector<std::pair<std::string, unsigned>>{{"x_depack", 0x200}, {"x_two", 0x203}}));
    EXPECT_EQ(l.source_labels, (std::vector<std::string>{"x_depack", "x_skip", "x_two"}));
}

TEST(Z80Listing, FailsWhereItAndTheBinaryPartWays) {
    const struct {
        const char *what;
        void (*spoil)(listing_fixture &);
        const char *failure;
    } cases[] = {
        {"another byte", [](listing_fixture &f) { f.binary[4] = 0x35; }, "other bytes than pasmo"},
        {"a longer binary", [](listing_fixture &f) { f.binary.push_back(0); }, "ends at"},
        {"a line left out", [](listing_fixture &f) { f.listed.pop_back(); }, "lists 9 lines"},
        {"a wrong address", [](listing_fixture &f) { f.listed[6] = "0204 01 34 12\t\t"; }, "listed at 0x0204"},
        // An instruction whose bytes the listing gets wrong would hide the next one.
        {"a wrong length", [](listing_fixture &f) { f.listed[0] = "0200 3e\t\t"; f.listed[1] = "0201\t\t\t"; },
         "the disassembler 2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        listing_fixture f;
        c.spoil(f);
        const z80::listing l = f.read();
        EXPECT_FALSE(l.ok);
        EXPECT_NE(l.failure.find(c.failure), std::string::npos) << l.failure;
    }
}

struct coverage_case {
    z80::layout layout;
    std::string build;
};

std::vector<coverage_case> coverage_cases() {
    std::vector<coverage_case> out;
    for (const z80::layout &l : z80::layouts())
        for (const std::string &build : z80::builds()) out.push_back({l, build});
    return out;
}

struct excused_span {
    std::string label;
    unsigned from, to;
};

// The addresses the build's uncoverable paths span in this layout: from the
// label to the next label the layout assembles. A label of another layout
// only spans nothing here; one the source lacks is named in unknown.
std::vector<excused_span> excused(const z80::listing &list, const coverage_case &c, std::vector<std::string> &unknown) {
    std::vector<excused_span> spans;
    for (const z80::uncoverable &u : z80::uncoverable_paths(c.layout.format)) {
        if (u.build != c.build) continue;
        if (std::find(list.source_labels.begin(), list.source_labels.end(), u.label) == list.source_labels.end())
            unknown.push_back(u.label);
        for (std::size_t i = 0; i < list.labels.size(); ++i) {
            if (list.labels[i].first != u.label) continue;
            const unsigned end = i + 1 < list.labels.size() ? list.labels[i + 1].second : 0x10000;
            spans.push_back({u.label, list.labels[i].second, end});
        }
    }
    return spans;
}

void PrintTo(const coverage_case &c, std::ostream *os) { *os << c.layout.format << "-" << c.build << "-" << c.layout.name; }

class Z80Coverage : public testing::TestWithParam<coverage_case> {};

TEST_P(Z80Coverage, EveryInstructionRuns) {
    const coverage_case &c = GetParam();
    std::string why;
    const std::optional<z80::bytes> code = z80::depacker(c.layout, c.build, why);
    if (!code && why.starts_with("no source")) GTEST_SKIP() << why;
    ASSERT_TRUE(code) << why;
    if (!ZIRP_Z80_HAVE_Z80ASM) GTEST_SKIP() << "z80asm missing: no listing of the instructions";
    const z80::listing list = z80::read_listing(z80::listing_stem(c.layout.format, c.build, c.layout.name),
                                                z80::source_path(c.layout.format, c.build), *code);
    ASSERT_TRUE(list.ok) << list.failure;

    auto executed = std::make_unique<std::array<std::uint8_t, 0x10000>>();
    executed->fill(0);
    const unsigned read_past = z80::allowed_read_past(c.layout.options);
    for (z80::input_class k : z80::input_classes()) {
        if (k == z80::input_class::corpus && !zt::corpus_present()) continue;
        for (const z80::packed_input &in : z80::packed_inputs(k, c.layout))
            if (in.p.ok) z80::run_all(*code, in.p, in.in.data, read_past, executed->data());
    }

    std::vector<std::string> unknown;
    const auto spans = excused(list, c, unknown);
    EXPECT_TRUE(unknown.empty()) << "uncoverable paths listed under labels the source does not have: "
                                 << zt::joined(unknown);
    // A listed path whose every instruction runs is listed no longer than it is true.
    for (const excused_span &span : spans) {
        bool all_run = true;
        for (const z80::instruction &i : list.instructions)
            if (i.address >= span.from && i.address < span.to && !(*executed)[i.address]) all_run = false;
        EXPECT_FALSE(all_run) << span.label << " is listed as a path no input can run, but every instruction of it runs";
    }
    std::ostringstream missed;
    unsigned run = 0, left_out = 0, unexecuted = 0;
    for (const z80::instruction &i : list.instructions) {
        if ((*executed)[i.address]) {
            ++run;
            continue;
        }
        bool is_excused = false;
        for (const excused_span &span : spans) is_excused = is_excused || (i.address >= span.from && i.address < span.to);
        if (is_excused) {
            ++left_out;
            continue;
        }
        ++unexecuted;
        char address[8];
        std::snprintf(address, sizeof address, "0x%04X", i.address);
        missed << "\n  " << address << " " << i.label << " (line " << i.line << "): " << i.text;
    }
    std::printf("%s-%s-%s: %u of %zu instructions executed, %u on paths no input can run\n", c.layout.format.c_str(),
                c.build.c_str(), c.layout.name.c_str(), run, list.instructions.size(), left_out);
    if (unexecuted && !zt::corpus_present())
        GTEST_SKIP() << zt::corpus_absence() << "; without it " << unexecuted << " instructions are not executed:"
                     << missed.str();
    EXPECT_EQ(unexecuted, 0u) << unexecuted << " instructions that no case executes (dead code, or a path that needs an input in "
                              << "tests/z80/z80-rare-" << c.layout.format << ".cpp):" << missed.str();
}

INSTANTIATE_TEST_SUITE_P(Builds, Z80Coverage, testing::ValuesIn(coverage_cases()),
                         [](const testing::TestParamInfo<coverage_case> &info) {
                             return zt::test_name(info.param.layout.format + "_" + info.param.build + "_" +
                                                  info.param.layout.name);
                         });

}  // namespace
