// The built zirp as a user runs it: console output and exit status for
// argument errors and help requests, the configuration review, output
// naming, and the refusals around the input and output files.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "zirp-margin.h"

namespace {

using args_t = std::vector<std::string>;

// Compared character for character with the program's output, so a changed word or space in the
// real help fails the cases that print it. The text ends in an empty line after the closing
// banner, and in a refused run the errors line follows straight after it.
const char *const help_text =
    "======== zirp help ========\n"
    "parameters:\n"
    "-mlz, -hrm, -hst - use MegaLZ, hrum3.5 or hrust1.x format (default is MegaLZ)\n"
    "-g - greedy coding (default is optimal coding)\n"
    "-d - depacking instead of packing (default is packing)\n"
    "\n"
    "-zxh - use zx-specific header for hrum or hrust. DEFAULT is NO HEADER!\n"
    "       Not applicable for MegaLZ. If -zxh is specified, -16, NO -bend and\n"
    "       NO -mlz is forced.\n"
    "\n"
    "-8, -16 - bitstream is in bytes or words in packed file.\n"
    "          Default for MegaLZ is -8, for hrum and hrust is -16.\n"
    "\n"
    "-bend - if -16 specified, this makes words big-endian. Default is little-endian.\n"
    "\n"
    "-maxwinN - maximum lookback window. N is decimal number, which can only be\n"
    "           256,512,1024,2048,4096,8192,16384,32768. Default is format-specific\n"
    "           maximum window: MegaLZ is 4352, hrum is 4096, hrust is 65536.\n"
    "           For given format, window can't be greater than default value\n"
    "\n"
    "usage:\n"
    "zirp [parameter list] <input filename> [<output filename>]\n"
    "\n"
    "if no output filename given, filename is appended with \".mlz\", \".hrm\" or \".hst\"\n"
    "in accordance with format chosen; for depacking \".dpk\" is appended\n"
    "====== zirp help end ======\n"
    "\n";

// Last line of a run stopped by the option parser. Help requests and the run without arguments
// must not show it, which is why it is kept apart from the help text.
const std::string errors_line = "There were errors in arguments.\n";

// Console of a run refused by the option parser: its message, then (for the
// errors that ask for it) an empty line and the help.
std::string refused(const std::string &message, bool with_help) {
    // With help the order is banner, message, empty line, help, errors line. Without help the
    // errors line comes directly under the message. The message is passed without its line feed,
    // which is added here.
    std::string out = zt::banner() + message + "\n";
    if (with_help) out.append("\n").append(help_text);
    return out.append(errors_line);
}

// Configuration review around its variable middle (pack format line to the
// window line).
std::string review(const std::string &middle, const std::string &in, std::size_t inlen, const std::string &out) {
    // The middle has to end in a line feed of its own. The one added after it then makes the empty
    // line in front of "Input file", which is also why other cases can search for that line with a
    // leading line feed.
    return "Configuration review:\n\n" + middle + "\nInput file \"" + in + "\" (" + std::to_string(inlen) +
           " bytes) successfully loaded.\nOutput file \"" + out + "\" created.\n";
}

// Printed after the complete review, because greedy coding is turned down only when packing starts
// and not by the option parser.
const std::string greedy_refused = "zirp-pack:pack() - greedy coding not supported!\n";

// Names of the direct entries of the directory, subdirectories and links included, without
// descending into them. A set makes the comparison independent of the order in which the file
// system returns entries, and an unexpected leftover file shows up as an extra name.
std::set<std::string> listing(const zt::scratch_dir &dir) {
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    return names;
}

// The review's last line, then the statistics line, and nothing after it.
bool ends_with_statistics(const std::string &out, const std::string &review_end) {
    // The displacement depends on the data, so only the shape of the line is checked. For output
    // ending in "is 2.\n" the remainder after the fixed text is "2.\n", cutting two characters
    // leaves "2", and that passes as digits only.
    const std::string stats = "Maximum displacement actually used is ";
    std::size_t at = out.rfind(review_end + stats);
    if (at == std::string::npos) return false;
    // Takes everything up to the end of the output, not just the rest of the line. Text after the
    // statistics would therefore stay in the string and fail either the ending test or the digit
    // test.
    std::string number = out.substr(at + review_end.size() + stats.size());
    if (!number.ends_with(".\n")) return false;
    number.resize(number.size() - 2);
    // The emptiness test is needed because find_first_not_of also returns npos for an empty
    // string, so a line with no number at all would otherwise pass.
    return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
}

// Used to fill the parser's option store to its limit of 16 and one beyond it.
args_t repeated(std::size_t count, const std::string &arg) { return args_t(count, arg); }

// Takes the left side by value, so the option sets in the tables stay unchanged when file names
// are appended. A bare braced list can't be an operand of +, hence the args_t{...} spelled out at
// the calls.
args_t operator+(args_t left, const args_t &right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// Every run that stops before the files are touched: parser messages, help
// requests and their look-alikes.
struct console_case {
    // Arguments after the program name, in command line order. The order matters to the parser:
    // options count as such only before the first file name.
    args_t args;
    std::string expected;   // whole standard output
    // 0 for help requests and for a run without arguments, 1 for whatever the parser refuses.
    int status;
};

// Its 64 bytes are well over the 16 that packing demands, so runs on it are not turned away for
// their length. It is plain data and not a packed stream.
const zt::bytes sample = zt::text_bytes(64);

}  // namespace

TEST(Cli, RunsThatStopBeforeTheFilesPrintExactlyThis) {
    const std::string help = zt::banner() + help_text;
    // The rows also fix which error wins. Sixteen "-d" and a file name give "Redundant", seventeen
    // give "Too many", but sixteen followed by "-x" give "Wrong", so an unknown option is reported
    // ahead of the count. "in.bin -d -g" counts as three file names, because nothing after the
    // first name is taken as an option. A window is measured against the chosen format: 4352 suits
    // MegaLZ but exceeds the 4096 of hrum. Help is recognised only as the first argument, so "-mlz
    // -h" is an error.
    const console_case cases[] = {
        {{}, zt::banner() + "No arguments! Use \"zirp -h\" or \"zirp -help\" for help!\n", 0},
        // help requests: the first character is skipped whatever it is
        {{"-h"}, help, 0},
        {{"-H"}, help, 0},
        {{"-help"}, help, 0},
        {{"-HELP"}, help, 0},
        {{"-hElP"}, help, 0},
        {{"/h"}, help, 0},
        {{"xhelp"}, help, 0},
        {{"hh"}, help, 0},
        {{"-h", "in.bin", "out.bin"}, help, 0},
        {{"-help", "-nonsense", "a", "b", "c"}, help, 0},
        // not help requests
        {{"--help"}, refused("Wrong arguments!", true), 1},
        {{"-hx", "in.bin"}, refused("Wrong arguments!", true), 1},
        {{"-mlz", "-h", "in.bin"}, refused("Wrong arguments!", true), 1},
        {{"-", "in.bin"}, refused("Wrong arguments!", true), 1},
        {{"-maxwin", "in.bin"}, refused("Wrong arguments!", true), 1},
        {{"-mlzx", "in.bin"}, refused("Wrong arguments!", true), 1},
        {{"-maxwin100", "in.bin"}, refused("Wrong arguments!", true), 1},
        {{"-x"}, refused("Wrong arguments!", true), 1},
        // 16 options are stored (and then found redundant); a 17th is one too many
        {repeated(16, "-d") + args_t{"in.bin"}, refused("Redundant arguments!", true), 1},
        {repeated(17, "-d") + args_t{"in.bin"}, refused("Too many arguments!", true), 1},
        {repeated(16, "-d") + args_t{"-x", "in.bin"}, refused("Wrong arguments!", true), 1},
        {{"a", "b", "c"}, refused("Too many filenames specified!", true), 1},
        {{"in.bin", "-d", "-g"}, refused("Too many filenames specified!", true), 1},
        {{"-hrm", "-zxh"}, refused("No filenames specified!", true), 1},
        {{"-d", "-d", "in.bin"}, refused("Redundant arguments!", true), 1},
        {{"-mlz", "-hst", "in.bin"}, refused("Redundant arguments!", true), 1},
        {{"-maxwin256", "-maxwin512", "in.bin"}, refused("Redundant arguments!", true), 1},
        {{"-16", "-8", "-zxh", "-hrm", "in.bin"}, refused("Redundant arguments!", true), 1},
        {{"-8", "-16", "-zxh", "-hrm", "in.bin"},
         refused("There can be only 16bit grouping of bits when ZX-header is active!", false), 1},
        {{"-g", "-d", "in.bin"}, refused("No greedy mode specification for DEpacking!", false), 1},
        {{"-d", "-g", "in.bin"}, refused("No greedy mode specification for DEpacking!", false), 1},
        {{"-zxh", "in.bin"}, refused("There couldn't be zx-header in megalz mode!", false), 1},
        {{"-mlz", "-zxh", "in.bin"}, refused("There couldn't be zx-header in megalz mode!", false), 1},
        {{"-bend", "-zxh", "-hst", "in.bin"},
         refused("There can be only little-endian arrangement of bits when ZX-header is active!", false), 1},
        {{"-maxwin8192", "in.bin"}, refused("Maximum window specified is too big for given packing type!", false), 1},
        {{"-hrm", "-maxwin4352", "in.bin"},
         refused("Maximum window specified is too big for given packing type!", false), 1},
        {{"-maxwin65536", "-mlz", "in.bin"},
         refused("Maximum window specified is too big for given packing type!", false), 1},
    };
    for (const console_case &c : cases) {
        zt::scratch_dir dir;
        // The input really exists, so a run that got past the parser by mistake would have
        // something to pack and would leave a file for the listing to show.
        zt::write_file(dir.file("in.bin"), sample);
        zt::run_result r = zt::run_zirp(c.args, dir.path());
        // The rows share one loop, so the argument list goes into each failure message to tell
        // which row broke.
        std::string context = testing::PrintToString(c.args);
        EXPECT_EQ(r.out, c.expected) << context;
        EXPECT_EQ(r.status, c.status) << context;
        EXPECT_EQ(listing(dir), std::set<std::string>{"in.bin"}) << context << ": no file may be created";
    }
}

// The options appear in different orders and, in the last row, in mixed case, and the review must
// come out the same. Windows equal to the format's own maximum, 4352 for MegaLZ and 65536 for
// hrust, are accepted when given explicitly.
TEST(Cli, ReviewShowsTheConfigurationOfEachOptionSet) {
    struct review_case {
        args_t options;
        // Built from the fragments below in the order the program prints them: format, mode,
        // coding, header line if there is one, bit grouping, window.
        std::string middle;
        std::string out;
    };
    // Part of the three format prefixes because the loop adds "-g" to every option set.
    const std::string greedy = "Pack coding: greedy (sub-optimal but faster).\n";
    const std::string mlz = "Pack format: MegaLZ.\nMode:        packing.\n" + greedy;
    const std::string hrm = "Pack format: Hrum3.5\nMode:        packing.\n" + greedy;
    const std::string hst = "Pack format: Hrust1.x\nMode:        packing.\n" + greedy;
    // Whether a grouping is compatible depends on the format. Bytes suit MegaLZ and not hrum or
    // hrust, and little-endian words are the other way round. Big-endian words are reported as
    // incompatible with all three.
    const std::string bytes_ok = "Bitstream is grouped in bytes -\n compatible with old ZX depackers.\n";
    const std::string bytes_bad = "Bitstream is grouped in bytes -\n INCOMPATIBLE with old ZX depackers!\n";
    const std::string words_ok = "Bitstream is grouped in words -\n words are little-endian, compatible with old ZX depackers.\n";
    const std::string words_le_bad =
        "Bitstream is grouped in words -\n words are little-endian, INCOMPATIBLE with old ZX depackers!\n";
    const std::string words_be_bad =
        "Bitstream is grouped in words -\n words are big-endian, INCOMPATIBLE with old ZX depackers!\n";
    // Takes the effective window. With "-hrm" alone that is the default of 4096, with "-maxwin256
    // -hrm" it is 256.
    auto window = [](int size) { return "Maximum lookback window size is " + std::to_string(size) + " bytes.\n"; };
    // Greedy coding is refused right after the review, which makes the whole
    // console of these packing runs exact.
    const review_case cases[] = {
        {{}, mlz + bytes_ok + window(4352), "in.bin.mlz"},
        {{"-mlz"}, mlz + bytes_ok + window(4352), "in.bin.mlz"},
        {{"-hrm"}, hrm + words_ok + window(4096), "in.bin.hrm"},
        {{"-hst"}, hst + words_ok + window(65536), "in.bin.hst"},
        {{"-hrm", "-zxh"}, hrm + "Header for old ZX hrum3.5 depackers is on.\n" + words_ok + window(4096), "in.bin.hrm"},
        {{"-zxh", "-hrm"}, hrm + "Header for old ZX hrum3.5 depackers is on.\n" + words_ok + window(4096), "in.bin.hrm"},
        {{"-16", "-zxh", "-hst"},
         hst + "Header for old ZX hrust1.x depackers is on.\n" + words_ok + window(65536),
         "in.bin.hst"},
        {{"-mlz", "-16"}, mlz + words_le_bad + window(4352), "in.bin.mlz"},
        {{"-16", "-bend"}, mlz + words_be_bad + window(4352), "in.bin.mlz"},
        {{"-bend"}, mlz + bytes_ok + window(4352), "in.bin.mlz"},   // byte groups have no byte order
        {{"-hst", "-8"}, hst + bytes_bad + window(65536), "in.bin.hst"},
        {{"-hrm", "-8", "-bend"}, hrm + bytes_bad + window(4096), "in.bin.hrm"},
        {{"-hrm", "-bend"}, hrm + words_be_bad + window(4096), "in.bin.hrm"},
        {{"-hst", "-16", "-bend"}, hst + words_be_bad + window(65536), "in.bin.hst"},
        {{"-maxwin4352"}, mlz + bytes_ok + window(4352), "in.bin.mlz"},
        {{"-maxwin256", "-hrm"}, hrm + words_ok + window(256), "in.bin.hrm"},
        {{"-hst", "-maxwin65536"}, hst + words_ok + window(65536), "in.bin.hst"},
        {{"-hst", "-maxwin8192"}, hst + words_ok + window(8192), "in.bin.hst"},
        {{"-MLZ", "-Bend", "-MaxWin4096"}, mlz + bytes_ok + window(4096), "in.bin.mlz"},
    };
    for (const review_case &c : cases) {
        zt::scratch_dir dir;
        zt::write_file(dir.file("in.bin"), sample);
        // The added "-g" goes before "in.bin", since after the name it would be read as the output
        // file.
        zt::run_result r = zt::run_zirp(c.options + args_t{"-g", "in.bin"}, dir.path());
        std::string context = testing::PrintToString(c.options);
        EXPECT_EQ(r.out, zt::banner() + review(c.middle, "in.bin", sample.size(), c.out) + greedy_refused) << context;
        EXPECT_EQ(r.status, 1) << context;
        // The review has already announced the output as created when greedy coding is refused, so
        // this check shows that the announced file is gone again at exit.
        EXPECT_EQ(listing(dir), std::set<std::string>{"in.bin"}) << context << ": a refused run leaves no output";
    }
}

// Depacking has no choice of coding, and the parser refuses "-g" together with "-d", so the
// refusal that makes the packing reviews exact can't be used here. Only the beginning of the
// console is compared.
TEST(Cli, DepackingReviewHasNoCodingLine) {
    struct review_case {
        args_t options;
        std::string middle;
    };
    const review_case cases[] = {
        {{"-d"},
         "Pack format: MegaLZ.\nMode:        depacking.\n"
         "Bitstream is grouped in bytes -\n compatible with old ZX depackers.\n"
         "Maximum lookback window size is 4352 bytes.\n"},
        {{"-d", "-hrm", "-zxh", "-maxwin2048"},
         "Pack format: Hrum3.5\nMode:        depacking.\nHeader for old ZX hrum3.5 depackers is on.\n"
         "Bitstream is grouped in words -\n words are little-endian, compatible with old ZX depackers.\n"
         "Maximum lookback window size is 2048 bytes.\n"},
        {{"-hst", "-bend", "-d"},
         "Pack format: Hrust1.x\nMode:        depacking.\n"
         "Bitstream is grouped in words -\n words are big-endian, INCOMPATIBLE with old ZX depackers!\n"
         "Maximum lookback window size is 65536 bytes.\n"},
    };
    for (const review_case &c : cases) {
        zt::scratch_dir dir;
        zt::write_file(dir.file("in.bin"), sample);
        // The input has no name for the output beside it, so the review must show the built one.
        // "in.bin" does not end in a format extension and becomes "in.bin.dpk".
        zt::run_result r = zt::run_zirp(c.options + args_t{"in.bin"}, dir.path());
        // What the depacker says about this (not packed) input comes after the review.
        std::string expected = zt::banner() + review(c.middle, "in.bin", sample.size(), "in.bin.dpk");
        // If the program prints less than expected, substr returns the shorter text and the
        // comparison fails with both strings shown. It throws nothing, because the start position
        // is 0.
        EXPECT_EQ(r.out.substr(0, expected.size()), expected) << testing::PrintToString(c.options);
    }
}

TEST(Cli, SixteenByteInputPacksToTheExactStream) {
    // 41 42 eight times: the first byte, a literal 0x42 and one match of 14 bytes 2 back.
    zt::scratch_dir dir;
    zt::bytes game;
    // Eight pairs make 16 bytes, the shortest input that packing accepts.
    for (int i = 0; i < 8; ++i) game.insert(game.end(), {0x41, 0x42});
    zt::write_file(dir.file("game"), game);
    // The old file has 100 bytes and the new stream only 8. Writing over it without cutting it
    // would leave 92 old bytes behind, and the exact comparison of the contents would fail.
    zt::write_file(dir.file("game.hrm"), zt::random_bytes(100, 7));   // an old output is replaced whole
    zt::run_result r = zt::run_zirp({"-hrm", "game"}, dir.path());
    EXPECT_EQ(r.status, 0);
    // The displacement of 2 in the last line is the distance of the single match, so the
    // statistics are tied to the stream checked below.
    EXPECT_EQ(r.out, zt::banner() +
                         review("Pack format: Hrum3.5\nMode:        packing.\nPack coding: optimal (slower).\n"
                                "Bitstream is grouped in words -\n"
                                " words are little-endian, compatible with old ZX depackers.\n"
                                "Maximum lookback window size is 4096 bytes.\n",
                                "game", 16, "game.hrm") +
                         "Maximum displacement actually used is 2.\n");
    EXPECT_EQ(zt::to_hex(zt::read_file(dir.file("game.hrm"))), "E3 BF 41 42 FE 00 00 00");
    // Packing must leave its input as it was.
    EXPECT_EQ(zt::read_file(dir.file("game")), game);
}

// The sets cover the three formats, the header, both groupings, both byte orders and a reduced
// window. The depacker gets the same set as the packer, so the two sides have to agree on what
// each option means.
TEST(Cli, PackedFilesDepackToTheInputWithTheSameOptions) {
    const zt::bytes data = zt::text_bytes(3000);
    const args_t option_sets[] = {
        {},
        {"-hrm"},
        {"-hst"},
        {"-hrm", "-zxh"},
        {"-hst", "-zxh"},
        {"-mlz", "-16", "-bend"},
        {"-hrm", "-8"},
        {"-hst", "-bend"},
        {"-hst", "-maxwin1024"},
    };
    for (const args_t &options : option_sets) {
        std::string context = testing::PrintToString(options);
        zt::scratch_dir dir;
        zt::write_file(dir.file("data"), data);
        // Explicit names keep the later checks the same for all formats, with no extension to work
        // out.
        zt::run_result packed = zt::run_zirp(options + args_t{"data", "packed"}, dir.path());
        EXPECT_EQ(packed.status, 0) << context << "\n" << packed.out;
        // Shows at the same time that the review ends as expected, that the statistics follow it
        // and that no further text comes after them.
        EXPECT_TRUE(ends_with_statistics(packed.out, "\nOutput file \"packed\" created.\n")) << context << "\n" << packed.out;
        zt::run_result restored = zt::run_zirp(args_t{"-d"} + options + args_t{"packed", "restored"}, dir.path());
        EXPECT_EQ(restored.status, 0) << context << "\n" << restored.out;
        // nothing follows the review of a good depack
        EXPECT_TRUE(restored.out.ends_with("\nOutput file \"restored\" created.\n")) << context << "\n" << restored.out;
        // Stops here if there is no file to read. Being an ASSERT it leaves the whole test
        // function, so the remaining option sets are not run.
        ASSERT_TRUE(zt::file_exists(dir.file("restored"))) << context;
        EXPECT_EQ(zt::read_file(dir.file("restored")), data) << context;
    }
}

// Packing appends the extension of the format. Depacking first removes that extension if the name
// ends in it, then appends ".dpk": "-d -hst game.hst" gives "game.dpk", while "-d game.hst" runs
// as MegaLZ, keeps the name and gives "game.hst.dpk". The dot belongs to the extension, so "mlz"
// stays whole and ".mlz" shrinks to ".dpk".
TEST(Cli, OutputIsNamedAfterTheInputFormatAndMode) {
    struct naming_case {
        args_t args;
        // Must also occur in args with exactly this spelling, because the preparation of the
        // depacking rows searches for it there.
        std::string in;
        std::string out;
    };
    const naming_case cases[] = {
        {{"game"}, "game", "game.mlz"},
        {{"-hrm", "game"}, "game", "game.hrm"},
        {{"-hst", "game"}, "game", "game.hst"},
        {{"-hrm", "-zxh", "game.bin"}, "game.bin", "game.bin.hrm"},
        {{"game.mlz"}, "game.mlz", "game.mlz.mlz"},
        {{"-d", "game.mlz"}, "game.mlz", "game.dpk"},
        {{"-d", "game.MLZ"}, "game.MLZ", "game.MLZ.dpk"},   // the extension is compared case-sensitively
        {{"-d", "game.hst"}, "game.hst", "game.hst.dpk"},   // not the extension of the default format
        {{"-d", "-hst", "game.hst"}, "game.hst", "game.dpk"},
        {{"-d", "-hrm", "game.hrm"}, "game.hrm", "game.dpk"},
        {{"-d", "-hrm", "game.mlz"}, "game.mlz", "game.mlz.dpk"},
        {{"-d", "game"}, "game", "game.dpk"},
        {{"-d", "game.mlz.x"}, "game.mlz.x", "game.mlz.x.dpk"},
        {{"-d", ".mlz"}, ".mlz", ".dpk"},
        {{"-d", "mlz"}, "mlz", "mlz.dpk"},
        {{"-d", "a"}, "a", "a.dpk"},
        {{"a"}, "a", "a.mlz"},
        // explicit names are used as they are
        {{"game", "out.hrm"}, "game", "out.hrm"},
        {{"-d", "game.mlz", "game.hst"}, "game.mlz", "game.hst"},
        {{"-hst", "game", "noext"}, "game", "noext"},
        {{"game", "-d"}, "game", "-d"},   // a name, not the option: still packing
    };
    for (const naming_case &c : cases) {
        zt::scratch_dir dir;
        std::string context = testing::PrintToString(c.args);
        // A failed run leaves no output, so depacking gets a stream it takes.
        if (c.args[0] == "-d") {
            // Collects the options between "-d" and the input name, so the stream is made in the
            // format the depacker will expect. "-d -hrm game.mlz" yields just "-hrm", and "-d
            // game.mlz" yields an empty list, which means MegaLZ.
            args_t pack_args(c.args.begin() + 1, std::find(c.args.begin(), c.args.end(), c.in));
            zt::write_file(dir.file("source"), sample);
            // The input name is given as an explicit output name, so a hrum stream can be stored
            // as "game.mlz" and the case tests the naming and not the contents.
            ASSERT_EQ(zt::run_zirp(pack_args + args_t{"source", c.in}, dir.path()).status, 0) << context;
            // Removed so that the listing after the run holds just the input and the output.
            std::filesystem::remove(dir.file("source"));
        } else {
            // Also taken by the row "game -d", where "-d" is the second argument and names the
            // output.
            zt::write_file(dir.file(c.in), sample);
        }
        zt::run_result r = zt::run_zirp(c.args, dir.path());
        EXPECT_EQ(r.status, 0) << context << "\n" << r.out;
        EXPECT_NE(r.out.find("\nOutput file \"" + c.out + "\" created.\n"), std::string::npos) << context << "\n" << r.out;
        // The parentheses around the set are needed: the preprocessor doesn't treat braces as
        // grouping and would split the macro argument at the comma.
        EXPECT_EQ(listing(dir), (std::set<std::string>{c.in, c.out})) << context;
    }
}

// Packing needs at least 16 bytes, depacking at least one, and an empty file gets a different
// message in each mode. The upper limit applies to packing hrust with the header.
TEST(Cli, InputLengthsOutsideTheLimitsAreRefusedBeforeAnythingIsWritten) {
    struct length_case {
        args_t args;
        std::size_t size;
        std::string message;
    };
    const std::string too_short = "Input file \"in.bin\" is smaller than 16 bytes - I won't process it!";
    const std::string empty = "Input file \"in.bin\" is empty - I won't process it!";
    const std::string too_long =
        "Input file \"in.bin\" is longer than 65535 bytes - the hrust ZX header can't hold its length!";
    const length_case cases[] = {
        {{"in.bin"}, 15, too_short},
        {{"in.bin"}, 0, too_short},
        {{"-hst", "-zxh", "in.bin", "out"}, 1, too_short},
        {{"-d", "in.bin"}, 0, empty},
        {{"-d", "-hst", "-zxh", "in.bin", "out"}, 0, empty},
        // the header's 16-bit length would read 0 and 4464
        {{"-hst", "-zxh", "in.bin", "out"}, 65536, too_long},
        {{"-zxh", "-hst", "in.bin"}, 70000, too_long},
    };
    for (const length_case &c : cases) {
        // The size is added because some rows have the same arguments and differ only in length.
        std::string context = testing::PrintToString(c.args) + " " + std::to_string(c.size) + " bytes";
        zt::scratch_dir dir;
        const zt::bytes input = zt::text_bytes(c.size);
        zt::write_file(dir.file("in.bin"), input);
        zt::run_result r = zt::run_zirp(c.args, dir.path());
        // The banner and the message are the whole output, so the length is judged before the
        // configuration review is printed.
        EXPECT_EQ(r.out, zt::banner() + c.message + "\n") << context;
        EXPECT_EQ(r.status, 1) << context;
        EXPECT_EQ(listing(dir), std::set<std::string>{"in.bin"}) << context;
        EXPECT_EQ(zt::read_file(dir.file("in.bin")), input) << context;
    }
}

// Counterpart of the refusals: the nearest lengths that must work. These are 16 bytes for packing
// and 65535 for hrust with its header, followed by lengths over 65535 that are fine without that
// header.
TEST(Cli, LengthsAtTheLimitsPackAndDepack) {
    struct limit_case {
        args_t options;
        // The data itself instead of a size, since zero runs and text of the same length make very
        // different work for the packer.
        zt::bytes input;
    };
    const limit_case cases[] = {
        {{"-mlz"}, zt::text_bytes(16)},
        {{"-hst", "-zxh"}, zt::bytes(65535, 0x00)},
        {{"-hst", "-zxh"}, zt::text_bytes(65535)},
        // only the Hrust header has a length field
        {{"-hst"}, zt::bytes(65536, 0x00)},
        {{"-hrm", "-zxh"}, zt::bytes(70000, 0x00)},
    };
    for (const limit_case &c : cases) {
        // Attaches the row to failures reported anywhere in this scope, including those raised
        // inside the round trip helper.
        SCOPED_TRACE(testing::PrintToString(c.options) + " " + std::to_string(c.input.size()) + " bytes");
        zt::scratch_dir dir;
        const zt::bytes stream = zt::cli_round_trip(dir, c.options, c.input);
        // The size test comes before bytes 2 and 3 are read, so a stream that is missing or cut
        // short can't cause an access past its end.
        if (c.options == args_t{"-hst", "-zxh"} && stream.size() >= 4) {
            // The length field holds the unpacked size. The shift binds tighter than the or, so
            // this is byte 2 plus 256 times byte 3: 255 + 255 * 256 = 65535, the largest value the
            // field can hold.
            EXPECT_EQ(stream[2] | stream[3] << 8, 65535);
        }
    }
}

// Inputs that pack to fewer than 16 bytes must come back too.
TEST(Cli, DepackingTakesAnyNonEmptyFile) {
    struct short_case {
        args_t options;
        zt::bytes input;
    };
    zt::bytes two_bytes_eight_times;
    // Gives 16 bytes that hrum packs into 8, half of what packing would demand of its own input.
    for (int i = 0; i < 8; ++i) two_bytes_eight_times.insert(two_bytes_eight_times.end(), {0x41, 0x42});
    const short_case packed_short[] = {
        {{"-mlz"}, zt::bytes(16, 0x00)},
        {{"-mlz", "-16", "-bend"}, zt::bytes(16, 0x00)},
        {{"-hrm"}, two_bytes_eight_times},
        {{"-hrm", "-zxh"}, zt::bytes(16, 0x00)},
        {{"-hst"}, zt::bytes(6912, 0x00)},   // a blank screen
        {{"-hst", "-8"}, zt::bytes(1000, 0x00)},
    };
    for (const short_case &c : packed_short) {
        const std::string context = testing::PrintToString(c.options);
        zt::scratch_dir dir;
        zt::write_file(dir.file("in.bin"), c.input);
        ASSERT_EQ(zt::run_zirp(c.options + args_t{"in.bin", "packed"}, dir.path()).status, 0) << context;
        // Guards the premise. If the packed file had 16 bytes or more, the depacking below would
        // say nothing about short inputs.
        ASSERT_LT(zt::read_file(dir.file("packed")).size(), 16u) << context;
        // No output name is given. "packed" has no format extension to remove, so the result is
        // "packed.dpk" for all formats.
        zt::run_result r = zt::run_zirp(args_t{"-d"} + c.options + args_t{"packed"}, dir.path());
        EXPECT_EQ(r.status, 0) << context << "\n" << r.out;
        EXPECT_TRUE(r.out.ends_with("\nOutput file \"packed.dpk\" created.\n")) << context << "\n" << r.out;
        EXPECT_EQ(zt::read_file(dir.file("packed.dpk")), c.input) << context;
    }

    // What a one- or two-byte file holds is for the format's checker to judge.
    const args_t formats[] = {{"-mlz"}, {"-hrm"}, {"-hrm", "-zxh"}, {"-hst"}, {"-hst", "-zxh"}};
    // Five format settings with two files each. The runs must fail, but in the right place: after
    // the file was loaded, with a message from the depacker, and without leaving an output.
    for (const args_t &options : formats)
        for (const zt::bytes &tiny : {zt::bytes{0x41}, zt::bytes{0x41, 0xFF}}) {
            const std::string context = testing::PrintToString(options) + " " + zt::to_hex(tiny);
            zt::scratch_dir dir;
            zt::write_file(dir.file("tiny"), tiny);
            zt::run_result r = zt::run_zirp(args_t{"-d"} + options + args_t{"tiny", "out"}, dir.path());
            EXPECT_EQ(r.status, 1) << context << "\n" << r.out;
            const std::string loaded =
                "\nInput file \"tiny\" (" + std::to_string(tiny.size()) + " bytes) successfully loaded.\n";
            // Finding this line proves that the length check let the file through, so the exit
            // status 1 comes from a later step.
            EXPECT_NE(r.out.find(loaded), std::string::npos) << context << "\n" << r.out;
            // The last line names the depacker as the source of the refusal.
            EXPECT_TRUE(zt::last_line(r.out).starts_with("zirp-depack-")) << context << "\n" << r.out;
            EXPECT_EQ(listing(dir), std::set<std::string>{"tiny"}) << context;
        }
}

TEST(Cli, SixteenByteInputIsAcceptedInBothModes) {
    zt::scratch_dir dir;
    // The smallest input packing accepts, cut from the start of the sample.
    const zt::bytes input(sample.begin(), sample.begin() + 16);
    zt::write_file(dir.file("in.bin"), input);
    zt::run_result packed = zt::run_zirp({"in.bin"}, dir.path());
    EXPECT_EQ(packed.status, 0) << packed.out;
    EXPECT_NE(packed.out.find("\nInput file \"in.bin\" (16 bytes) successfully loaded.\n"), std::string::npos)
        << packed.out;
    // Bytes after the end marker are never read, so a packed file padded
    // (to a disk sector, say) still depacks.
    zt::bytes packed_stream = zt::read_file(dir.file("in.bin.mlz"));
    // An empty stream would be padded to 16 bytes of filler below and then fail in depacking with
    // a misleading message.
    ASSERT_FALSE(packed_stream.empty());
    while (packed_stream.size() < 16) packed_stream.push_back(0xAA);
    // Named with the extension of the default format, so the run without an output name writes
    // "s.dpk".
    zt::write_file(dir.file("s.mlz"), packed_stream);
    zt::run_result depacked = zt::run_zirp({"-d", "s.mlz"}, dir.path());
    EXPECT_EQ(depacked.status, 0) << depacked.out;
    EXPECT_EQ(zt::read_file(dir.file("s.dpk")), input);
}

// The messages stand alone after the banner: these files are checked before the review is printed.
// A directory is reported in different words as input and as output, since it can't be read as a
// file in one case and can't be created in the other.
TEST(Cli, MissingOrUnusableFilesAreReportedAndNothingIsLeftBehind) {
    struct file_case {
        args_t args;
        std::string message;
        // Contains "dir" in each row because the loop creates it. An "out.bin" appears in no set,
        // so a missing input must not lead to an empty output.
        std::set<std::string> after;   // directory contents after the run
    };
    const file_case cases[] = {
        {{"nope.bin"}, "Cannot open input file \"nope.bin\"!", {"in.bin", "dir"}},
        {{"-d", "nope.bin", "out.bin"}, "Cannot open input file \"nope.bin\"!", {"in.bin", "dir"}},
        {{""}, "Cannot open input file \"\"!", {"in.bin", "dir"}},
        {{"h"}, "Cannot open input file \"h\"!", {"in.bin", "dir"}},   // one character: a name, not help
        {{"dir"}, "Input file \"dir\" is not a regular file - I won't process it!", {"in.bin", "dir"}},
        {{"-d", "-hst", "dir", "out.bin"},
         "Input file \"dir\" is not a regular file - I won't process it!",
         {"in.bin", "dir"}},
        {{"in.bin", "nodir/out.bin"}, "Cannot create output file \"nodir/out.bin\"!", {"in.bin", "dir"}},
        {{"in.bin", "dir"}, "Cannot create output file \"dir\"!", {"in.bin", "dir"}},
    };
    for (const file_case &c : cases) {
        std::string context = testing::PrintToString(c.args);
        zt::scratch_dir dir;
        zt::write_file(dir.file("in.bin"), sample);
        std::filesystem::create_directory(dir.file("dir"));
        zt::run_result r = zt::run_zirp(c.args, dir.path());
        EXPECT_EQ(r.out, zt::banner() + c.message + "\n") << context;
        EXPECT_EQ(r.status, 1) << context;
        EXPECT_EQ(listing(dir), c.after) << context;
        // The listing does not look inside subdirectories, so a file dropped into "dir" has to be
        // looked for separately.
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("dir"))) << context;
        EXPECT_EQ(zt::read_file(dir.file("in.bin")), sample) << context;
    }
}

