// Packs arbitrary data with zirp's packer and depacks it with one of the Z80
// depackers on the emulated Z80, in place at the margin the packer reports.
// The first input byte picks the build, the layout and whether interrupts
// come; the rest is the data. Aborts on any fault the harness finds: a wrong
// byte, an overwrite of a packed byte not yet read, a read past the file,
// IY changed, interrupts disabled, no return.
//
// The Z80's program counter is libFuzzer's coverage too: a counter for each
// code byte of each build and layout, so the fuzzer steers toward depacker
// code that no input has run yet. At exit it says how many of each
// depacker's instructions (from the assembler's listing) the process ran.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz-common.h"
#include "support.h"
#include "z80-harness.h"
#include "z80-listing.h"
#include "zirp-globals.h"
#include "zirp-optimal.h"

namespace {

constexpr std::size_t MIN_INPUT = 16;

struct depacker {
    const z80::layout *layout;
    std::string build;
    z80::bytes code;
    zirp_options::option_set options;
    std::vector<bool> reached;   // by code byte: an instruction started there in some run
    std::string name() const { return layout->format + "-" + build + "-" + layout->name; }
};

std::vector<depacker> &depackers() {
    static std::vector<depacker> all;
    return all;
}

// Instruction starts the harness counts, by address, for one run.
std::uint8_t executed[0x10000];

// libFuzzer clears these before each run and reads them after it: one
// counter for each code byte of every depacker.
constexpr unsigned MAX_DEPACKERS = 64;
__attribute__((section("__libfuzzer_extra_counters"))) std::uint8_t pc_counters[MAX_DEPACKERS][z80::CODE_MAX];

void fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

void report_reach() {
    std::size_t reached = 0, total = 0;
    std::string lines;
    for (const depacker &d : depackers()) {
        const z80::listing l = z80::read_listing(z80::listing_stem(d.layout->format, d.build, d.layout->name),
                                                 z80::source_path(d.layout->format, d.build), d.code);
        if (!l.ok) {
            std::fprintf(stderr, "fuzz_z80: no listing of %s: %s\n", d.name().c_str(), l.failure.c_str());
            return;
        }
        std::size_t n = 0;
        for (const z80::instruction &i : l.instructions) n += d.reached[i.address - z80::CODE_AT];
        lines += " " + d.name() + " " + std::to_string(n) + "/" + std::to_string(l.instructions.size());
        reached += n;
        total += l.instructions.size();
    }
    std::fprintf(stderr, "fuzz_z80: Z80 instructions reached: %zu of %zu (%.1f%%);%s\n", reached, total,
                 total ? 100.0 * static_cast<double>(reached) / static_cast<double>(total) : 0.0, lines.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    zirp_fuzz::silence_stdout();
    for (const z80::layout &l : z80::layouts()) {
        for (const std::string &build : z80::builds()) {
            const std::string path = z80::binary_path(l.format, build, l.name);
            if (!zt::file_exists(path)) continue;   // a build without a source yet
            z80::bytes code = zt::read_file(path);
            if (depackers().size() == MAX_DEPACKERS) fail("too many depackers", path);
            if (code.empty() || code.size() > z80::CODE_MAX) fail("no room for", path);
            const std::size_t size = code.size();
            depackers().push_back({&l, build, std::move(code), {l.options.begin(), l.options.end()}, std::vector<bool>(size)});
        }
    }
    if (depackers().empty()) fail("no assembled depacker in", ZIRP_Z80_BIN_DIR);
    std::atexit(report_reach);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1 + MIN_INPUT) return 0;
    const unsigned selector = data[0];
    const std::size_t which = (selector >> 1) % depackers().size();
    const bool interrupts = selector & 1;
    depacker &d = depackers()[which];
    const z80::bytes input(data + 1, data + size);

    const z80::bytes packed = zirp_fuzz::run(d.options, pack, "pack", input);
    const auto where = z80::in_place(input.size(), packed.size(), last_pack_summary().margin);
    if (!where) return 0;   // the result does not fit beside the depacker
    std::memset(executed, 0, sizeof executed);
    const z80::run_result r = z80::run_depacker(d.code, packed, input, *where, interrupts,
                                                z80::allowed_read_past(d.layout->options), executed);
    // Run or not run, not how often: with counts every loop's trip count
    // would be a feature of its own, and libFuzzer's bookkeeping of tens of
    // thousands of them would take most of the time.
    for (std::size_t i = 0; i < d.code.size(); ++i) {
        pc_counters[which][i] = executed[z80::CODE_AT + i] != 0;
        if (executed[z80::CODE_AT + i]) d.reached[i] = true;
    }
    if (!r.ok) fail(d.name().c_str(), r.failure);
    return 0;
}
