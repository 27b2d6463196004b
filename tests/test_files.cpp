// The user's input file survives every run, successful or refused: same
// bytes, same inode, same modification time, same permissions. Outputs that
// would land on the input (by name, path, hard or symbolic link) are refused.
// A failed run leaves the output name as it found it; a successful one
// replaces it whole.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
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

// p.hst: in.bin packed for Hrust and cut in half, so depacking it fails part way.
void write_half_hrust_stream(const zt::scratch_dir &dir) {
    pack_to(dir, {"-hst"}, "p.hst");
    zt::bytes p = zt::read_file(dir.file("p.hst"));
    p.resize(p.size() / 2);
    zt::write_file(dir.file("p.hst"), p);
}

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
        {"depack a stream that is refused", nothing, {"-d", "in.bin", "out"}, 1, "in.bin", "", {}},
        {"depack a Hrust stream that fails part way", write_half_hrust_stream, {"-d", "-hst", "p.hst", "out"}, 1,
         "p.hst", "", {}},
        {"argument error", nothing, {"-zxh", "in.bin", "in.bin"}, 1, "in.bin", "", {}},
        {"output in a missing directory", nothing, {"in.bin", "nodir/out"}, 1, "in.bin", "", {}},
        {"output is a directory", nothing, {"in.bin", "d"}, 1, "in.bin", "", {}},
        {"input is a directory, output an existing file", nothing, {"-d", "d", "in.bin"}, 1, "in.bin", "", {}},
        {"empty input", write_empty, {"empty", "out"}, 1, "empty", "", {}},
        {"empty input, default name", write_empty, {"-d", "-hst", "empty"}, 1, "empty", "", {}},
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
            // a runner such as wine maps far more than the program itself
            std::optional<address_space_limit> limit;
            if (zt::native_binary()) limit.emplace(rlim_t{1} << 30);
            r = zt::run_zirp(c.args, dir.path());
        }
        const std::string context = std::to_string(c.size) + " bytes";
        EXPECT_EQ(r.out, zt::banner() + "Input file \"big.bin\" is larger than 4294967295 bytes - I won't process it!\n")
            << context;
        EXPECT_EQ(r.status, 1) << context;
        // Refused before anything was read, and nothing written either.
        EXPECT_FALSE(zt::file_exists(dir.file(c.output))) << context;
        const file_state after = state_of(dir.file("big.bin"), false);
        expect_unchanged(before, after, context);
        EXPECT_EQ(after.blocks, before.blocks) << context;
    }
}

// ---------------------------------------------------------------------------
// The output name after a run: replaced whole when the run succeeds, exactly
// as it was when it fails.

// Bounds the size of the files the runs started while it lives may write, so
// that a write fails as on a full disk.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes) {
        saved_signal_ = signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~file_size_limit() {
        if (active_) setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, saved_signal_);
    }
    file_size_limit(const file_size_limit &) = delete;
    file_size_limit &operator=(const file_size_limit &) = delete;
    bool active() const { return active_; }

private:
    rlimit saved_{};
    sighandler_t saved_signal_ = SIG_DFL;
    bool active_ = false;
};