// Files are compared by identity and not by spelling: "./in.bin", a hard link and a symbolic link
// all count as the input. The sample is not a packed stream, yet the depacking rows expect this
// same message, so the comparison comes before the data is judged.
TEST(Cli, OutputThatIsTheInputItselfIsRefusedAndTheInputKept) {
    struct same_case {
        args_t args;
        std::string in;          // the file that holds the data
        std::string out;         // the name in the message
        // Empty when the row needs no link. The link may stand on either side of the command line,
        // or sit under the name the program would build.
        std::string link_name;   // made before the run, pointing at the input
        // Without meaning when link_name is empty.
        bool symbolic;
    };
    const same_case cases[] = {
        {{"in.bin", "in.bin"}, "in.bin", "in.bin", "", false},
        {{"-d", "in.bin", "in.bin"}, "in.bin", "in.bin", "", false},
        {{"in.bin", "./in.bin"}, "in.bin", "./in.bin", "", false},
        {{"-hst", "in.bin", "hard"}, "in.bin", "hard", "hard", false},
        {{"in.bin", "soft"}, "in.bin", "soft", "soft", true},
        {{"-d", "-hrm", "soft", "in.bin"}, "in.bin", "in.bin", "soft", true},
        // the built name can designate the input too
        {{"in.bin"}, "in.bin", "in.bin.mlz", "in.bin.mlz", true},
        {{"-d", "-hrm", "in.hrm"}, "in.hrm", "in.dpk", "in.dpk", false},
    };
    for (const same_case &c : cases) {
        std::string context = testing::PrintToString(c.args);
        zt::scratch_dir dir;
        zt::write_file(dir.file(c.in), sample);
        if (!c.link_name.empty()) {
            // The symbolic link gets the bare name, which is resolved relative to the directory of
            // the link. A hard link is made from an existing file, so it needs the full path.
            if (c.symbolic)
                std::filesystem::create_symlink(c.in, dir.file(c.link_name));
            else
                std::filesystem::create_hard_link(dir.file(c.in), dir.file(c.link_name));
        }
        // Taken after the link was made, so the comparison at the end also notices a link that the
        // run removed.
        std::set<std::string> before = listing(dir);
        zt::run_result r = zt::run_zirp(c.args, dir.path());
        EXPECT_EQ(r.out, zt::banner() + "Output file \"" + c.out + "\" is the same as input file - I won't overwrite it!\n")
            << context;
        EXPECT_EQ(r.status, 1) << context;
        EXPECT_EQ(listing(dir), before) << context;
        // The decisive check: opening the output for writing would already have emptied the input.
        EXPECT_EQ(zt::read_file(dir.file(c.in)), sample) << context;
    }
}

