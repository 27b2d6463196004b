// Option parser, called directly: string folding, the stable type sort, the
// window table, and what parse_args leaves in wrk for a few option sets.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "zirp-globals.h"
#include "zirp-parsearg.h"

namespace {

// Outcome of one parse_args call: its return value and the text it wrote to stdout.
struct parsed {
    ULONG result;
    std::string said;
};

// Runs parse_args on "zirp" followed by args, capturing what it prints.
parsed parse(const std::vector<std::string> &args) {
    // argv points into these strings, which are gone once parse() returns. The tests read
    // wrk.fname_in and wrk.fname_out after that, so they rely on parse_args keeping its own
    // copies.
    std::vector<std::string> store{"zirp"};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // Pointers are taken once the vector has its final size; a later push_back could move the
    // strings and leave argv dangling.
    for (auto &s : store) argv.push_back(s.data());
    // The closing null follows the convention for main's argv and is not counted: parse({}) passes
    // a count of 1.
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    ULONG result = parse_args(static_cast<int>(store.size()), argv.data());
    // Fetching the text also ends the capture, so the next parse() can start its own.
    return {result, testing::internal::GetCapturedStdout()};
}

std::vector<std::string> repeated(std::size_t count, const std::string &arg) {
    return std::vector<std::string>(count, arg);
}

// parse_args writes its results to the global wrk, so each test gets it freshly initialised and
// frees it afterwards.
class ParseArgs : public testing::Test {
protected:
    void SetUp() override { init_globals(); }
    void TearDown() override { free_globals(); }
    // Between the cases of one table: release the names, start from the defaults.
    static void reset() {
        free_globals();
        init_globals();
    }
};

}  // namespace

TEST(CmpStrNocase, FoldsOnlyAsciiLowerCaseAndComparesUnsignedBytes) {
    struct row {
        const char *left, *right;
        // Compared for equality, so the sign alone is not enough: the result has to be exactly -1,
        // 0 or 1.
        LONG expected;
    };
    // Several pairs lie exactly 32 apart, the distance between lower and upper case: '`' and '@',
    // '{' and '[', 0xE0 and 0xC0. Folding beyond a-z would make them equal. The '_' row fixes the
    // direction: folded to lower case, 'z' (122) would rank above '_' (95).
    const row rows[] = {
        {"", "", 0},
        {"abc", "ABC", 0},
        {"MaxWin4096", "maxwin4096", 0},
        {"a", "b", -1},
        {"B", "a", 1},
        {"ab", "abc", -1},   // a proper beginning compares smaller
        {"abc", "ab", 1},
        {"", "a", -1},
        {"a", "", 1},
        {"a", "[", -1},      // 'a' folds to 'A' (65), below '[' (91)
        {"_", "z", 1},       // '_' (95) above 'Z' (90)
        {"`", "@", 1},       // '`' (96) and '{' (123) are not letters: unchanged
        {"{", "[", 1},
        {"\xe0", "a", 1},    // bytes above 127 are unsigned and never folded
        {"\xe0", "\xc0", 1},
        {"\xc0", "\xe0", -1},
        {"hst", "hrm", 1},
    };
    for (const row &r : rows)
        EXPECT_EQ(cmp_str_nocase(r.left, r.right), r.expected) << '"' << r.left << "\" vs \"" << r.right << '"';
}

