// Depacks arbitrary bytes through the same depack() as the command line. The
// first byte picks the option set (format, header, grouping, byte order,
// window); the rest is the packed stream. The 16-byte minimum of the command
// line is left out, so streams of any length, empty included, get in.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz-common.h"
#include "zirp-depack.h"
#include "zirp-globals.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    zirp_fuzz::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::uint8_t selector = size ? data[0] : 0;
    if (size) {
        ++data;
        --size;
    }
    zirp_fuzz::configure(zirp_fuzz::option_set_for(selector), true);
    wrk.indata = zirp_fuzz::exact_copy(data, size);
    wrk.inlen = static_cast<ULONG>(size);
    wrk.file_out = zirp_fuzz::scratch_output();

    const ULONG result = depack();
    if (result != 0 && result != 1) std::abort();
    if (buffer) std::abort();  // the window is released on every path
    // MegaLZ and Hrum streams are checked whole before anything is written,
    // so a refused stream leaves the output empty.
    if (result == 0 && wrk.packtype != PK_HST && !zirp_fuzz::contents(wrk.file_out).empty()) std::abort();

    wrk.file_out = nullptr;  // the scratch file is kept for the next run
    std::free(wrk.indata);
    wrk.indata = nullptr;
    wrk.inlen = 0;
    return 0;
}