TEST(OutputIntegrity, FailedRunsLeaveTheOutputNameAsItWas) {
    struct failing_case {
        std::string name;
        std::function<void(const zt::scratch_dir &)> setup;   // in.bin is there already
        args_t args;                                          // the output comes last
        std::string diagnosis;                                // the start of the last console line
        rlim_t size_limit = 0;                                // bytes a file may have, 0 for no limit
    };
    auto nothing = [](const zt::scratch_dir &) {};
    const failing_case cases[] = {
        {"MegaLZ stream refused", nothing, {"-d", "in.bin", "out"}, "zirp-depack-megalz:{} - "},
        {"Hrum stream refused", nothing, {"-d", "-hrm", "-8", "in.bin", "out"}, "zirp-depack-hrum:{} - "},
        {"Hrum ZX header refused", nothing, {"-d", "-hrm", "-zxh", "in.bin", "out"}, "zirp-depack-hrum:{} - "},
        {"Hrust stream refused", nothing, {"-d", "-hst", "-zxh", "in.bin", "out"}, "zirp-depack-hrust:{} - "},
        // Hrust checks as it decodes: half the data was written when it fails
        {"Hrust stream failing part way", write_half_hrust_stream, {"-d", "-hst", "p.hst", "out"}, "zirp-depack-hrust:{} - "},
        {"input too short", [](const zt::scratch_dir &dir) { zt::write_file(dir.file("short"), zt::bytes(15, 1)); },
         {"-hrm", "short", "out"}, "Input file \"short\" is smaller than 16 bytes"},
        {"empty input", write_empty, {"-d", "empty", "out"}, "Input file \"empty\" is empty"},
        {"greedy coding", nothing, {"-g", "-hst", "in.bin", "out"}, "zirp-pack:pack() - greedy coding not supported!"},
        {"too long for the Hrust ZX header",
         [](const zt::scratch_dir &dir) { zt::write_file(dir.file("big"), zt::bytes(65536, 0)); },
         {"-hst", "-zxh", "big", "out"}, "Input file \"big\" is longer than 65535 bytes"},
        {"write error on a device", nothing, {"-hrm", "in.bin", "/dev/full"}, "zirp-emit:"},
        {"disk full", nothing, {"-hst", "in.bin", "out"}, "zirp-emit:", 512},
    };
    for (const failing_case &c : cases) {
        const bool regular_output = c.args.back() == "out";
        for (bool existing : {false, true}) {
            if (existing && !regular_output) continue;
            const std::string context = c.name + (existing ? ", over an existing output" : ", no output before");
            zt::scratch_dir dir;
            zt::write_file(dir.file("in.bin"), data);
            c.setup(dir);
            if (existing) zt::write_file(dir.file("out"), zt::text_bytes(100));
            const std::set<std::string> names = listing(dir.path());
            const file_state before = state_of(dir.file("out"));
            usleep(20000);

            zt::run_result r;
            {
                std::optional<file_size_limit> limit;
                if (c.size_limit) limit.emplace(c.size_limit);
                if (limit && !limit->active()) GTEST_SKIP() << "no file size limit here";
                r = zt::run_zirp(c.args, dir.path());
            }
            EXPECT_EQ(r.status, 1) << context << "\n" << r.out;
            EXPECT_TRUE(zt::last_line(r.out).starts_with(c.diagnosis)) << context << "\n" << r.out;
            // no new file, and no temporary one either
            EXPECT_EQ(listing(dir.path()), names) << context;
            if (existing) expect_unchanged(before, state_of(dir.file("out")), context);
        }
    }
}

// The null device by the name the binary under test knows it.
std::string null_device() { return zt::native_binary() ? "/dev/null" : "NUL"; }