// Names in any script, with blanks, are used and shown as they are, in both modes.
TEST(Cli, FileNamesInAnyLanguage) {
    // Different scripts, each with a blank in the name, so that both character conversion and
    // argument quoting on the way to the program are exercised.
    const std::string names[] = {"экран игры.scr", "ゲーム 画面.bin", "Ÿ ñ ü ß.dat"};
    const zt::bytes data = zt::text_bytes(2000);
    for (const std::string &name : names) {
        zt::scratch_dir dir;
        zt::write_file(dir.file(name), data);
        zt::run_result packed = zt::run_zirp({"-hst", "-zxh", name}, dir.path());
        EXPECT_EQ(packed.status, 0) << name << "\n" << packed.out;
        // The two lines are searched for as one piece, which also fixes their order and leaves no
        // room for altered characters in either name.
        const std::string files = "\nInput file \"" + name + "\" (2000 bytes) successfully loaded.\nOutput file \"" +
                                  name + ".hst\" created.\n";
        EXPECT_NE(packed.out.find(files), std::string::npos) << name << "\n" << packed.out;
        // Puts a Cyrillic word before each name, so the Japanese one mixes two scripts in one
        // explicit output name.
        const std::string back = "назад " + name;
        zt::run_result restored = zt::run_zirp({"-d", "-hst", "-zxh", name + ".hst", back}, dir.path());
        EXPECT_EQ(restored.status, 0) << name << "\n" << restored.out;
        EXPECT_EQ(listing(dir), (std::set<std::string>{name, name + ".hst", back})) << name;
        // A missing file has already been reported by the listing. Skipping the read lets the loop
        // go on to the next name.
        if (zt::file_exists(dir.file(back))) {
            EXPECT_EQ(zt::read_file(dir.file(back)), data) << name;
        }
        // The identity check has to work for these names too, and the message must repeat the path
        // with its "./" as given.
        zt::run_result same = zt::run_zirp({name, "./" + name}, dir.path());
        EXPECT_EQ(same.out, zt::banner() + "Output file \"./" + name + "\" is the same as input file - I won't overwrite it!\n")
            << name;
    }
}

