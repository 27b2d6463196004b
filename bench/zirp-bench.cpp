// zirp-bench: times the packer in process, the match finder against the
// chain-index walk that it replaces.
//
//   zirp-bench [format]... [zirp option]... [-runs N] [-fast] file...
//   zirp-bench [format]... [zirp option]... [-runs N] [-fast] -gen [-corpus DIR]
//
// For every input and format it packs the input N times (3 by default) with
// each finder, each run into a fresh temporary file, and prints the fastest
// run's processor time of each, their ratio, whether both packed files are
// identical, and the memory the runs took. -gen makes its own inputs of 16, 32, 48 and 64 KiB of six
// kinds and adds how the finder's time grows when the input doubles. Every
// (input, format, finder) is measured in a child process of its own, so the
// peak resident size of one is not hidden by the peak of an earlier one.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "generated-data.h"
#include "zirp-globals.h"
#include "zirp-optimal.h"
#include "zirp-parsearg.h"

namespace {

struct packer {
    const char *name;
    ULONG (*run)();
};

const packer reference_packer{"chain walk", pack_reference};
const packer fast_packer{"match finder", pack};

struct format {
    const char *option;
    const char *label;
};

const format formats[] = {{"-mlz", "MegaLZ"}, {"-hrm", "Hrum"}, {"-hst", "Hrust"}};

struct input {
    std::string name;
    std::string kind;   // inputs of one kind and several sizes make a growth row
    std::vector<UBYTE> data;
};

// What a child sends back to the parent.
struct measurement {
    int ok;               // every run packed successfully and gave the same file
    long packed;          // packed size in bytes
    std::uint64_t digest; // of the packed file
    double fastest_ms;    // of the runs
    long peak_kib;        // peak resident size of the child
    long grown_kib;       // growth of that peak while packing
};

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool load(const std::string &name, std::vector<UBYTE> &data) {
    FILE *f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    UBYTE buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + got);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Sets wrk exactly as "zirp <format option> <options> input" would.
bool configure(const char *format_option, const std::vector<std::string> &options) {
    init_globals();
    std::vector<std::string> args = {"zirp-bench", format_option};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("input");
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    int saved = dup(1);
    FILE *devnull = std::fopen("/dev/null", "w");
    if (devnull) dup2(fileno(devnull), 1);
    ULONG result = parse_args(static_cast<int>(args.size()), argv.data());
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    if (devnull) std::fclose(devnull);
    std::free(wrk.fname_in);
    wrk.fname_in = nullptr;
    return result == ARGS_GO_ON;
}

std::uint64_t fnv1a(FILE *f) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    std::rewind(f);
    int c;
    while ((c = std::fgetc(f)) != EOF) h = (h ^ static_cast<std::uint64_t>(c)) * 0x100000001B3ull;
    return h;
}

// Processor time of this process: on a busy machine it varies far less than
// the time on the clock, and the packer runs in one thread.
double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One packing run into a temporary file; the program's own messages are
// silenced. Returns the packed size, or -1 when the run failed.
long pack_once(const packer &p, double &ms, std::uint64_t &digest) {
    wrk.file_out = std::tmpfile();
    if (!wrk.file_out) return -1;
    std::fflush(stdout);
    int saved = dup(1);
    FILE *devnull = std::fopen("/dev/null", "w");
    if (devnull) dup2(fileno(devnull), 1);
    const double start = cpu_ms();
    ULONG result = p.run();
    const double stop = cpu_ms();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    if (devnull) std::fclose(devnull);
    ms = stop - start;
    std::fflush(wrk.file_out);
    long size = std::ftell(wrk.file_out);
    digest = fnv1a(wrk.file_out);
    std::fclose(wrk.file_out);
    wrk.file_out = nullptr;
    return result == 1 ? size : -1;
}

measurement measure(const packer &p, const format &fmt, const std::vector<std::string> &options, input &in,
                    int runs) {
    measurement m{};
    if (in.data.empty() || !configure(fmt.option, options)) return m;
    wrk.indata = in.data.data();
    wrk.inlen = static_cast<ULONG>(in.data.size());
    const long before = peak_rss_kib();
    std::vector<double> times;
    m.ok = 1;
    for (int r = 0; r < runs; ++r) {
        double ms = 0;
        std::uint64_t digest = 0;
        long size = pack_once(p, ms, digest);
        if (size < 0 || (r > 0 && (size != m.packed || digest != m.digest))) {
            m.ok = 0;
            break;
        }
        m.packed = size;
        m.digest = digest;
        times.push_back(ms);
    }
    m.peak_kib = peak_rss_kib();
    m.grown_kib = m.peak_kib - before;
    wrk.indata = nullptr;
    wrk.inlen = 0;
    if (m.ok) {
        // The fastest run: on a shared machine a run is slowed down now and
        // then, by up to twice its time, never sped up.
        m.fastest_ms = *std::min_element(times.begin(), times.end());
    }
    return m;
}

