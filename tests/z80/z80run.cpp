// Development runner: packs each file with zirp's packer in process and runs
// an assembled depacker on it in every placement and interrupt setting.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "support.h"
#include "z80-harness.h"

namespace {

// Returns the exit status so that main can end with it directly; it is the same 1 that a failed
// file gives.
int usage() {
    std::fputs("usage: z80run [-r N] <depacker.bin> \"<zirp options>\" <file>...\n"
               "  packs each file with the options, runs the depacker (assembled at 0x0200) on it\n"
               "  normally (when it fits) and in place, with interrupts off and on\n"
               "  -r N  bytes it may read past the packed file's end (default: by format)\n",
               stderr);
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    int arg = 1;
    // Negative means not given, because 0 is a valid choice: no byte past the end may be read.
    long read_past = -1;
    // The option is recognised only as the first argument, and only when a value follows it.
    if (arg + 1 < argc && std::string(argv[arg]) == "-r") {
        char *end = nullptr;
        read_past = std::strtol(argv[arg + 1], &end, 10);
        // A value with trailing characters, such as "12x", leaves end before the terminator and is
        // refused.
        if (*end || read_past < 0) return usage();
        arg += 2;
    }
    // Three arguments must remain: the depacker, the options as one quoted string, and at least
    // one file.
    if (argc - arg < 3) return usage();
    try {
        const z80::bytes code = zt::read_file(argv[arg]);
        const std::vector<std::string> options = z80::split_options(argv[arg + 1]);
        const unsigned allowed = read_past >= 0 ? static_cast<unsigned>(read_past) : z80::allowed_read_past(options);
        std::printf("%s, zirp %s, %zu bytes of code, %u bytes may be read past the end\n", argv[arg],
                    argv[arg + 1], code.size(), allowed);
        bool all_ok = true;
        // Only files that pass are added to the totals, so a failure does not distort the T/byte
        // average.
        std::uint64_t total_t = 0, total_bytes = 0;
        unsigned stack = 0;
        for (int i = arg + 2; i < argc; ++i) {
            const z80::bytes data = zt::read_file(argv[i]);
            const z80::packed_file p = z80::pack(options, data);
            if (!p.ok) {
                std::printf("%s: %zu bytes, packing failed:\n%s", argv[i], data.size(), p.console.c_str());
                all_ok = false;
                // A file that cannot be packed is reported and the others still run; all_ok makes
                // the final status 1.
                continue;
            }
            const z80::case_result c = z80::run_all(code, p, data, allowed);
            std::printf("%s: %zu -> %zu bytes, margin %ld: ", argv[i], data.size(), p.packed.size(), p.margin);
            if (c.ok) {
                std::printf("OK, %llu T (%s), %.2f T/byte, stack %u", static_cast<unsigned long long>(c.tstates),
                            c.normal_ran ? "normal" : "in place",
                            static_cast<double>(c.tstates) / static_cast<double>(data.size()), c.stack_bytes);
                // Reading ahead of zirp's reader is safe, but it shows where the two part ways.
                if (c.needed_margin < p.margin) std::printf(", needs only margin %ld", c.needed_margin);
                std::printf("\n");
                total_t += c.tstates;
                total_bytes += data.size();
                // The largest stack use of any passing file, not a sum, so it is the figure to
                // reserve for.
                stack = std::max(stack, c.stack_bytes);
            } else {
                std::printf("FAILED\n  %s\n", c.failure.c_str());
                all_ok = false;
            }
        }
        // Printed even when no file passed; the test on total_bytes then gives 0.00 instead of
        // dividing by zero.
        std::printf("total: %llu bytes, %llu T, %.2f T/byte, stack %u%s\n",
                    static_cast<unsigned long long>(total_bytes), static_cast<unsigned long long>(total_t),
                    total_bytes ? static_cast<double>(total_t) / static_cast<double>(total_bytes) : 0.0, stack,
                    all_ok ? "" : ", FAILURES");
        return all_ok ? 0 : 1;
    } catch (const std::exception &e) {
        // An exception abandons the remaining files and the total line, unlike a packing or
        // depacking failure, which only marks its own file.
        std::fprintf(stderr, "z80run: %s\n", e.what());
        return 1;
    }
}
