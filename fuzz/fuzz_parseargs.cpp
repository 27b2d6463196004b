// Parses arbitrary argument vectors: the input split at its NUL bytes gives
// argv[1..]. Beyond not crashing, the parser must return one of its five
// results, leave a consistent configuration when it says go on, and give the
// same answer when the options are spelt in upper case.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz-common.h"
#include "zirp-globals.h"
#include "zirp-parsearg.h"

namespace {

struct outcome {
    ULONG result;
    globals config;  // the configuration fields; names and files are cleared
    bool has_in, has_out;
};

// Each argument in its own exact-size allocation, so a read past its NUL is caught.
outcome parse(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(reinterpret_cast<char *>(
            zirp_fuzz::exact_copy(reinterpret_cast<const std::uint8_t *>(a.c_str()), a.size() + 1)));
    argv.push_back(nullptr);

    init_globals();
    outcome o;
    o.result = parse_args(static_cast<int>(args.size()), argv.data());
    o.has_in = wrk.fname_in != nullptr;
    o.has_out = wrk.fname_out != nullptr;
    o.config = wrk;
    o.config.fname_in = o.config.fname_out = nullptr;
    free_globals();
    for (char *a : argv) std::free(a);
    return o;
}

bool same_config(const globals &a, const globals &b) {
    return a.packtype == b.packtype && a.greedy == b.greedy && a.mode == b.mode && a.zxheader == b.zxheader &&
           a.wordbit == b.wordbit && a.bigend == b.bigend && a.fullbits == b.fullbits && a.maxwin == b.maxwin;
}

bool consistent(const outcome &o) {
    const globals &c = o.config;
    if (!o.has_in) return false;
    unsigned long format_max;
    switch (c.packtype) {
    case PK_MLZ: format_max = 4352; break;
    case PK_HRM: format_max = 4096; break;
    case PK_HST: format_max = 65536; break;
    default: return false;
    }
    static const unsigned long sizes[] = {256, 512, 1024, 2048, 4096, 4352, 8192, 16384, 32768, 65536};
    bool known_window = false;
    for (unsigned long s : sizes) known_window = known_window || s == c.maxwin;
    return known_window && c.maxwin <= format_max && c.mode <= 1 && c.greedy <= 1 && !(c.greedy && c.mode) &&
           c.fullbits == (c.packtype == PK_MLZ ? 0u : 1u) && c.wordbit <= 1 && c.bigend <= 1 &&
           c.zxheader <= 1 && !(c.zxheader && (c.packtype == PK_MLZ || c.wordbit != 1 || c.bigend != 0));
}

// Upper case as the parser folds it: only the bytes 'a' to 'z'.
std::string upper(std::string s) {
    for (char &ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    zirp_fuzz::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::vector<std::string> args{"zirp"};
    if (size) {
        args.emplace_back();
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == 0) args.emplace_back();
            else args.back().push_back(static_cast<char>(data[i]));
        }
    }

    const outcome o = parse(args);
    switch (o.result) {
    case 0:
        if (args.size() > 1) std::abort();
        break;
    case ARGS_HELP:
    case ARGS_ERROR:
    case ARGS_ERROR | ARGS_HELP:
        break;
    case ARGS_GO_ON:
        if (!consistent(o)) {
            std::fprintf(stderr, "inconsistent configuration accepted\n");
            std::abort();
        }
        break;
    default:
        std::fprintf(stderr, "unknown parse result %u\n", o.result);
        std::abort();
    }

    // Options are matched without regard to case (the file names are left as they are).
    std::vector<std::string> upper_args = args;
    for (std::size_t i = 1; i < upper_args.size() && !upper_args[i].empty() && upper_args[i][0] == '-'; ++i)
        upper_args[i] = upper(upper_args[i]);
    if (upper_args.size() > 1 && !upper_args[1].empty()) upper_args[1] = upper(upper_args[1]);
    const outcome u = parse(upper_args);
    if (u.result != o.result || u.has_in != o.has_in || u.has_out != o.has_out ||
        (o.result == ARGS_GO_ON && !same_config(u.config, o.config))) {
        std::fprintf(stderr, "upper-case options parsed differently\n");
        std::abort();
    }
    return 0;
}