// Runs measure() in a child process and collects its result through a pipe.
bool measure_in_child(const packer &p, const format &fmt, const std::vector<std::string> &options, input &in,
                      int runs, measurement &m) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        measurement result = measure(p, fmt, options, in, runs);
        ssize_t put = write(fds[1], &result, sizeof result);
        _exit(put == static_cast<ssize_t>(sizeof result) ? 0 : 1);
    }
    close(fds[1]);
    ssize_t got = read(fds[0], &m, sizeof m);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got == static_cast<ssize_t>(sizeof m) && WIFEXITED(status) && WEXITSTATUS(status) == 0 && m.ok;
}

// Round `round` of one packer on one input: the first fills m, a later one
// must give the same packed file and keeps the faster time and the larger
// memory.
bool measure_round(const packer &p, const format &fmt, const std::vector<std::string> &options, input &in, int runs,
                   int round, measurement &m) {
    if (round == 0) return measure_in_child(p, fmt, options, in, runs, m);
    measurement again{};
    if (!measure_in_child(p, fmt, options, in, runs, again) || again.digest != m.digest) return false;
    m.fastest_ms = std::min(m.fastest_ms, again.fastest_ms);
    m.peak_kib = std::max(m.peak_kib, again.peak_kib);
    m.grown_kib = std::max(m.grown_kib, again.grown_kib);
    return true;
}

// ---------------------------------------------------------------------------
// Generated inputs.

// English-like prose: words drawn from the first `vocabulary` of the list,
// the early ones more often, sentences of 4 to 19 words, a capital after each
// full stop, a line break now and then.
std::vector<UBYTE> gen_text(std::size_t size, std::uint64_t seed, std::size_t vocabulary) {
    static const char *const words[] = {
        "the",     "of",     "and",    "to",      "a",       "in",      "is",      "that",    "for",     "it",
        "as",      "with",   "was",    "on",      "be",      "by",      "this",    "are",     "or",      "from",
        "at",      "which",  "not",    "have",    "an",      "but",     "you",     "all",     "they",    "can",
        "program", "file",   "data",   "screen",  "memory",  "byte",    "code",    "tape",    "loader",  "game",
        "window",  "stream", "length", "packed",  "copy",    "source",  "license", "version", "free",    "work",
        "modify",  "terms",  "under",  "public",  "general", "software", "any",    "other",   "such",    "these",
        "each",    "when",   "more",   "their",   "only",    "also",    "may",     "must",    "if",      "its",
        "machine", "music",  "border", "colour",  "sound",   "keyboard", "basic",  "address", "table",   "value",
        "number",  "first",  "last",   "new",     "old",     "long",    "short",   "fast",    "slow",    "every",
        "distribute", "copyright", "warranty", "conditions", "permission", "notice", "depacker", "spectrum",
        "compression", "displacement"};
    const std::size_t count = std::min(vocabulary, sizeof words / sizeof words[0]);
    std::string text;
    std::size_t in_sentence = 0, sentence_len = 8, column = 0;
    bool capital = true;
    while (text.size() < size) {
        // Falling frequency: the smaller of two draws favours the early words.
        std::size_t a = generated::splitmix(seed) % count, b = generated::splitmix(seed) % count;
        std::string w = words[std::min(a, b)];
        if (capital) w[0] = static_cast<char>(w[0] - 'a' + 'A');
        capital = false;
        text += w;
        column += w.size();
        if (++in_sentence == sentence_len) {
            text += '.';
            in_sentence = 0;
            sentence_len = 4 + generated::splitmix(seed) % 16;
            capital = true;
        } else if (generated::splitmix(seed) % 12 == 0) {
            text += ',';
        }
        if (column > 64) {
            text += '\n';
            column = 0;
        } else {
            text += ' ';
            ++column;
        }
    }
    return std::vector<UBYTE>(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

// Blocks of 512 bytes taken from every corpus file in turn, each file read on
// from where its last block ended (and from its start again at its end), so
// inputs of every size have the same mixture.
std::vector<UBYTE> gen_corpus_mix(std::size_t size, const std::vector<std::vector<UBYTE>> &files) {
    std::vector<UBYTE> out;
    std::vector<std::size_t> at(files.size(), 0);
    while (out.size() < size)
        for (std::size_t f = 0; f < files.size() && out.size() < size; ++f)
            for (int i = 0; i < 512 && out.size() < size; ++i) {
                out.push_back(files[f][at[f]]);
                at[f] = (at[f] + 1) % files[f].size();
            }
    return out;
}

// The corpus's text files (nothing but printable ASCII, tabs and line ends)
// one after the other: real prose and source code rather than generated
// words. A size is made only when they fill at least 15/16 of it, the rest
// from their start again, since a long repeat would turn text into one long
// match.
bool is_text(const std::vector<UBYTE> &data) {
    return std::all_of(data.begin(), data.end(),
                       [](UBYTE c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r'; });
}

std::vector<UBYTE> gen_corpus_text(std::size_t size, const std::vector<std::vector<UBYTE>> &files) {
    std::vector<UBYTE> text;
    for (const auto &file : files)
        if (is_text(file)) text.insert(text.end(), file.begin(), file.end());
    if (text.empty() || text.size() < size - size / 16) return {};
    std::vector<UBYTE> out;
    while (out.size() < size) out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), size - out.size())));
    return out;
}

