// The user's input file survives every run, successful or refused: same
// bytes, same inode, same modification time, same permissions. Outputs that
// would land on the input (by name, path, hard or symbolic link) are refused.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace fs = std::filesystem;

namespace {

using args_t = std::vector<std::string>;

// Everything about a file that a run could disturb.
struct file_state {
    bool exists = false;
    zt::bytes contents;
    ino_t inode = 0;
    mode_t mode = 0;
    off_t size = 0;
    blkcnt_t blocks = 0;
    timespec mtime{};
};

file_state state_of(const std::string &path, bool with_contents = true) {
    file_state s;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.inode = st.st_ino;
    s.mode = st.st_mode;
    s.size = st.st_size;
    s.blocks = st.st_blocks;
    s.mtime = st.st_mtim;
    if (with_contents && S_ISREG(st.st_mode)) s.contents = zt::read_file(path);
    return s;
}

void expect_unchanged(const file_state &before, const file_state &after, const std::string &context) {
    ASSERT_TRUE(after.exists) << context;
    EXPECT_EQ(after.inode, before.inode) << context;
    EXPECT_EQ(after.mode, before.mode) << context;
    EXPECT_EQ(after.size, before.size) << context;
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec) << context;
    EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec) << context;
    EXPECT_TRUE(after.contents == before.contents) << context << ": contents changed";
}

