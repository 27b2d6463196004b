// Every instruction of every build and layout runs in some Z80 case: over all
// input classes, apart and in place, interrupts off and on. An instruction no
// case executes is either dead code or a path without a test; the failure
// names each by address, label and source line. Inputs for rare paths go in
// the format's z80-rare-<format>.cpp, beside the paths no input can run.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>

#include "support.h"
#include "z80-harness.h"
#include "z80-inputs.h"
#include "z80-listing.h"

namespace {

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

// The addresses the build's uncoverable paths span in this layout: from the
// label to the next label the layout assembles.
std::vector<std::pair<unsigned, unsigned>> excused(const z80::listing &list, const coverage_case &c,
                                                   std::vector<std::string> &unknown) {
    std::vector<std::pair<unsigned, unsigned>> spans;
    for (const z80::uncoverable &u : z80::uncoverable_paths(c.layout.format)) {
        if (u.build != c.build) continue;
        bool found = false;
        for (std::size_t i = 0; i < list.labels.size(); ++i) {
            if (list.labels[i].first != u.label) continue;
            found = true;
            const unsigned end = i + 1 < list.labels.size() ? list.labels[i + 1].second : 0x10000;
            spans.push_back({list.labels[i].second, end});
        }
        if (!found) unknown.push_back(u.label);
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
    ASSERT_TRUE(list.failure.empty()) << list.failure;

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
    std::ostringstream missed;
    unsigned run = 0, left_out = 0, unexecuted = 0;
    for (const z80::instruction &i : list.instructions) {
        if ((*executed)[i.address]) {
            ++run;
            continue;
        }
        bool is_excused = false;
        for (const auto &[from, to] : spans) is_excused = is_excused || (i.address >= from && i.address < to);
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