TEST(SortArgs, SortsByTypeKeepingCommandLineOrderWithinAType) {
    struct row {
        std::vector<argtbl> input;
        ULONG argsize;
        std::vector<std::string> expected;   // names after the sort, "-" for an empty slot
    };
    // In the first row the types are 3, 1, 3, 2, 3, 1. The two of type 1 come first as d, x, and
    // the three of type 3 stay as hst, mlz, hrm, which is not alphabetical.
    const row rows[] = {
        {{{"hst", 3}, {"d", 1}, {"mlz", 3}, {"g", 2}, {"hrm", 3}, {"x", 1}}, 6, {"d", "x", "g", "hst", "mlz", "hrm"}},
        {{{"maxwin256", 7}, {"bend", 6}, {"16", 5}, {"zxh", 4}, {"hrm", 3}, {"g", 2}, {"d", 1}},
         7,
         {"d", "g", "hrm", "zxh", "16", "bend", "maxwin256"}},
        {{{nullptr, 255}, {"zxh", 4}, {nullptr, 255}, {"d", 1}}, 4, {"d", "zxh", "-", "-"}},
        // only the first argsize entries take part
        {{{"zxh", 4}, {"hrm", 3}, {"d", 1}}, 2, {"hrm", "zxh", "d"}},
        {{{"zxh", 4}, {"d", 1}}, 1, {"zxh", "d"}},
        {{{"zxh", 4}, {"d", 1}}, 0, {"zxh", "d"}},
    };
    for (const row &r : rows) {
        std::vector<argtbl> args = r.input;
        sort_args(args.data(), r.argsize);
        std::vector<std::string> names;
        // Walks the whole vector, not just argsize entries, so an entry moved beyond the sorted
        // part would show up.
        for (const argtbl &a : args) names.push_back(a.name ? a.name : "-");
        EXPECT_EQ(names, r.expected) << "argsize " << r.argsize;
    }
}

// Type 255 marks an empty slot and is larger than the types 1 to 7 used for options, so an
// ordinary ascending sort pushes the gaps behind the options.
TEST(SortArgs, EmptySlotsOfAFullStoreGatherAtTheEnd) {
    std::vector<argtbl> store(16, argtbl{nullptr, 255});
    store[3] = {"hrm", 3};
    store[7] = {"d", 1};
    store[15] = {"zxh", 4};
    sort_args(store.data(), 16);
    EXPECT_STREQ(store[0].name, "d");
    EXPECT_STREQ(store[1].name, "hrm");
    EXPECT_STREQ(store[2].name, "zxh");
    for (std::size_t i = 3; i < 16; ++i) {
        EXPECT_EQ(store[i].name, nullptr) << i;
        EXPECT_EQ(store[i].type, 255u) << i;
    }
}

TEST(GetMaxwin, KnowsTheTenWindowNamesInAnyCase) {
    struct row {
        const char *name;
        LONG expected;
    };
    // Zero means the name is unknown. The near misses maxwin25 and maxwin2560 show that neither a
    // beginning of a name nor a longer one is accepted.
    const row rows[] = {
        {"maxwin256", 256},     {"maxwin512", 512},     {"maxwin1024", 1024},   {"maxwin2048", 2048},
        {"maxwin4096", 4096},   {"maxwin4352", 4352},   {"maxwin8192", 8192},   {"maxwin16384", 16384},
        {"maxwin32768", 32768}, {"maxwin65536", 65536}, {"MAXWIN256", 256},     {"MaxWin4096", 4096},
        {"maxwin", 0},          {"maxwin128", 0},       {"maxwin2560", 0},      {"maxwin25", 0},
        {"", 0},                {"mlz", 0},             {"256", 0},
    };
    for (const row &r : rows) EXPECT_EQ(get_maxwin(r.name), r.expected) << r.name;
}

TEST(MatchArg, ReturnsTheTableEntryOrNull) {
    struct row {
        const char *argument;
        int index;   // into default_arg_table, -1 for no match
    };
    // The indexes follow the order of default_arg_table, so reordering that table means updating
    // them. Names are given without the dash: "-d" finds nothing.
    const row rows[] = {
        {"d", 0},      {"G", 1},  {"mlz", 2},       {"HRM", 3},          {"Hst", 4},    {"zxh", 5},
        {"8", 6},      {"16", 7}, {"bEnD", 8},      {"maxwin256", 9},    {"MaxWin65536", 18},
        {"", -1},      {"h", -1}, {"help", -1},     {"maxwin", -1},      {"mlzx", -1},  {"-d", -1},
        {"maxwin100", -1},
    };
    for (const row &r : rows) {
        const argtbl *got = match_arg(r.argument);
        if (r.index < 0)
            EXPECT_EQ(got, nullptr) << r.argument;
        else
            EXPECT_EQ(got, &default_arg_table[r.index]) << r.argument;
    }
}