// ---------------------------------------------------------------------------
// Standard output and standard error: what goes where, in which order, and an
// output that would share a stream with the console text.

namespace {

// Turns file contents into a string, so console text redirected to a file can be compared like
// captured text.
std::string text_of(const zt::bytes &b) { return std::string(b.begin(), b.end()); }

// The summary line a successful packing run prints on standard error.
std::string summary_line(std::size_t inlen, const zt::bytes &packed, const args_t &options) {
    // Must come before the margin is computed: inplace_margin receives only the stream and its
    // size, so the options reach it through this configuration.
    zt::configure(options);
    LONG margin = 0;
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns a string. After a failure the line is still built.
    EXPECT_TRUE(inplace_margin(packed.data(), static_cast<ULONG>(packed.size()), margin));
    char line[160];
    // The percentage is packed size over input size: 3000 bytes into 1200 would read "(40.0%)".
    // The input length must not be zero. The margin is cast to long to match %ld whatever type
    // LONG is.
    std::snprintf(line, sizeof line, "Packed %zu bytes into %zu (%.1f%%); in-place depacking margin: %ld bytes.\n", inlen,
                  packed.size(), 100.0 * static_cast<double>(packed.size()) / static_cast<double>(inlen),
                  static_cast<long>(margin));
    return line;
}

}  // namespace

