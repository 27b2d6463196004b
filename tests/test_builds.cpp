// Another build of zirp (zirp.exe under wine, say), named by ZIRP_TEST_BINARY
// and ZIRP_TEST_RUNNER, against this build's own: the same console text, exit
// status and packed bytes for every corpus file in every format.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace {

using args_t = std::vector<std::string>;

class OtherBuild : public testing::TestWithParam<std::string> {};

TEST_P(OtherBuild, PacksTheCorpusFileLikeThisBuild) {
    ZT_SKIP_WITHOUT_CORPUS();
    if (!zt::foreign_binary()) GTEST_SKIP() << "ZIRP_TEST_BINARY names no other build of zirp";
    const args_t option_sets[] = {{"-mlz"}, {"-hrm"}, {"-hst"}, {"-hrm", "-zxh"}, {"-hst", "-zxh"}, {"-hst", "-8"}};
    const zt::bytes input = zt::corpus_file(GetParam());
    for (const args_t &options : option_sets) {
        const std::string context = zt::joined(options);
        // Two directories, the same names: the console texts must match too.
        zt::scratch_dir here, there;
        zt::write_file(here.file("in.bin"), input);
        zt::write_file(there.file("in.bin"), input);
        args_t args = options;
        args.insert(args.end(), {"in.bin", "out.pak"});
        const zt::run_result mine = zt::run_native_zirp(args, here.path());
        const zt::run_result other = zt::run_zirp(args, there.path());
        EXPECT_EQ(other.out, mine.out) << context;
        EXPECT_EQ(other.status, mine.status) << context;
        EXPECT_EQ(zt::file_exists(there.file("out.pak")), zt::file_exists(here.file("out.pak"))) << context;
        if (mine.status == 0) {
            EXPECT_TRUE(zt::read_file(there.file("out.pak")) == zt::read_file(here.file("out.pak"))) << context;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, OtherBuild, testing::ValuesIn(zt::corpus_names()),
                         [](const testing::TestParamInfo<std::string> &info) { return zt::test_name(info.param); });

}  // namespace
