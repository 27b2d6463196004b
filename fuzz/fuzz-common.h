// What the fuzz targets share: quiet standard output, option sets applied the
// way the command line applies them, and exact-size copies of the input so
// that AddressSanitizer sees every read past its end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "option-sets.h"
#include "zirp-depack.h"
#include "zirp-globals.h"
#include "zirp-parsearg.h"

namespace zirp_fuzz {

// The program reports everything on standard output; libFuzzer speaks on
// standard error, which stays.
inline void silence_stdout() {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

inline const std::vector<zirp_options::option_set> &option_sets() {
    static const std::vector<zirp_options::option_set> sets = zirp_options::valid_option_sets();
    return sets;
}

inline const zirp_options::option_set &option_set_for(std::uint8_t selector) {
    return option_sets()[selector % option_sets().size()];
}

// Resets wrk and sets it exactly as "zirp [-d] <options> in" would; a refusal
// of a valid set is a finding of its own.
inline void configure(const zirp_options::option_set &options, bool depacking) {
    init_globals();
    std::vector<std::string> store{"zirp"};
    if (depacking) store.push_back("-d");
    store.insert(store.end(), options.begin(), options.end());
    store.push_back("in");
    std::vector<char *> argv;
    for (std::string &s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    if (parse_args(static_cast<int>(store.size()), argv.data()) != ARGS_GO_ON) {
        std::fprintf(stderr, "valid option set refused\n");
        std::abort();
    }
    free_globals();  // only the name copy is set; the configuration stays
}

// A heap copy of exactly size bytes (malloc(0) included): no slack to hide an overread.
inline std::uint8_t *exact_copy(const std::uint8_t *data, std::size_t size) {
    auto *copy = static_cast<std::uint8_t *>(std::malloc(size));
    if (!copy && size) std::abort();
    if (size) std::memcpy(copy, data, size);
    return copy;
}

// A scratch output file, written again from its start for each use; what a
// run wrote is what lies before the position it ends at (an earlier, longer
// run's tail is never read, and truncating a file per execution costs more
// than the rest of a short run).
inline FILE *scratch_output() {
    static FILE *file = std::tmpfile();
    if (!file) std::abort();
    std::rewind(file);
    return file;
}

inline std::vector<std::uint8_t> contents(FILE *file) {
    if (std::fflush(file) != 0) std::abort();
    long size = std::ftell(file);
    if (size < 0) std::abort();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
    std::rewind(file);
    if (size && std::fread(out.data(), 1, out.size(), file) != out.size()) std::abort();
    return out;
}

// Runs pack, pack_reference or depack on an exact copy of input, configured
// as the command line would, and returns what it wrote; a failed run is a
// finding of its own.
inline std::vector<std::uint8_t> run(const zirp_options::option_set &options, ULONG (*routine)(), const char *name,
                                     const std::vector<std::uint8_t> &input) {
    configure(options, routine == depack);
    wrk.indata = exact_copy(input.data(), input.size());
    wrk.inlen = static_cast<ULONG>(input.size());
    wrk.file_out = scratch_output();
    if (routine() != 1) {
        std::fprintf(stderr, "%s failed on a %zu-byte input\n", name, input.size());
        std::abort();
    }
    std::vector<std::uint8_t> output = contents(wrk.file_out);
    wrk.file_out = nullptr;
    std::free(wrk.indata);
    wrk.indata = nullptr;
    wrk.inlen = 0;
    return output;
}

}  // namespace zirp_fuzz