TEST_F(ParseArgs, NoArgumentsPrintsTheHintAndAsksForNothing) {
    parsed p = parse({});
    EXPECT_EQ(p.result, 0u);
    EXPECT_EQ(p.said, "No arguments! Use \"zirp -h\" or \"zirp -help\" for help!\n");
}

TEST_F(ParseArgs, HelpRequestLooksAtNothingElse) {
    // An unknown option and three file names would each be refused in a normal run; here neither
    // produces a message.
    parsed p = parse({"-h", "-nonsense", "a", "b", "c"});
    EXPECT_EQ(p.result, ARGS_HELP);
    EXPECT_EQ(p.said, "");
    EXPECT_EQ(wrk.fname_in, nullptr);
    EXPECT_EQ(wrk.fname_out, nullptr);
}

TEST_F(ParseArgs, OptionSetsGiveTheirConfiguration) {
    struct row {
        std::vector<std::string> options;
        ULONG packtype, mode, greedy, zxheader, wordbit, bigend, fullbits, maxwin;
    };
    // Values follow the order of the fields above. For -maxwin1024 -bend -8 -hst, the format first
    // brings window 65536 and wordbit 1; then -8 clears wordbit, -bend sets bigend and the window
    // drops to 1024. With -hst applied last, 65536 would be back.
    const row rows[] = {
        {{}, 1, 0, 0, 0, 0, 0, 0, 4352},
        {{"-mlz"}, 1, 0, 0, 0, 0, 0, 0, 4352},
        {{"-hrm"}, 2, 0, 0, 0, 1, 0, 1, 4096},
        {{"-hst"}, 3, 0, 0, 0, 1, 0, 1, 65536},
        {{"-g"}, 1, 0, 1, 0, 0, 0, 0, 4352},
        {{"-zxh", "-hrm"}, 2, 0, 0, 1, 1, 0, 1, 4096},
        {{"-16", "-zxh", "-hst"}, 3, 0, 0, 1, 1, 0, 1, 65536},
        {{"-mlz", "-16"}, 1, 0, 0, 0, 1, 0, 0, 4352},   // words stay lazy
        {{"-bend", "-16"}, 1, 0, 0, 0, 1, 1, 0, 4352},
        // the format is applied first, whatever its place: it would reset the others
        {{"-maxwin1024", "-bend", "-8", "-hst"}, 3, 0, 0, 0, 0, 1, 1, 1024},   // bytes stay eager
        {{"-d", "-hrm", "-maxwin256"}, 2, 1, 0, 0, 1, 0, 1, 256},
        {{"-maxwin4352"}, 1, 0, 0, 0, 0, 0, 0, 4352},
        {{"-hrm", "-maxwin4096"}, 2, 0, 0, 0, 1, 0, 1, 4096},
        {{"-hst", "-maxwin65536"}, 3, 0, 0, 0, 1, 0, 1, 65536},
        {{"-D", "-HST", "-MaxWin8192"}, 3, 1, 0, 0, 1, 0, 1, 8192},
    };
    for (const row &r : rows) {
        std::vector<std::string> args = r.options;
        args.push_back("in.bin");
        parsed p = parse(args);
        std::string context = testing::PrintToString(r.options);
        // Stops the test on a refusal, since wrk may then be only partly configured.
        ASSERT_EQ(p.result, ARGS_GO_ON) << context << ": " << p.said;
        EXPECT_EQ(p.said, "") << context;
        EXPECT_EQ(wrk.packtype, r.packtype) << context;
        EXPECT_EQ(wrk.mode, r.mode) << context;
        EXPECT_EQ(wrk.greedy, r.greedy) << context;
        EXPECT_EQ(wrk.zxheader, r.zxheader) << context;
        EXPECT_EQ(wrk.wordbit, r.wordbit) << context;
        EXPECT_EQ(wrk.bigend, r.bigend) << context;
        EXPECT_EQ(wrk.fullbits, r.fullbits) << context;
        EXPECT_EQ(wrk.maxwin, r.maxwin) << context;
        EXPECT_STREQ(wrk.fname_in, "in.bin") << context;
        EXPECT_EQ(wrk.fname_out, nullptr) << context;
        // parse() does not restore wrk itself, so settings such as greedy from the -g row could
        // otherwise leak into the next row.
        reset();
    }
}

