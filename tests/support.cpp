/*
 * Runs zirp for the tests in two ways and makes the data they feed it. A command-line run forks a
 * child in a given directory, collects its output through pipes and hands back its exit status. An
 * in-process run goes through the global wrk: configure() resets it and applies options,
 * set_input() and start_output() attach a buffer and a temporary file, the routine runs with
 * standard output captured, and finish_output() collects the bytes. configure() has to come before
 * the other steps, because it resets wrk. The rest builds repeatable inputs, lays out code chains
 * by hand for the emitters and works out what a decoder should restore from them.
 */
#include "support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "generated-data.h"
#include "zirp-depack.h"
#include "zirp-emit.h"
#include "zirp-globals.h"
#include "zirp-optimal.h"
#include "zirp-parsearg.h"

namespace fs = std::filesystem;

namespace zt {

namespace {

// An unset variable and one set to nothing both come back as an empty string, so callers only test
// for empty.
std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

// Reads both pipes (-1 for none) to their ends, whichever the child fills first.
void read_pipes(int out_fd, int err_fd, run_result &result) {
    // Both pipes are polled together because a child blocks once a pipe is full: reading one to
    // its end first would hang if the child were waiting for room in the other.
    std::vector<pollfd> open_fds;
    if (out_fd >= 0) open_fds.push_back({out_fd, POLLIN, 0});
    if (err_fd >= 0) open_fds.push_back({err_fd, POLLIN, 0});
    char buf[4096];
    while (!open_fds.empty()) {
        if (poll(open_fds.data(), open_fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        // Runs from the last entry to the first, since erasing an entry moves only those behind
        // it, which have been visited already.
        for (std::size_t i = open_fds.size(); i-- > 0;) {
            // Also set on a hang-up without data; the read below then returns 0 and the pipe is
            // dropped.
            if (!open_fds[i].revents) continue;
            const ssize_t got = read(open_fds[i].fd, buf, sizeof buf);
            // End of file (0) and a read error (-1) are treated alike: the descriptor is closed
            // and leaves the set, which is what ends the outer loop.
            if (got > 0) {
                (open_fds[i].fd == out_fd ? result.out : result.err).append(buf, static_cast<std::size_t>(got));
            } else {
                close(open_fds[i].fd);
                open_fds.erase(open_fds.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

// argv[0] is run as found on PATH when it has no slash. Without streams,
// standard error is discarded.
run_result run_program(const std::vector<std::string> &argv_strings, const std::string &cwd,
                       const run_streams *streams = nullptr) {
    // A descriptor of -1 stands for a pipe that was not made; the closing loops and read_pipes()
    // skip it.
    int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    const bool out_piped = !streams || streams->stdout_path.empty();
    const bool err_piped = streams && !streams->stderr_to_stdout && streams->stderr_path.empty();
    if ((out_piped && pipe(out_pipe) != 0) || (err_piped && pipe(err_pipe) != 0)) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The child leaves through _exit, so it neither flushes stdio buffers copied from the test
        // process nor runs its exit handlers. Status 126 tells of a failed setup, 127 of a program
        // that could not be started.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        if (out_piped) dup2(out_pipe[1], 1);
        else if (dup2(open(streams->stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1) < 0) _exit(126);
        // Standard output is already in place here, so joining standard error to descriptor 1
        // follows it to the pipe or the file alike.
        if (!streams) dup2(devnull, 2);
        else if (streams->stderr_to_stdout) dup2(1, 2);
        else if (err_piped) dup2(err_pipe[1], 2);
        else if (dup2(open(streams->stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2) < 0) _exit(126);
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            if (fd >= 0) close(fd);
        std::vector<char *> argv;
        // The pointers refer to the child's own copy of the strings, which lasts until execvp
        // replaces the process.
        for (const auto &a : argv_strings) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent has to give up its write ends: while one stays open, the pipe never reports end
    // of file and read_pipes() would wait forever.
    for (int fd : {out_pipe[1], err_pipe[1]})
        if (fd >= 0) close(fd);
    run_result result;
    // Reading comes before waitpid, because a child with more output than a pipe holds cannot exit
    // until someone drains it.
    read_pipes(out_pipe[0], err_pipe[0], result);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and is reported as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The binary under test and what runs it, as the environment names them.
std::vector<std::string> zirp_command(const std::vector<std::string> &args) {
    std::vector<std::string> argv;
    const std::string runner = environment("ZIRP_TEST_RUNNER");
    const std::string binary = environment("ZIRP_TEST_BINARY");
    if (!runner.empty()) argv.push_back(runner);
    argv.push_back(binary.empty() ? ZIRP_BINARY : binary);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace

run_result run_zirp(const std::vector<std::string> &args, const std::string &cwd) {
    return run_program(zirp_command(args), cwd);
}

run_result run_zirp_with(const std::vector<std::string> &args, const std::string &cwd, const run_streams &streams) {
    return run_program(zirp_command(args), cwd, &streams);
}

run_result run_native_zirp(const std::vector<std::string> &args, const std::string &cwd) {
    std::vector<std::string> argv{ZIRP_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, cwd);
}

bool native_binary() { return environment("ZIRP_TEST_RUNNER").empty(); }

// Compares the files themselves rather than the spelling of their paths, so a symbolic link to
// this build's zirp is not foreign. If the comparison fails, say because the named file does not
// exist, the binary counts as foreign.
bool foreign_binary() {
    const std::string binary = environment("ZIRP_TEST_BINARY");
    std::error_code ec;
    return !binary.empty() && !fs::equivalent(binary, ZIRP_BINARY, ec);
}

std::string banner() { return std::string(zirp_banner) + "\n\n"; }

scratch_dir::scratch_dir() {
    std::string templ = (fs::temp_directory_path() / "zirp-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer with a terminating null.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

scratch_dir::~scratch_dir() {
    std::error_code ec;
    // A test may have taken rights away from the directory; without them its entries could not be
    // listed or removed. Errors go into ec, since a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

bool file_exists(const std::string &path) {
    std::error_code ec;
    // Looks at the link itself, so a dangling symbolic link counts as existing.
    return fs::exists(fs::symlink_status(path, ec));
}

bytes read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const bytes &data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Tokens are separated by white space. One that does not start as a hex number makes std::stoul
// throw, and a value above FF keeps its low byte: "1FF" gives 0xFF.
bytes from_hex(const std::string &hex) {
    bytes out;
    std::istringstream in(hex);
    std::string tok;
    while (in >> tok) out.push_back(static_cast<std::uint8_t>(std::stoul(tok, nullptr, 16)));
    return out;
}

std::string to_hex(const bytes &data) {
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", data[i]);
        if (i) out += ' ';
        out += buf;
    }
    return out;
}

bytes corpus_file(const std::string &name) { return read_file(std::string(ZIRP_CORPUS_DIR) + "/" + name); }

bool corpus_present() {
    std::error_code ec;
    return fs::is_directory(ZIRP_CORPUS_DIR, ec);
}

std::string corpus_absence() {
    return std::string("no corpus at ") + ZIRP_CORPUS_DIR + " (set ZIRP_CORPUS_DIR when configuring)";
}

std::string test_name(std::string name) {
    // The cast matters for bytes above 0x7F: isalnum is undefined for negative values other than
    // EOF.
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

std::vector<std::string> corpus_names() {
    if (!corpus_present()) return {"no_corpus"};
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(ZIRP_CORPUS_DIR))
        if (e.is_regular_file() && e.path().extension() != ".md") names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting keeps the order of the generated tests the same from
    // run to run.
    std::sort(names.begin(), names.end());
    return names;
}

bytes random_bytes(std::size_t size, std::uint64_t seed) { return generated::random_bytes(size, seed); }

bytes two_symbol_bytes(std::size_t size, std::uint64_t seed) { return generated::two_symbol_bytes(size, seed); }

bytes text_bytes(std::size_t size) {
    static const char *words[] = {"the",    "packer", "stream", "of",      "bits",   "and",  "bytes",  "window",
                                  "Spectrum", "depacker", "a",    "is",      "match",  "literal", "in",   "to",
                                  "code",   "length", "with",   "displacement", "every", "file", "data", "header"};
    // The seed is fixed, so each call builds the same text and a shorter result is a prefix of a
    // longer one.
    std::uint64_t seed = 12345;
    std::string text;
    std::size_t sentence = 0;
    while (text.size() < size) {
        const char *w = words[generated::splitmix(seed) % (sizeof words / sizeof words[0])];
        text += w;
        if (++sentence % 11 == 0) text += ".\n";
        else text += ' ';
    }
    // The loop stops at or past size, so the last word may be cut short.
    return bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

void configure(const std::vector<std::string> &options) {
    // The input buffer belongs to set_input() here, so wrk is reset without freeing.
    init_globals();
    std::vector<std::string> store;
    store.push_back("zirp");
    store.insert(store.end(), options.begin(), options.end());
    store.push_back("file.bin");
    std::vector<char *> argv;
    // Pointers are taken only once store is complete, as a later push_back could move the strings.
    for (auto &s : store) argv.push_back(s.data());
    testing::internal::CaptureStdout();
    ULONG result = parse_args(static_cast<int>(argv.size()), argv.data());
    std::string said = testing::internal::GetCapturedStdout();
    // On a refusal ASSERT_EQ returns from this function only, so the caller goes on with the test
    // already marked as failed.
    ASSERT_EQ(result, ARGS_GO_ON) << "options refused: " << said;
    std::free(wrk.fname_in);
    wrk.fname_in = nullptr;
}

namespace {
struct input_owner {
    UBYTE *data = nullptr;
    ~input_owner() { std::free(data); }
} input_copy;
}  // namespace

void set_input(const bytes &data) {
    std::free(input_copy.data);
    // At least one byte is requested, because malloc(0) may return null and wrk.indata should
    // point somewhere even for empty input.
    input_copy.data = static_cast<UBYTE *>(std::malloc(data.empty() ? 1 : data.size()));
    if (!data.empty()) std::memcpy(input_copy.data, data.data(), data.size());
    wrk.indata = input_copy.data;
    wrk.inlen = static_cast<ULONG>(data.size());
}

void start_output() {
    // Closes a file left over from a run that never reached finish_output().
    if (wrk.file_out) std::fclose(wrk.file_out);
    wrk.file_out = std::tmpfile();
    if (!wrk.file_out) throw std::runtime_error("tmpfile failed");
}

bytes finish_output() {
    bytes out;
    if (!wrk.file_out) return out;
    std::fflush(wrk.file_out);
    std::rewind(wrk.file_out);
    int c;
    while ((c = std::fgetc(wrk.file_out)) != EOF) out.push_back(static_cast<std::uint8_t>(c));
    std::fclose(wrk.file_out);
    wrk.file_out = nullptr;
    return out;
}

namespace {
// Standard output is captured even when console is null, which keeps the routine's messages out of
// the test log. Only a result of exactly 1 sets ok.
bytes run_in_process(const bytes &input, bool &ok, std::string *console, ULONG (*routine)()) {
    // Keep the caller's configuration, but never let the input buffer be freed by free_globals.
    set_input(input);
    start_output();
    testing::internal::CaptureStdout();
    ok = routine() == 1;
    std::string said = testing::internal::GetCapturedStdout();
    if (console) *console = said;
    bytes out = finish_output();
    // The copy itself stays with input_copy, so each further run has to set its input again.
    wrk.indata = nullptr;
    wrk.inlen = 0;
    return out;
}
}  // namespace

bytes pack_in_process(const bytes &data, bool &ok, std::string *console) {
    return run_in_process(data, ok, console, pack);
}

bytes depack_in_process(const bytes &packed, bool &ok, std::string *console) {
    return run_in_process(packed, ok, console, depack);
}

std::string last_line(const std::string &out) {
    std::string s = out;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    // Without a line feed rfind gives npos, and npos + 1 wraps to 0, so the whole text is
    // returned. "a\nb\n" gives "b".
    return s.substr(s.rfind('\n') + 1);
}

std::vector<std::string> with(std::vector<std::string> base, const std::string &extra) {
    base.insert(base.begin(), extra);
    return base;
}

std::string joined(const std::vector<std::string> &options) {
    std::string s;
    for (const auto &o : options) s += (s.empty() ? "" : " ") + o;
    return s;
}

bytes pattern(std::size_t size) {
    bytes b(size);
    // The cast wraps at 256: byte 29 is 0xFB and byte 30 is 0x02. As 7 is odd, values repeat only
    // after 256 bytes.
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<UBYTE>(0x30 + 7 * i);
    return b;
}

// A stop code or an invalid length counts as 1, so emit_chain() can still give such a code a place
// in the chain.
ULONG code_step(const lzcode &c) { return c.length == -3 ? 3 : c.length > 0 ? static_cast<ULONG>(c.length) : 1; }

emission emit_chain(ULONG (*emitter)(optchain *, ULONG), const bytes &data, const std::vector<lzcode> &codes) {
    // Starts at 1 for the first byte, which no code covers. Codes {1,0}, {-3,-5}, {4,-2} give a
    // length of 1 + 1 + 3 + 4 = 9 and go to positions 1, 2 and 5.
    ULONG actual_len = 1;
    for (const auto &c : codes) actual_len += code_step(c);
    std::vector<optchain> optch(actual_len + 1);
    ULONG position = 1;
    for (const auto &c : codes) {
        optch[position].code = c;
        position += code_step(c);
    }
    set_input(data);
    start_output();
    emission e;
    testing::internal::CaptureStdout();
    e.result = emitter(optch.data(), actual_len);
    e.console = testing::internal::GetCapturedStdout();
    e.stream = finish_output();
    return e;
}

bytes cli_round_trip(const scratch_dir &dir, const std::vector<std::string> &options, const bytes &input) {
    write_file(dir.file("in.bin"), input);
    std::vector<std::string> pack_args = options;
    pack_args.insert(pack_args.end(), {"in.bin", "out.pak"});
    run_result packed = run_zirp(pack_args, dir.path());
    EXPECT_EQ(packed.status, 0) << packed.out;
    // Stops here because a failed run may have left no out.pak, and read_file() would throw.
    if (packed.status != 0) return {};
    const bytes stream = read_file(dir.file("out.pak"));
    if (stream.size() < 16) {
        // Pads a copy, so the caller still gets the stream at its true length.
        bytes padded = stream;
        padded.resize(16, 0xAA);
        write_file(dir.file("out.pak"), padded);
    }
    std::vector<std::string> depack_args = with(options, "-d");
    depack_args.insert(depack_args.end(), {"out.pak", "back.bin"});
    run_result unpacked = run_zirp(depack_args, dir.path());
    EXPECT_EQ(unpacked.status, 0) << unpacked.out;
    EXPECT_EQ(read_file(dir.file("back.bin")), input);
    return stream;
}

std::vector<std::vector<std::string>> round_trip_option_sets(const std::string &format) {
    return {{format},
            {format, "-8"},
            {format, "-bend"},
            {format, "-8", "-bend"},
            {format, "-zxh"},
            {format, "-zxh", "-maxwin1024"},
            {format, "-maxwin256"}};
}

std::vector<bytes> round_trip_inputs() {
    return {random_bytes(16, 3), text_bytes(1500), two_symbol_bytes(900, 4), bytes(700, 0x00)};
}

void expect_invalid_codes_refused(const format_coder &f, const std::vector<lzcode> &invalid, const bytes &data) {
    for (const auto &c : invalid) {
        const std::string shape =
            "length=" + std::to_string(c.length) + ", displacement=" + std::to_string(c.disp) + "\n";
        SCOPED_TRACE(shape);
        testing::internal::CaptureStdout();
        EXPECT_EQ(f.price(1, &c), 0u);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("zirp-lz:") + f.price_name + "(): Found invalid code " + shape);

        // Every code starts from a fresh configuration, so nothing the emitter left in wrk by
        // refusing one code reaches the next.
        configure({f.option});
        emission e = emit_chain(f.emitter, data, {c});
        EXPECT_EQ(e.result, 0u);
        EXPECT_EQ(e.console, std::string("zirp-emit:") + f.emitter_name + "() - invalid code: " + shape);
    }
}

void expect_null_and_stop_code_refused(const format_coder &f) {
    configure({f.option});
    // Gives the emitter an open file, so that the empty result below shows it wrote nothing.
    start_output();
    testing::internal::CaptureStdout();
    EXPECT_EQ(f.emitter(nullptr, 10), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("zirp-emit:") + f.emitter_name + "() - NULL passed!\n");
    EXPECT_TRUE(finish_output().empty());

    // The stop code takes one position, so it sits at 2 while the length is 4: the chain ends with
    // data still to come.
    emission e = emit_chain(f.emitter, pattern(8), {{1, 0}, {0, 0}, {1, 0}});
    EXPECT_EQ(e.result, 0u);
    EXPECT_EQ(e.console, std::string("zirp-emit:") + f.emitter_name +
                             "() - encountered stop-code in optimal chain before emitting all data!\n");
}

// data must hold at least one byte and reach as far as the codes that store bytes; copies need a
// negative displacement.
bytes restored(const bytes &data, const std::vector<lzcode> &codes) {
    bytes out{data[0]};
    auto copy = [&out](LONG disp) {
        // The source is worked out anew for each byte, so a copy may overlap its own output:
        // {4,-1} after a single 'A' yields four more.
        LONG src = static_cast<LONG>(out.size()) + disp;
        out.push_back(src >= 0 ? out[static_cast<std::size_t>(src)] : 0);
    };
    for (const auto &c : codes) {
        const std::size_t p = out.size();
        if (c.disp == 0) {
            // Output and data run in step, so stored bytes come from the same position p in data.
            out.insert(out.end(), data.begin() + static_cast<long>(p),
                       data.begin() + static_cast<long>(p + static_cast<std::size_t>(c.length)));
        } else if (c.length == -3) {
            // The outer two bytes are copied from one distance and the middle one is stored. At p
            // = 5 with displacement -5 this gives out[0], data[6], out[2].
            copy(c.disp);
            out.push_back(data[p + 1]);
            copy(c.disp);
        } else {
            for (LONG i = 0; i < c.length; ++i) copy(c.disp);
        }
    }
    return out;
}

}  // namespace zt