TEST(OutputIntegrity, OutputsThatAreNotRegularFilesAreWrittenInPlace) {
    zt::scratch_dir dir;
    zt::write_file(dir.file("in.bin"), data);
    ASSERT_EQ(zt::run_zirp({"-hrm", "in.bin", "file.hrm"}, dir.path()).status, 0);
    const zt::bytes packed = zt::read_file(dir.file("file.hrm"));
    const std::set<std::string> names = listing(dir.path());

    struct stat null_before, null_after;
    ASSERT_EQ(stat("/dev/null", &null_before), 0);
    zt::run_result r = zt::run_zirp({"-hrm", "in.bin", null_device()}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\nOutput file \"" + null_device() + "\" created.\nMaximum displacement actually used is "),
              std::string::npos)
        << r.out;
    EXPECT_EQ(listing(dir.path()), names);
    ASSERT_EQ(stat("/dev/null", &null_after), 0);
    EXPECT_TRUE(S_ISCHR(null_after.st_mode));
    EXPECT_EQ(null_after.st_ino, null_before.st_ino);
    EXPECT_EQ(null_after.st_rdev, null_before.st_rdev);

    // A FIFO gets the same bytes as a file, and stays a FIFO.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    zt::bytes received;
    std::thread reader([&] {
        std::ifstream in(dir.file("fifo"), std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    r = zt::run_zirp({"-hrm", "in.bin", "fifo"}, dir.path());
    reader.join();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(received, packed);
    EXPECT_TRUE(fs::is_fifo(dir.file("fifo")));
    std::set<std::string> with_fifo = names;
    with_fifo.insert("fifo");
    EXPECT_EQ(listing(dir.path()), with_fifo);
}

// A symbolic link stays a link: the file it leads to is the one replaced,
// keeping its permissions, and a failed run leaves both as they were.
TEST(OutputIntegrity, SymbolicLinkOutputReplacesTheFileItLeadsTo) {
    if (!zt::native_binary()) GTEST_SKIP() << "POSIX symbolic links";
    struct link_case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> links;   // name, target
        std::string target;                                       // the file written, in d/
        bool target_exists;
        args_t options;
        int status;
    };
    const link_case cases[] = {
        {"link into another directory", {{"out", "d/real"}}, "d/real", true, {"-hrm"}, 0},
        {"chain of links", {{"out", "l2"}, {"l2", "d/real"}}, "d/real", true, {"-hrm"}, 0},
        {"link with an absolute target", {{"out", "<dir>/d/real"}}, "d/real", true, {"-hrm"}, 0},
        {"dangling link", {{"out", "d/new"}}, "d/new", false, {"-hrm"}, 0},
        {"failed run through a link", {{"out", "d/real"}}, "d/real", true, {"-hrm", "-g"}, 1},
    };
    zt::scratch_dir plain;
    zt::write_file(plain.file("in.bin"), data);
    ASSERT_EQ(zt::run_zirp({"-hrm", "in.bin", "p"}, plain.path()).status, 0);
    const zt::bytes packed = zt::read_file(plain.file("p"));

    for (const link_case &c : cases) {
        zt::scratch_dir dir;
        zt::write_file(dir.file("in.bin"), data);
        fs::create_directory(dir.file("d"));
        if (c.target_exists) {
            zt::write_file(dir.file(c.target), zt::text_bytes(100));
            fs::permissions(dir.file(c.target), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        for (const auto &[link, target] : c.links) {
            std::string to = target;
            if (to.starts_with("<dir>")) to = dir.path() + to.substr(5);
            fs::create_symlink(to, dir.file(link));
        }
        const std::set<std::string> top = listing(dir.path());
        const file_state before = state_of(dir.file(c.target));

        args_t args = c.options;
        args.insert(args.end(), {"in.bin", "out"});
        zt::run_result r = zt::run_zirp(args, dir.path());
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
        for (const auto &link : c.links) EXPECT_TRUE(fs::is_symlink(dir.file(link.first))) << c.name;
        EXPECT_EQ(listing(dir.path()), top) << c.name;
        const std::set<std::string> in_d = c.status == 0 || c.target_exists ? std::set<std::string>{c.target.substr(2)}
                                                                             : std::set<std::string>{};
        EXPECT_EQ(listing(dir.file("d")), in_d) << c.name;
        if (c.status != 0) {
            expect_unchanged(before, state_of(dir.file(c.target)), c.name);
            continue;
        }
        EXPECT_EQ(zt::read_file(dir.file("out")), packed) << c.name;
        if (c.target_exists) {
            EXPECT_EQ(fs::status(dir.file(c.target)).permissions(),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
                << c.name;
        }
    }
}

// A FIFO opened for reading waits for a writer: the input is refused before
// that. A watchdog lets a run that waits go on after two seconds, so a fault
// shows as a slow run, not as a test that never ends.
TEST(InputIntegrity, NonRegularInputsAreRefusedAtOnce) {
    const args_t cases[] = {
        {"fifo"},
        {"-d", "-hst", "fifo", "out"},
        {"-hrm", "-zxh", zt::native_binary() ? "/dev/zero" : "NUL", "out"},
    };
    for (const args_t &args : cases) {
        const std::string context = testing::PrintToString(args);
        zt::scratch_dir dir;
        ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
        const std::set<std::string> names = listing(dir.path());
        std::mutex m;
        std::condition_variable cv;
        bool finished = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(m);
            if (cv.wait_for(lock, std::chrono::seconds(2), [&] { return finished; })) return;
            int fd = open(dir.file("fifo").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        });
        const auto start = std::chrono::steady_clock::now();
        zt::run_result r = zt::run_zirp(args, dir.path());
        const auto took = std::chrono::steady_clock::now() - start;
        {
            std::lock_guard<std::mutex> lock(m);
            finished = true;
        }
        cv.notify_one();
        watchdog.join();
        const std::string name = args[args.size() - (args.back() == "out" ? 2 : 1)];
        EXPECT_EQ(r.out, zt::banner() + "Input file \"" + name + "\" is not a regular file - I won't process it!\n")
            << context;
        EXPECT_EQ(r.status, 1) << context;
        EXPECT_LT(took, std::chrono::seconds(1)) << context;
        EXPECT_EQ(listing(dir.path()), names) << context;
    }
}

}  // namespace
