// Shared helpers of the test suite: running the built binary, scratch
// directories, files, and in-process runs of the stream functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zirp-lz.h"
#include "zirp-types.h"

namespace zt {

using bytes = std::vector<std::uint8_t>;

struct run_result {
    int status = -1;   // exit status, or -1 if the process did not exit normally
    std::string out;   // everything written to standard output
    std::string err;   // everything written to standard error, where run_zirp_with reads it
};

// Where the standard streams of a run go (run_zirp_with). By default each
// goes to a pipe of its own, read into out and err.
struct run_streams {
    std::string stdout_path;         // a file opened (and emptied) for standard output instead
    std::string stderr_path;         // a file opened (and emptied) for standard error instead
    bool stderr_to_stdout = false;   // standard error joins standard output, as with 2>&1
};

// Runs the built zirp with the given arguments (argv[1..]) in directory cwd,
// with standard input from /dev/null; standard error is discarded.
// The environment can name another binary of zirp to run instead
// (ZIRP_TEST_BINARY) and a program to run it through (ZIRP_TEST_RUNNER, e.g.
// wine for zirp.exe), so that the same command-line tests check a cross build.
run_result run_zirp(const std::vector<std::string> &args, const std::string &cwd);

// The same with the standard streams as given; paths relative to cwd.
run_result run_zirp_with(const std::vector<std::string> &args, const std::string &cwd, const run_streams &streams);

// Runs the zirp of this build, whatever the environment names.
run_result run_native_zirp(const std::vector<std::string> &args, const std::string &cwd);

// False when the binary under test runs through ZIRP_TEST_RUNNER: cases that
// need POSIX file types, devices or paths are left out then.
bool native_binary();
// True when ZIRP_TEST_BINARY names a binary other than this build's zirp.
bool foreign_binary();

// The banner and its empty line, as every run prints them first.
std::string banner();

// A fresh directory that is removed with everything in it.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir &) = delete;
    scratch_dir &operator=(const scratch_dir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

bool file_exists(const std::string &path);
bytes read_file(const std::string &path);
void write_file(const std::string &path, const bytes &data);
bytes from_hex(const std::string &hex);   // "41 B3 42" -> {0x41, 0xB3, 0x42}
std::string to_hex(const bytes &data);    // {0x41, 0xB3} -> "41 B3"

// Reads a corpus file (from the directory ZIRP_CORPUS_DIR, ../shared/corpus
// beside the project by default).
bytes corpus_file(const std::string &name);
// The corpus's file names; where the corpus is absent, the one name
// "no_corpus", so that tests instantiated over the names still show, skipped.
std::vector<std::string> corpus_names();
bool corpus_present();
std::string corpus_absence();   // the reason a test is skipped
// A file name as a test name: every character but letters and digits becomes '_'.
std::string test_name(std::string name);

}  // namespace zt

// Skips the current test, with the reason, where the corpus is absent.
#define ZT_SKIP_WITHOUT_CORPUS()                                      \
    do {                                                              \
        if (!zt::corpus_present()) GTEST_SKIP() << zt::corpus_absence(); \
    } while (0)

namespace zt {

// Deterministic pseudo-random data (SplitMix64).
bytes random_bytes(std::size_t size, std::uint64_t seed);
bytes two_symbol_bytes(std::size_t size, std::uint64_t seed);   // 0x00 / 0xFF at random
bytes text_bytes(std::size_t size);                             // English-like prose

// Resets wrk to its defaults, then applies the given options exactly as the
// command line would (e.g. {"-hrm", "-zxh"}); the test fails on a refusal.
void configure(const std::vector<std::string> &options);

// Points wrk.indata/inlen at a copy of data (owned by the helper until the
// next call or the end of the test program).
void set_input(const bytes &data);

// Opens a temporary wrk.file_out; finish_output() closes it and returns what was written.
void start_output();
bytes finish_output();

// In-process pack / depack of data with the current wrk configuration;
// returns the output file's contents and sets ok to the routine's result.
// Standard output of the run is captured into *console when it is given.
bytes pack_in_process(const bytes &data, bool &ok, std::string *console = nullptr);
bytes depack_in_process(const bytes &packed, bool &ok, std::string *console = nullptr);

// The last line of a console text, without its line end.
std::string last_line(const std::string &out);

// Options: extra put in front of base; options joined with blanks.
std::vector<std::string> with(std::vector<std::string> base, const std::string &extra);
std::string joined(const std::vector<std::string> &options);

// Bytes 0x30 + 7i: a short period of distinct values.
bytes pattern(std::size_t size);

// How many input bytes a code covers (3 for Hrust's three-byte code).
ULONG code_step(const lzcode &c);

// An emitter run over a hand-built chain whose codes follow each other from
// position 1; data supplies the first byte and every byte the codes store.
struct emission {
    ULONG result = 0;
    bytes stream;
    std::string console;
};
emission emit_chain(ULONG (*emitter)(optchain *, ULONG), const bytes &data, const std::vector<lzcode> &codes);

// Packs input through the binary with the options in dir, then depacks the
// result with the same options (padded with ignored trailing bytes to the
// least file size) and expects the input back; returns the packed stream as
// written (empty when packing failed).
bytes cli_round_trip(const scratch_dir &dir, const std::vector<std::string> &options, const bytes &input);

// The option sets a format's command-line round trip goes through (every
// grouping, the ZX header, smaller windows), for the format option given, and
// the inputs it packs (tiny random, text, 2-symbol, zeros).
std::vector<std::vector<std::string>> round_trip_option_sets(const std::string &format);
std::vector<bytes> round_trip_inputs();

// A format's price function and emitter, with the names their messages use.
struct format_coder {
    std::string option;  // e.g. "-hrm"
    lz_price_fn price;
    const char *price_name;
    ULONG (*emitter)(optchain *, ULONG);
    const char *emitter_name;
};

// Each code is refused by the price function ("Found invalid code ...") and by
// the emitter ("invalid code: ..."); data supplies the emitter's bytes.
void expect_invalid_codes_refused(const format_coder &f, const std::vector<lzcode> &invalid, const bytes &data);

// The emitter refuses a null chain, writing nothing, and a stop code before the end.
void expect_null_and_stop_code_refused(const format_coder &f);

// The data a decoder restores from data's first byte and the codes; a copy
// from before the first byte reads the zero-filled window.
bytes restored(const bytes &data, const std::vector<lzcode> &codes);

}  // namespace zt