// Under wine too: a Windows build must not turn the line ends into CR LF.
TEST(StandardStreams, SummaryFollowsTheConsoleTextAndEndsInALineFeed) {
    const zt::bytes data = zt::text_bytes(3000);
    for (const args_t &options : {args_t{"-hst"}, args_t{"-hrm", "-zxh"}, args_t{"-mlz"}}) {
        const std::string context = zt::joined(options);
        zt::scratch_dir dir;
        zt::write_file(dir.file("in.bin"), data);
        // Default streams keep standard output and standard error apart, so each can be compared
        // on its own.
        const zt::run_result apart = zt::run_zirp_with(options + args_t{"in.bin", "out"}, dir.path(), {});
        ASSERT_EQ(apart.status, 0) << context << "\n" << apart.out;
        // Compares the whole of standard error, so an additional message or a carriage return
        // before the line feed fails here.
        EXPECT_EQ(apart.err, summary_line(data.size(), zt::read_file(dir.file("out")), options)) << context;
        EXPECT_TRUE(ends_with_statistics(apart.out, "Output file \"out\" created.\n")) << context << "\n" << apart.out;

        // 2>&1 | cat: the summary comes last, after all of standard output
        zt::run_streams joined;
        joined.stderr_to_stdout = true;
        // Repeats the run with the same input and names. The output of the first run is replaced,
        // and the console text must not change because of it.
        const zt::run_result together = zt::run_zirp_with(options + args_t{"in.bin", "out"}, dir.path(), joined);
        EXPECT_EQ(together.status, 0) << context;
        // Holds only if all of standard output has been written out before the summary. Text still
        // waiting in a buffer at that moment would appear after it.
        EXPECT_EQ(together.out, apart.out + apart.err) << context;
    }
}