TEST_F(ParseArgs, ArgumentsAfterTheFirstFileNameAreFileNames) {
    parsed p = parse({"-hrm", "in.bin", "-d"});
    ASSERT_EQ(p.result, ARGS_GO_ON) << p.said;
    // The trailing -d would set mode to 1 if it were still read as an option.
    EXPECT_EQ(wrk.mode, 0u);
    EXPECT_EQ(wrk.packtype, PK_HRM);
    EXPECT_STREQ(wrk.fname_in, "in.bin");
    EXPECT_STREQ(wrk.fname_out, "-d");
}

TEST_F(ParseArgs, EmptyFirstArgumentIsTheInputName) {
    parsed p = parse({""});
    ASSERT_EQ(p.result, ARGS_GO_ON) << p.said;
    // EXPECT_STREQ tells an empty string from a null pointer, so this also shows that a name was
    // stored.
    EXPECT_STREQ(wrk.fname_in, "");
    EXPECT_EQ(wrk.fname_out, nullptr);
}

TEST_F(ParseArgs, SixteenOptionsAreStoredTheSeventeenthIsTooMany) {
    struct row {
        std::vector<std::string> args;
        ULONG result;
        std::string said;
    };
    std::vector<std::string> sixteen = repeated(16, "-d");
    std::vector<std::string> seventeen = repeated(17, "-d");
    std::vector<std::string> sixteen_and_unknown = sixteen;
    sixteen_and_unknown.push_back("-q");
    // The last row also has seventeen options, yet reports the unknown one: -q is rejected before
    // the full store matters.
    const row rows[] = {
        // all sixteen reach the sorted walk, which finds the repeated type
        {sixteen, 257, "Redundant arguments!\n"},
        {seventeen, 257, "Too many arguments!\n"},
        {sixteen_and_unknown, 257, "Wrong arguments!\n"},
    };
    for (const row &r : rows) {
        std::vector<std::string> args = r.args;
        // With a file name present, a missing name cannot be the reason for the refusal.
        args.push_back("in.bin");
        parsed p = parse(args);
        EXPECT_EQ(p.result, r.result) << r.args.size() << " options";
        EXPECT_EQ(p.said, r.said) << r.args.size() << " options";
        reset();
    }
}

TEST_F(ParseArgs, RefusalKeepsWhatWasAppliedAndCopiedBeforeIt) {
    parsed p = parse({"-hrm", "-maxwin8192", "in.bin", "out.bin"});
    EXPECT_EQ(p.result, ARGS_ERROR);
    EXPECT_EQ(p.said, "Maximum window specified is too big for given packing type!\n");
    EXPECT_EQ(wrk.packtype, PK_HRM);
    // This is the window set by -hrm, not the initial 4352: the format had taken effect before
    // 8192 was refused.
    EXPECT_EQ(wrk.maxwin, 4096u);
    EXPECT_STREQ(wrk.fname_in, "in.bin");
    EXPECT_STREQ(wrk.fname_out, "out.bin");
}

TEST_F(ParseArgs, NameErrorsComeBeforeAnyOptionIsApplied) {
    struct row {
        std::vector<std::string> args;
        std::string said;
    };
    // Both rows carry -hst, which would change packtype if applied; the second adds -zxh for the
    // zxheader check.
    const row rows[] = {
        {{"-hst", "a", "b", "c"}, "Too many filenames specified!\n"},
        {{"-hst", "-zxh"}, "No filenames specified!\n"},
    };
    for (const row &r : rows) {
        parsed p = parse(r.args);
        // Name errors also set the help flag, unlike the refusal of a too large window, which
        // returns ARGS_ERROR alone.
        EXPECT_EQ(p.result, ARGS_ERROR | ARGS_HELP) << r.said;
        EXPECT_EQ(p.said, r.said);
        EXPECT_EQ(wrk.packtype, PK_MLZ) << r.said;
        EXPECT_EQ(wrk.zxheader, 0u) << r.said;
        reset();
    }
}
