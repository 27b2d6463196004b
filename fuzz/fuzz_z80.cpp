// Packs arbitrary data with zirp's packer and depacks it with one of the Z80
// depackers on the emulated Z80, in place at the margin the packer reports.
// The first input byte picks the build, the layout and whether interrupts
// come; the rest is the data. Aborts on any fault the harness finds: a wrong
// byte, an overwrite of a packed byte not yet read, a read past the file,
// IY changed, interrupts disabled, no return.
//
// The Z80's program counter is libFuzzer's coverage too: a counter for each
// code byte of each build and layout, so the fuzzer steers toward depacker
// code that no input has run yet.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz-common.h"
#include "z80-harness.h"
#include "zirp-globals.h"
#include "zirp-margin.h"
#include "zirp-optimal.h"

namespace {

constexpr std::size_t MIN_INPUT = 16;

struct depacker {
    const z80::layout *layout;
    std::string build;
    z80::bytes code;
    zirp_options::option_set options;
};

std::vector<depacker> &depackers() {
    static std::vector<depacker> all;
    return all;
}

// The harness's memory map (z80-harness.h): the code runs at CODE_AT and
// has at most CODE_MAX bytes.
constexpr unsigned CODE_AT = 0x0200, CODE_MAX = 0x0A00;

// Instruction starts the harness counts, by address, for one run.
std::uint8_t executed[0x10000];

// libFuzzer clears these before each run and reads them after it: one
// counter for each code byte of every depacker.
constexpr unsigned MAX_DEPACKERS = 64;
__attribute__((section("__libfuzzer_extra_counters"))) std::uint8_t pc_counters[MAX_DEPACKERS][CODE_MAX];

void fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    zirp_fuzz::silence_stdout();
    for (const z80::layout &l : z80::layouts()) {
        for (const std::string &build : z80::builds()) {
            const std::string path = z80::binary_path(l.format, build, l.name);
            FILE *f = std::fopen(path.c_str(), "rb");
            if (!f) continue;   // a build without a source yet
            z80::bytes code;
            for (int c; (c = std::fgetc(f)) != EOF;) code.push_back(static_cast<std::uint8_t>(c));
            std::fclose(f);
            if (depackers().size() == MAX_DEPACKERS) fail("too many depackers", path);
            if (code.empty() || code.size() > CODE_MAX) fail("no room for", path);
            depackers().push_back({&l, build, code, {l.options.begin(), l.options.end()}});
        }
    }
    if (depackers().empty()) fail("no assembled depacker in", ZIRP_Z80_BIN_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1 + MIN_INPUT) return 0;
    const unsigned selector = data[0];
    const std::size_t which = (selector >> 1) % depackers().size();
    const bool interrupts = selector & 1;
    const depacker &d = depackers()[which];
    const z80::bytes input(data + 1, data + size);

    zirp_fuzz::configure(d.options, false);
    wrk.indata = zirp_fuzz::exact_copy(input.data(), input.size());
    wrk.inlen = static_cast<ULONG>(input.size());
    wrk.file_out = zirp_fuzz::scratch_output();
    if (pack() != 1) fail("pack failed", std::to_string(input.size()) + " bytes");
    const z80::bytes packed = zirp_fuzz::contents(wrk.file_out);
    wrk.file_out = nullptr;
    std::free(wrk.indata);
    wrk.indata = nullptr;
    wrk.inlen = 0;

    LONG margin = 0;
    if (!inplace_margin(packed.data(), static_cast<ULONG>(packed.size()), margin)) fail("no margin", "");
    const auto where = z80::in_place(input.size(), packed.size(), margin);
    if (!where) return 0;   // the result does not fit beside the depacker
    std::memset(executed, 0, sizeof executed);
    const z80::run_result r = z80::run_depacker(d.code, packed, input, *where, interrupts,
                                                z80::allowed_read_past(d.layout->options), executed);
    // Run or not run, not how often: with counts every loop's trip count
    // would be a feature of its own, and libFuzzer's bookkeeping of tens of
    // thousands of them would take most of the time.
    for (std::size_t i = 0; i < d.code.size(); ++i) pc_counters[which][i] = executed[CODE_AT + i] != 0;
    if (!r.ok) fail((d.layout->format + "-" + d.build + "-" + d.layout->name).c_str(), r.failure);
    return 0;
}