std::vector<input> generated_inputs(const std::string &corpus_dir) {
    std::vector<std::vector<UBYTE>> corpus;
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(corpus_dir, ec))
        if (e.is_regular_file() && e.path().extension() != ".md") names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    for (const auto &name : names) {
        std::vector<UBYTE> data;
        if (load(name, data) && !data.empty()) corpus.push_back(std::move(data));
    }

    std::vector<input> inputs;
    for (std::size_t kib : {16, 32, 48, 64}) {
        const std::size_t size = kib * 1024;
        const std::string suffix = "_" + std::to_string(kib) + "k";
        inputs.push_back({"twosym" + suffix, "twosym", generated::two_symbol_bytes(size, 2)});
        inputs.push_back({"text" + suffix, "text", gen_text(size, 3, 1000)});
        inputs.push_back({"words" + suffix, "words", gen_text(size, 4, 24)});
        inputs.push_back({"random" + suffix, "random", generated::random_bytes(size, 1)});
        if (!corpus.empty()) inputs.push_back({"corpusmix" + suffix, "corpusmix", gen_corpus_mix(size, corpus)});
        if (auto text = gen_corpus_text(size, corpus); !text.empty())
            inputs.push_back({"corpustext" + suffix, "corpustext", std::move(text)});
    }
    std::stable_sort(inputs.begin(), inputs.end(), [](const input &a, const input &b) { return a.kind < b.kind; });
    return inputs;
}

// ---------------------------------------------------------------------------

void usage() {
    std::puts("usage: zirp-bench [-mlz|-hrm|-hst]... [zirp options] [-runs N] [-rounds R] [-fast] file...");
    std::puts("       zirp-bench [-mlz|-hrm|-hst]... [zirp options] [-runs N] [-rounds R] [-fast] -gen [-corpus DIR]");
    std::puts("  packs every input in every chosen format (all three by default) N times (default 3)");
    std::puts("  with the chain walk and with the match finder, and prints the fastest run's processor");
    std::puts("  time of each, their ratio, whether the packed files are identical, and the peak memory");
    std::puts("  (of the finder's runs, and of the chain walk's). -rounds R repeats the N runs of each");
    std::puts("  R times (default 1), spread over time, for a busy machine. zirp options (-maxwinN,");
    std::puts("  -zxh, -8, -16, -bend) are passed on. -fast times the match finder only. -gen packs its");
    std::puts("  own inputs of 16, 32, 48 and 64 KiB: 2-symbol random, prose, prose of 24 words,");
    std::puts("  random, a mix of the corpus files, and the corpus's text files one after the other");
    std::puts("  (the sizes they nearly fill); then it shows by how much the finder's time grows from");
    std::puts("  16 to 32 and from 32 to 64 KiB.");
}

const char *base_name(const std::string &path) {
    const char *slash = std::strrchr(path.c_str(), '/');
    return slash ? slash + 1 : path.c_str();
}

