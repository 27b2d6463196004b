// Packs arbitrary data of 16 bytes or more with the option set picked by the
// first input byte, depacks the stream with the same options, and aborts
// unless the data comes back byte for byte. On short inputs the match finder
// must also give the very stream that the chain index walk gives: the walk is
// quadratic, and the differential tests compare the two on large inputs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz-common.h"
#include "zirp-depack.h"
#include "zirp-globals.h"
#include "zirp-optimal.h"

namespace {

constexpr std::size_t MIN_INPUT = 16;
constexpr std::size_t MAX_COMPARED_INPUT = 256;

// The ZX headers carry the data's last bytes (and Hrust's lengths) for the ZX depackers.
void check_header(const zirp_options::option_set &options, const std::vector<std::uint8_t> &data,
                  const std::vector<std::uint8_t> &packed) {
    zirp_fuzz::configure(options, false);
    if (!wrk.zxheader) return;
    const std::size_t n = data.size();
    bool good;
    if (wrk.packtype == PK_HRM) {
        good = packed.size() >= 7 && std::equal(data.end() - 5, data.end(), packed.begin()) && packed[5] == 0x10 &&
               packed[6] == 0x10;
    } else {
        good = packed.size() >= 12 && packed[0] == 'H' && packed[1] == 'R' && packed[2] == (n & 0xFF) &&
               packed[3] == ((n >> 8) & 0xFF) && packed[4] == (packed.size() & 0xFF) &&
               packed[5] == ((packed.size() >> 8) & 0xFF) && std::equal(data.end() - 6, data.end(), packed.begin() + 6);
    }
    if (!good) {
        std::fprintf(stderr, "wrong ZX header\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    zirp_fuzz::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1 + MIN_INPUT) return 0;
    const zirp_options::option_set &options = zirp_fuzz::option_set_for(data[0]);
    const std::vector<std::uint8_t> input(data + 1, data + size);

    const std::vector<std::uint8_t> packed = zirp_fuzz::run(options, pack, "pack", input);
    check_header(options, input, packed);
    if (input.size() <= MAX_COMPARED_INPUT && zirp_fuzz::run(options, pack_reference, "pack_reference", input) != packed) {
        std::fprintf(stderr, "the match finder and the chain walk pack differently\n");
        std::abort();
    }
    const std::vector<std::uint8_t> restored = zirp_fuzz::run(options, depack, "depack", packed);
    if (restored != input) {
        std::fprintf(stderr, "depacked %zu bytes differ from the %zu packed\n", restored.size(), input.size());
        std::abort();
    }
    return 0;
}