// The summary belongs to a run that made its output; depacking has none.
TEST(StandardStreams, OnlyASuccessfulPackingRunPrintsTheSummary) {
    struct silent_case {
        args_t args;
        int status;
    };
    std::vector<silent_case> cases = {
        {{"-hst", "in.bin", ""}, 1},   // packs, then cannot give the output its name
        {{"-g", "-hrm", "in.bin", "out"}, 1},
        {{"-d", "-hst", "in.bin", "out"}, 1},
        {{"-d", "-hst", "in.hst", "back"}, 0},
        {{"-hst", "nope.bin", "out"}, 1},
        {{"-hst", "-x", "in.bin"}, 1},
    };
    // Writes to /dev/full fail for lack of space, which gives a run that packs but can't store its
    // result. The device exists only for a native program.
    if (zt::native_binary()) cases.push_back({{"-hrm", "in.bin", "/dev/full"}, 1});
    zt::scratch_dir dir;
    zt::write_file(dir.file("in.bin"), zt::text_bytes(3000));
    // Provides the real packed stream for the one row that depacks successfully. All rows share
    // this directory, so it has to be made before the loop.
    ASSERT_EQ(zt::run_zirp({"-hst", "in.bin", "in.hst"}, dir.path()).status, 0);
    for (const silent_case &c : cases) {
        const zt::run_result r = zt::run_zirp_with(c.args, dir.path(), {});
        EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.args) << "\n" << r.out;
        EXPECT_EQ(r.err, "") << testing::PrintToString(c.args);
    }
}