bool is_zirp_option(const std::string &arg) {
    return arg.rfind("-maxwin", 0) == 0 || arg == "-zxh" || arg == "-8" || arg == "-16" || arg == "-bend";
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<const format *> chosen;
    std::vector<std::string> files, options;
    std::string corpus_dir = ZIRP_CORPUS_DIR;
    int runs = 3, rounds = 1;
    bool generate = false, fast_only = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const format *f = nullptr;
        for (const format &candidate : formats)
            if (arg == candidate.option) f = &candidate;
        if (f) {
            if (std::find(chosen.begin(), chosen.end(), f) == chosen.end()) chosen.push_back(f);
        } else if (arg == "-runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            if (runs < 1) {
                usage();
                return 1;
            }
        } else if (arg == "-rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
            if (rounds < 1) {
                usage();
                return 1;
            }
        } else if (arg == "-corpus" && i + 1 < argc) {
            corpus_dir = argv[++i];
        } else if (arg == "-gen") {
            generate = true;
        } else if (arg == "-fast") {
            fast_only = true;
        } else if (is_zirp_option(arg)) {
            options.push_back(arg);
        } else if (arg == "-h" || arg == "-help" || arg == "--help" || (arg.size() > 1 && arg[0] == '-')) {
            usage();
            return arg == "-h" || arg == "-help" || arg == "--help" ? 0 : 1;
        } else {
            files.push_back(arg);
        }
    }
    std::vector<input> inputs;
    if (generate) inputs = generated_inputs(corpus_dir);
    for (const auto &file : files) {
        input in{base_name(file), "", {}};
        if (!load(file, in.data) || in.data.empty()) {
            std::printf("%s: can't read it, or it is empty\n", file.c_str());
            return 1;
        }
        inputs.push_back(std::move(in));
    }
    if (inputs.empty()) {
        usage();
        return 1;
    }
    if (chosen.empty())
        for (const format &f : formats) chosen.push_back(&f);

    std::string extra;
    for (const auto &o : options) extra += " " + o;
    std::printf("%d run%s of each%s, the fastest one's processor time%s%s\n\n", runs, runs == 1 ? "" : "s",
                rounds > 1 ? (" in " + std::to_string(rounds) + " rounds").c_str() : "", extra.empty() ? "" : "; options",
                extra.c_str());
    std::printf("%-34s %-6s %8s %8s %6s %10s %10s %8s %5s %9s %8s %9s\n", "input", "format", "input", "packed", "ratio",
                "chain ms", "finder ms", "speedup", "same", "peak KiB", "+KiB", "chain KiB");
    int status = 0;
    // finder times by (kind, format, size) for the growth table
    std::map<std::string, std::map<std::size_t, double>> growth;
    for (input &in : inputs)
        for (const format *f : chosen) {
            measurement fast{}, slow{};
            // Rounds take turns between the two, so that both meet the same
            // spells of a busy machine.
            bool fast_ok = true, slow_ok = !fast_only;
            for (int r = 0; r < rounds && fast_ok; ++r) {
                fast_ok = measure_round(fast_packer, *f, options, in, runs, r, fast);
                if (slow_ok) slow_ok = measure_round(reference_packer, *f, options, in, runs, r, slow);
            }
            if (!fast_ok || (!fast_only && !slow_ok)) {
                std::printf("%-34s %-6s failed (%s)\n", in.name.c_str(), f->label, !fast_ok ? "match finder" : "chain walk");
                status = 1;
                continue;
            }
            const long size = static_cast<long>(in.data.size());
            char chain_ms[32] = "-", speedup[32] = "-", same[8] = "-", chain_kib[32] = "-";
            if (!fast_only) {
                std::snprintf(chain_ms, sizeof chain_ms, "%.2f", slow.fastest_ms);
                std::snprintf(speedup, sizeof speedup, "%.1fx", slow.fastest_ms / std::max(fast.fastest_ms, 1e-6));
                const bool identical = fast.packed == slow.packed && fast.digest == slow.digest;
                std::snprintf(same, sizeof same, "%s", identical ? "yes" : "NO");
                std::snprintf(chain_kib, sizeof chain_kib, "%ld", slow.peak_kib);
                if (!identical) status = 1;
            }
            std::printf("%-34s %-6s %8ld %8ld %5.1f%% %10s %10.2f %8s %5s %9ld %8ld %9s\n", in.name.c_str(), f->label,
                        size, fast.packed, 100.0 * double(fast.packed) / double(size), chain_ms, fast.fastest_ms,
                        speedup, same, fast.peak_kib, fast.grown_kib, chain_kib);
            std::fflush(stdout);
            if (!in.kind.empty()) growth[in.kind + " " + f->label][in.data.size()] = fast.fastest_ms;
        }

    if (!growth.empty()) {
        std::puts("\nmatch finder time when the input doubles (16 -> 32 KiB, 32 -> 64 KiB):\n");
        std::printf("%-24s %10s %10s %10s %8s %8s\n", "kind, format", "16k ms", "32k ms", "64k ms", "x 32/16", "x 64/32");
        for (const auto &entry : growth) {
            const std::string &row = entry.first;
            const auto &times = entry.second;
            auto at = [&times](std::size_t kib) {
                auto it = times.find(kib * 1024);
                return it == times.end() ? 0.0 : it->second;
            };
            // A size that was not made shows as "-", and so do its ratios.
            const auto cell = [](double value, bool made) {
                char text[32] = "-";
                if (made) std::snprintf(text, sizeof text, "%.2f", value);
                return std::string(text);
            };
            const double t16 = at(16), t32 = at(32), t64 = at(64);
            std::printf("%-24s %10s %10s %10s %8s %8s\n", row.c_str(), cell(t16, t16 > 0).c_str(), cell(t32, t32 > 0).c_str(),
                        cell(t64, t64 > 0).c_str(), cell(t32 / t16, t16 > 0 && t32 > 0).c_str(),
                        cell(t64 / t32, t32 > 0 && t64 > 0).c_str());
        }
    }
    return status;
}