std::set<std::string> listing(const std::string &dir) {
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

const zt::bytes data = zt::text_bytes(3000);

struct run_case {
    std::string name;
    std::function<void(const zt::scratch_dir &)> setup;  // in.bin and the empty directory d are there already
    args_t args;
    int status;
    std::string kept;       // the file that must survive
    std::string new_file;   // the file the run creates or rewrites ("" for none)
    args_t restore;         // a successful pack: the depacking options that give the data back from new_file
};

void pack_to(const zt::scratch_dir &dir, const args_t &options, const std::string &name) {
    args_t args = options;
    args.push_back("in.bin");
    args.push_back(name);
    ASSERT_EQ(zt::run_zirp(args, dir.path()).status, 0);
}

void write_empty(const zt::scratch_dir &dir) { zt::write_file(dir.file("empty"), {}); }

TEST(InputIntegrity, InputIsUntouchedByEveryKindOfRun) {
    auto link_to_input = [](const std::string &link, bool symbolic) {
        return [link, symbolic](const zt::scratch_dir &dir) {
            if (symbolic) fs::create_symlink("in.bin", dir.file(link));
            else fs::create_hard_link(dir.file("in.bin"), dir.file(link));
        };
    };
    auto nothing = [](const zt::scratch_dir &) {};
    const run_case cases[] = {
        {"pack, default name", nothing, {"in.bin"}, 0, "in.bin", "in.bin.mlz", {"-d"}},
        {"pack over an existing output", [](const zt::scratch_dir &dir) { zt::write_file(dir.file("out"), {1, 2, 3}); },
         {"-hst", "-zxh", "in.bin", "out"}, 0, "in.bin", "out", {"-d", "-hst", "-zxh"}},
        {"pack a read-only input",
         [](const zt::scratch_dir &dir) { fs::permissions(dir.file("in.bin"), fs::perms::owner_read); },
         {"-hrm", "-8", "in.bin", "out"}, 0, "in.bin", "out", {"-d", "-hrm", "-8"}},
        {"depack a packed file", [](const zt::scratch_dir &dir) { pack_to(dir, {"-hrm", "-zxh"}, "p.hrm"); },
         {"-d", "-hrm", "-zxh", "p.hrm"}, 0, "p.hrm", "p.dpk", {}},
        {"depack a stream that is refused", nothing, {"-d", "in.bin", "out"}, 1, "in.bin", "out", {}},
        {"depack a Hrust stream that fails part way",
         [](const zt::scratch_dir &dir) {
             pack_to(dir, {"-hst"}, "p.hst");
             zt::bytes p = zt::read_file(dir.file("p.hst"));
             p.resize(p.size() / 2);
             zt::write_file(dir.file("p.hst"), p);
         },
         {"-d", "-hst", "p.hst", "out"}, 1, "p.hst", "out", {}},
        {"argument error", nothing, {"-zxh", "in.bin", "in.bin"}, 1, "in.bin", "", {}},
        {"output in a missing directory", nothing, {"in.bin", "nodir/out"}, 1, "in.bin", "", {}},
        {"output is a directory", nothing, {"in.bin", "d"}, 1, "in.bin", "", {}},
        {"input is a directory, output an existing file", nothing, {"-d", "d", "in.bin"}, 1, "in.bin", "", {}},
        {"empty input", write_empty, {"empty", "out"}, 1, "empty", "out", {}},
        {"empty input, default name", write_empty, {"-d", "-hst", "empty"}, 1, "empty", "empty.dpk", {}},
        {"output named as the input", nothing, {"in.bin", "in.bin"}, 1, "in.bin", "", {}},
        {"depacking onto the input", nothing, {"-d", "-hst", "in.bin", "in.bin"}, 1, "in.bin", "", {}},
        {"output through another path", nothing, {"in.bin", "d/../in.bin"}, 1, "in.bin", "", {}},
        {"output is a hard link to the input", link_to_input("hard", false), {"-hrm", "in.bin", "hard"}, 1, "in.bin",
         "", {}},
        {"output is a symbolic link to the input", link_to_input("soft", true), {"in.bin", "soft"}, 1, "in.bin", "",
         {}},
        {"output is a chain of links to the input",
         [](const zt::scratch_dir &dir) {
             fs::create_symlink("in.bin", dir.file("soft1"));
             fs::create_symlink("soft1", dir.file("soft2"));
         },
         {"-hst", "in.bin", "soft2"}, 1, "in.bin", "", {}},
    };
    for (const run_case &c : cases) {
        zt::scratch_dir dir;
        zt::write_file(dir.file("in.bin"), data);
        fs::create_directory(dir.file("d"));
        c.setup(dir);
        const file_state before = state_of(dir.file(c.kept));
        std::set<std::string> expected_names = listing(dir.path());
        if (!c.new_file.empty()) expected_names.insert(c.new_file);
        // A rewrite within the same clock tick would keep the time stamp: let it tick.
        usleep(20000);

        const zt::run_result r = zt::run_zirp(c.args, dir.path());
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
        expect_unchanged(before, state_of(dir.file(c.kept)), c.name);
        EXPECT_EQ(listing(dir.path()), expected_names) << c.name;
        EXPECT_TRUE(fs::is_empty(dir.file("d"))) << c.name;
        if (c.status != 0) continue;
        if (c.restore.empty()) {
            EXPECT_EQ(zt::read_file(dir.file(c.new_file)), data) << c.name;
        } else {
            args_t args = c.restore;
            args.insert(args.end(), {c.new_file, "check"});
            EXPECT_EQ(zt::run_zirp(args, dir.path()).status, 0) << c.name;
            EXPECT_EQ(zt::read_file(dir.file("check")), data) << c.name;
        }
    }
}

// A sparse file past 4 GiB takes no disk space; if the file system cannot
// make one the test is skipped rather than filling the disk.
bool make_sparse(const std::string &path, off_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = ftruncate(fd, size) == 0;
    close(fd);
    struct stat st;
    if (ok && (stat(path.c_str(), &st) != 0 || st.st_blocks * 512 > 1 << 20)) ok = false;
    if (!ok) unlink(path.c_str());
    return ok;
}

// Our own address space, in bytes, or 0 if unknown.
unsigned long long address_space_in_use() {
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (!(statm >> pages)) return 0;
    return pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
}

// Bounds the address space of the runs started while it lives, so a run that
// tried to load the whole file would fail visibly. Sanitizer builds map far
// more than that for their shadow memory; there it is left out.
class address_space_limit {
public:
    explicit address_space_limit(rlim_t bytes) {
        const unsigned long long used = address_space_in_use();
        if (used == 0 || used > bytes / 4 || getrlimit(RLIMIT_AS, &saved_) != 0) return;
        rlimit limited = saved_;
        if (limited.rlim_cur == RLIM_INFINITY || limited.rlim_cur > bytes) limited.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~address_space_limit() {
        if (active_) setrlimit(RLIMIT_AS, &saved_);
    }
    address_space_limit(const address_space_limit &) = delete;
    address_space_limit &operator=(const address_space_limit &) = delete;

private:
    rlimit saved_{};
    bool active_ = false;
};

TEST(InputIntegrity, InputOverFourGiBIsRefusedWithoutLoadingIt) {
    struct big_case {
        off_t size;
        args_t args;
        std::string output;
    };
    constexpr off_t four_gib = off_t{1} << 32;
    const big_case cases[] = {
        {four_gib, {"big.bin"}, "big.bin.mlz"},              // 0 if cut to 32 bits
        {four_gib + 20, {"-d", "-hst", "big.bin", "out"}, "out"},   // 20 if cut to 32 bits
    };
    for (const big_case &c : cases) {
        zt::scratch_dir dir;
        if (!make_sparse(dir.file("big.bin"), c.size)) GTEST_SKIP() << "no sparse files of 4 GiB here";
        const file_state before = state_of(dir.file("big.bin"), false);
        usleep(20000);
        zt::run_result r;
        {
            address_space_limit limit(rlim_t{1} << 30);
            r = zt::run_zirp(c.args, dir.path());
        }
        const std::string context = std::to_string(c.size) + " bytes";
        EXPECT_EQ(r.out, zt::banner() + "Input file \"big.bin\" is larger than 4294967295 bytes - I won't process it!\n")
            << context;
        EXPECT_EQ(r.status, 1) << context;
        // Refused after the output was created, before anything was read.
        EXPECT_TRUE(zt::file_exists(dir.file(c.output))) << context;
        EXPECT_EQ(fs::file_size(dir.file(c.output)), 0u) << context;
        const file_state after = state_of(dir.file("big.bin"), false);
        expect_unchanged(before, after, context);
        EXPECT_EQ(after.blocks, before.blocks) << context;
    }
}

}  // namespace
