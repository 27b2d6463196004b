// Size and speed of the Z80 depackers: each build in its format's default
// layout on the corpus files below 45 000 bytes, packed by zirp, run on the
// emulated Z80 with interrupts off; a Markdown table on standard output.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

#include "support.h"
#include "z80-harness.h"

namespace {

// The bound is exclusive: a file of 44 999 bytes is used and one of 45 000 is left out. The usage
// text spells the number out by itself, so a change here has to be repeated there.
constexpr std::size_t SIZE_LIMIT = 45000;

// Returns 2, so a caller can tell a bad command line from a failed measurement or an exception,
// which both end in 1.
int usage() {
    std::fputs("usage: zirp-z80bench [-corpus DIR] [-bin DIR]\n"
               "  -corpus DIR  the files to pack (those below 45 000 bytes are used), default " ZIRP_CORPUS_DIR "\n"
               "  -bin DIR     the assembled depackers, default " ZIRP_Z80_BIN_DIR "\n",
               stderr);
    return 2;
}

struct file {
    std::string name;
    z80::bytes data;
};

// The error_code overload doesn't throw, so a layout whose file can't be sized shows as "-" in its
// cell instead of ending the whole run.
std::string size_of(const std::string &path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? "-" : std::to_string(size);
}

}  // namespace

int main(int argc, char **argv) {
    std::string corpus = ZIRP_CORPUS_DIR, bin = ZIRP_Z80_BIN_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last, without its value, fails the i + 1 test and ends in usage().
        if (a == "-corpus" && i + 1 < argc) corpus = argv[++i];
        else if (a == "-bin" && i + 1 < argc) bin = argv[++i];
        else return usage();
    }
    try {
        std::vector<file> files;
        for (const auto &e : std::filesystem::directory_iterator(corpus))
            if (e.is_regular_file() && e.path().extension() != ".md" && e.file_size() < SIZE_LIMIT)
                files.push_back({e.path().filename().string(), zt::read_file(e.path().string())});
        // Directory order is unspecified; sorting by name makes the row contents repeatable,
        // including which file is named when two are equally slow.
        std::sort(files.begin(), files.end(), [](const file &a, const file &b) { return a.name < b.name; });
        std::size_t total = 0;
        for (const file &f : files) total += f.data.size();
        std::printf("%zu files below %zu bytes in %s, %zu bytes; default layouts, interrupts off\n\n", files.size(),
                    SIZE_LIMIT, corpus.c_str(), total);
        std::puts("| build | size (bytes) | T/byte | slowest file (T/byte) | stack (bytes) | other layouts (bytes) |");
        std::puts("|---|---|---|---|---|---|");

        bool all_ok = true;
        for (const z80::layout &l : z80::layouts()) {
            if (!l.is_default) continue;
            // Packed once per default layout and shared by its builds, in the same order as files,
            // so index i means the same file in both. It stays empty, and no packing time is
            // spent, until a build of this format is found.
            std::vector<z80::packed_file> packed;
            for (const std::string &build : z80::builds()) {
                const std::string path = bin + "/" + l.format + "-" + build + "-" + l.name + ".bin";
                if (!zt::file_exists(path)) continue;
                if (packed.empty())
                    for (const file &f : files) packed.push_back(z80::pack(l.options, f.data));
                const z80::bytes code = zt::read_file(path);
                std::uint64_t t = 0;
                double slowest = 0;
                std::string slowest_name, failure;
                unsigned stack = 0;
                // The first failure ends the loop, leaving t, stack and slowest partial; the
                // FAILED row below prints none of them.
                for (std::size_t i = 0; i < files.size() && failure.empty(); ++i) {
                    const file &f = files[i];
                    if (!packed[i].ok) {
                        failure = f.name + ": packing failed";
                        break;
                    }
                    // The in-place layout is the fallback for when normal placement yields
                    // nothing, and it alone needs the packed file's margin.
                    auto where = z80::normal_placement(f.data.size(), packed[i].packed.size());
                    if (!where) where = z80::in_place(f.data.size(), packed[i].packed.size(), packed[i].margin);
                    const z80::run_result r = z80::run_depacker(code, packed[i].packed, f.data, *where, false,
                                                                z80::allowed_read_past(l.options));
                    if (!r.ok) failure = f.name + ": " + r.failure;
                    // Summed over all files and divided by total later, so big files weigh more:
                    // 1000 bytes at 30 T and 9000 at 20 T give 210000 / 10000 = 21.00, not the
                    // mean of 25.
                    t += r.tstates;
                    stack = std::max(stack, r.stack_bytes);
                    const double per_byte = static_cast<double>(r.tstates) / static_cast<double>(f.data.size());
                    if (per_byte > slowest) {
                        slowest = per_byte;
                        slowest_name = f.name;
                    }
                }
                std::string others;
                for (const z80::layout &o : z80::layouts())
                    if (o.format == l.format && !o.is_default)
                        others += (others.empty() ? "" : ", ") + o.name + " " +
                                  size_of(bin + "/" + o.format + "-" + build + "-" + o.name + ".bin");
                if (!failure.empty()) {
                    // One failing build doesn't stop the table: its row keeps six cells, with the
                    // reason in the slowest-file column, and the exit status becomes 1.
                    all_ok = false;
                    std::printf("| %s-%s | %zu | FAILED | %s | | %s |\n", l.format.c_str(), build.c_str(), code.size(),
                                failure.c_str(), others.c_str());
                    continue;
                }
                std::printf("| %s-%s | %zu | %.2f | %s (%.2f) | %u | %s |\n", l.format.c_str(), build.c_str(),
                            code.size(), static_cast<double>(t) / static_cast<double>(total), slowest_name.c_str(),
                            slowest, stack, others.c_str());
            }
        }
        return all_ok ? 0 : 1;
    } catch (const std::exception &e) {
        // Goes to standard error, so the Markdown already printed isn't mixed with the message.
        std::fprintf(stderr, "zirp-z80bench: %s\n", e.what());
        return 1;
    }
}