// Data written where standard output (or, in packing mode, the summary) goes
// would be mixed with the console text: refused before any file is written.
TEST(StandardStreams, OutputThatIsAStandardStreamIsRefused) {
    struct stream_case {
        args_t args;
        zt::run_streams streams;
        // Such rows are skipped when the program is not a native binary.
        bool posix_only;   // names or files that only POSIX systems have
        std::string stream;   // the stream in the message
    };
    // Redirects one stream to a file and leaves the rest of the settings at their defaults.
    auto to_stdout = [](const std::string &path) {
        zt::run_streams s;
        s.stdout_path = path;
        return s;
    };
    auto to_stderr = [](const std::string &path) {
        zt::run_streams s;
        s.stderr_path = path;
        return s;
    };
    const std::string out = "standard output - I won't mix data with console text!";
    const std::string err = "standard error - I won't mix data with the summary!";
    // The same file is reached by its own name, through /dev paths and through a link, so
    // comparing names would not be enough. One row has no redirection at all, and there
    // /dev/stdout is whatever the test captures through.
    const stream_case cases[] = {
        {{"-hst", "in.bin", "console.txt"}, to_stdout("console.txt"), false, out},
        {{"-d", "-hst", "in.hst", "console.txt"}, to_stdout("console.txt"), false, out},
        {{"-hst", "in.bin", "/dev/stdout"}, to_stdout("console.txt"), true, out},
        {{"-hrm", "in.bin", "/dev/fd/1"}, to_stdout("console.txt"), true, out},
        {{"-hst", "in.bin", "link"}, to_stdout("console.txt"), true, out},
        {{"-hst", "in.bin", "/dev/stdout"}, {}, true, out},   // a pipe
        {{"-hst", "in.bin", "summary.txt"}, to_stderr("summary.txt"), false, err},
        {{"-hst", "in.bin", "/dev/stderr"}, to_stderr("summary.txt"), true, err},
    };
    for (const stream_case &c : cases) {
        if (c.posix_only && !zt::native_binary()) continue;
        const std::string context = testing::PrintToString(c.args);
        zt::scratch_dir dir;
        zt::write_file(dir.file("in.bin"), sample);
        // Makes a valid stream for the depacking row, so the only reason left to refuse it is the
        // shared output.
        ASSERT_EQ(zt::run_zirp({"-hst", "in.bin", "in.hst"}, dir.path()).status, 0);
        // Points to the file that receives standard output, by a name relative to the link's own
        // directory.
        if (zt::native_binary()) std::filesystem::create_symlink("console.txt", dir.file("link"));
        // Both files are made empty for each row, whether or not a stream is redirected to them.
        // The later read of "summary.txt" then works in all rows, and the listing is complete
        // before the run.
        zt::write_file(dir.file(c.streams.stdout_path.empty() ? "console.txt" : c.streams.stdout_path), {});
        zt::write_file(dir.file(c.streams.stderr_path.empty() ? "summary.txt" : c.streams.stderr_path), {});
        const std::set<std::string> before = listing(dir);

        const zt::run_result r = zt::run_zirp_with(c.args, dir.path(), c.streams);
        EXPECT_EQ(r.status, 1) << context;
        // The output name is the last argument in all rows, and the message shows it as typed and
        // not the file it resolves to.
        const std::string console = zt::banner() + "Output file \"" + c.args.back() + "\" is the same as " + c.stream + "\n";
        // Redirected text has to be read from the file, otherwise the captured text is used.
        // Equality with the whole message also shows that no packed data got in between.
        EXPECT_EQ(c.streams.stdout_path.empty() ? r.out : text_of(zt::read_file(dir.file("console.txt"))), console)
            << context;
        // Empty in both kinds of row: no summary from a refused run, and no packed data when this
        // file was named as the output.
        EXPECT_EQ(zt::read_file(dir.file("summary.txt")), zt::bytes{}) << context;
        EXPECT_EQ(listing(dir), before) << context;
    }

    // The null device keeps nothing: data and console text can both go there.
    if (zt::native_binary()) {
        zt::scratch_dir dir;
        zt::write_file(dir.file("in.bin"), sample);
        // Output and standard output are the same device here, which the rows above would lead one
        // to expect to be refused. The null device is the exception.
        const zt::run_result r = zt::run_zirp_with({"-hst", "in.bin", "/dev/null"}, dir.path(), to_stdout("/dev/null"));
        // The console text went to the null device as well, so the exit status is what remains to
        // check.
        EXPECT_EQ(r.status, 0);
    }
}
