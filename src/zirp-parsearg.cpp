/*
 * Turns the command line into the settings held in wrk. parse_args collects the leading options as
 * copies of table entries, stores the file names, then sorts the options by type and applies them
 * one at a time. That order carries the logic: a format choice resets several fields that later
 * options change, and some checks look at what an earlier option has set. File names are stored
 * before the options are applied, so a refused option can leave wrk partly filled in.
 */
#include "zirp-parsearg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zirp-globals.h"

// The type is both the group of options that exclude each other and the place in the order of
// application. Types must start above 0, the value parse_args begins its duplicate check with, and
// stay below EMPTY_SLOT. The null name ends the search in match_arg.
const argtbl default_arg_table[] = {
    {"d", 1},           {"g", 2},           {"mlz", 3},         {"hrm", 3},         {"hst", 3},
    {"zxh", 4},         {"8", 5},           {"16", 5},          {"bend", 6},        {"maxwin256", 7},
    {"maxwin512", 7},   {"maxwin1024", 7},  {"maxwin2048", 7},  {"maxwin4096", 7},  {"maxwin4352", 7},
    {"maxwin8192", 7},  {"maxwin16384", 7}, {"maxwin32768", 7}, {"maxwin65536", 7}, {nullptr, 0},
};

namespace {

constexpr ULONG ARGSTORE_SIZE = 17;  // 16 options and an always-empty slot that ends the walk
// Higher than every real type, so sorting leaves unused slots behind the options.
constexpr ULONG EMPTY_SLOT = 255;

// Runs parallel to maxwin_sizes, index by index. A new size needs an entry in both arrays and in
// default_arg_table.
const char *const maxwin_strings[] = {"maxwin256",  "maxwin512",  "maxwin1024",  "maxwin2048",
                                      "maxwin4096", "maxwin4352", "maxwin8192",  "maxwin16384",
                                      "maxwin32768", "maxwin65536", nullptr};
const LONG maxwin_sizes[] = {256, 512, 1024, 2048, 4096, 4352, 8192, 16384, 32768, 65536, 0};

constexpr const char *IMPOSSIBLE_TAIL = "! Press any key to continue or \"SPACE\" to exit... :-)";

// Reached when an option is in the table but apply_option has no matching case or name for it.
ULONG impossible(int number) {
    std::printf("Impossible error #%d%s\n", number, IMPOSSIBLE_TAIL);
    return ARGS_ERROR;
}

// Returns a malloc'ed copy that the caller owns, or null when memory runs out.
char *copy_string(const char *s) {
    std::size_t len = std::strlen(s) + 1;
    char *copy = static_cast<char *>(std::malloc(len));
    if (copy) std::memcpy(copy, s, len);
    return copy;
}

// Also clears zxheader and bigend, so it has to run before the options that set them.
void set_format(ULONG packtype, ULONG wordbit, ULONG fullbits, ULONG maxwin) {
    wrk.packtype = packtype;
    wrk.zxheader = 0;
    wrk.wordbit = wordbit;
    wrk.bigend = 0;
    wrk.fullbits = fullbits;
    wrk.maxwin = maxwin;
}

// Applies one sorted option; returns 0 when accepted, else the parse result.
ULONG apply_option(const argtbl &opt) {
    switch (opt.type) {
    case 1:
        wrk.mode = 1;
        return 0;
    case 2:
        if (wrk.mode == 1) {
            std::puts("No greedy mode specification for DEpacking!");
            return ARGS_ERROR;
        }
        wrk.greedy = 1;
        return 0;
    case 3:
        // An exact comparison is enough: opt.name is the table's own spelling, not the text the
        // user typed.
        if (!std::strcmp(opt.name, "mlz")) set_format(PK_MLZ, 0, 0, 4352);
        else if (!std::strcmp(opt.name, "hrm")) set_format(PK_HRM, 1, 1, 4096);
        else if (!std::strcmp(opt.name, "hst")) set_format(PK_HST, 1, 1, 65536);
        else return impossible(1);
        return 0;
    case 4:
        if (wrk.packtype == PK_MLZ) {
            std::puts("There couldn't be zx-header in megalz mode!");
            return ARGS_ERROR;
        }
        wrk.zxheader = 1;
        return 0;
    case 5:
        if (!std::strcmp(opt.name, "8")) {
            // The header option has a lower type and is already applied, so the pair is refused
            // whichever was typed first.
            if (wrk.zxheader == 1) {
                std::puts("There can be only 16bit grouping of bits when ZX-header is active!");
                return ARGS_ERROR;
            }
            wrk.wordbit = 0;
        } else if (!std::strcmp(opt.name, "16")) {
            wrk.wordbit = 1;
        } else {
            return impossible(2);
        }
        return 0;
    case 6:
        if (wrk.zxheader == 1) {
            std::puts("There can be only little-endian arrangement of bits when ZX-header is active!");
            return ARGS_ERROR;
        }
        wrk.bigend = 1;
        return 0;
    case 7: {
        ULONG size = static_cast<ULONG>(get_maxwin(opt.name));
        if (size == 0) return impossible(3);
        // wrk.maxwin still holds the format's limit here. After mlz it is 4352, so maxwin4096 is
        // accepted and maxwin8192 refused.
        if (size > wrk.maxwin) {
            std::puts("Maximum window specified is too big for given packing type!");
            return ARGS_ERROR;
        }
        wrk.maxwin = size;
        return 0;
    }
    default:
        return impossible(4);
    }
}

}  // namespace

// Folds ASCII letters only. Bytes are compared as unsigned, and a string that is a prefix of the
// other sorts first.
LONG cmp_str_nocase(const char *left, const char *right) {
    auto fold = [](char c) {
        unsigned u = static_cast<unsigned char>(c);
        return (u >= 'a' && u <= 'z') ? u - 32 : u;
    };
    for (std::size_t i = 0;; ++i) {
        unsigned l = fold(left[i]), r = fold(right[i]);
        if (l != r) return l > r ? 1 : -1;
        if (l == 0) return 0;
    }
}

const argtbl *match_arg(const char *argument) {
    for (const argtbl *entry = default_arg_table; entry->name; ++entry)
        if (cmp_str_nocase(entry->name, argument) == 0) return entry;
    return nullptr;
}

LONG get_maxwin(const char *txtmaxwin) {
    for (ULONG i = 0; maxwin_strings[i]; ++i)
        if (cmp_str_nocase(maxwin_strings[i], txtmaxwin) == 0) return maxwin_sizes[i];
    return 0;
}

// Bubble sort: each pass moves the highest remaining type to position i + 1. The strict comparison
// keeps equal types in typed order.
void sort_args(argtbl *args, ULONG argsize) {
    if (argsize < 2) return;
    for (LONG i = static_cast<LONG>(argsize) - 2; i >= 0; --i)
        for (LONG j = 0; j <= i; ++j)
            if (args[j].type > args[j + 1].type) {
                argtbl swap = args[j];
                args[j] = args[j + 1];
                args[j + 1] = swap;
            }
}

ULONG parse_args(int argc, char **argv) {
    argtbl argstore[ARGSTORE_SIZE];
    for (auto &slot : argstore) slot = {nullptr, EMPTY_SLOT};

    if (argc <= 1) {
        std::puts("No arguments! Use \"zirp -h\" or \"zirp -help\" for help!");
        return 0;
    }
    const char *first = argv[1];
    // Help is recognised only as the first argument, after any one leading character, so "/h"
    // works like "-h". The test of first[0] keeps first + 1 inside an empty string.
    if (first[0] && (cmp_str_nocase(first + 1, "h") == 0 || cmp_str_nocase(first + 1, "help") == 0))
        return ARGS_HELP;

    int arg = 1;
    ULONG stored = 0;
    // The first argument without a dash ends the options; a later "-d" is taken as a file name.
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        const argtbl *match = match_arg(argv[arg] + 1);
        if (!match) {
            std::puts("Wrong arguments!");
            return ARGS_ERROR | ARGS_HELP;
        }
        if (stored == ARGSTORE_SIZE - 1) {
            std::puts("Too many arguments!");
            return ARGS_ERROR | ARGS_HELP;
        }
        argstore[stored++] = *match;
    }

    ULONG names = 0;
    for (; arg < argc; ++arg) {
        if (names == 2) {
            std::puts("Too many filenames specified!");
            return ARGS_ERROR | ARGS_HELP;
        }
        char *copy = copy_string(argv[arg]);
        if (!copy) {
            std::puts("Cannot allocate memory for filename string!");
            return ARGS_ERROR;
        }
        (names == 0 ? wrk.fname_in : wrk.fname_out) = copy;
        ++names;
    }
    if (names == 0) {
        std::puts("No filenames specified!");
        return ARGS_ERROR | ARGS_HELP;
    }

    // For "-maxwin1024 -hrm" this puts hrm first: the window becomes 4096, then 1024. In typed
    // order the format would set it back to 4096.
    sort_args(argstore, ARGSTORE_SIZE - 1);
    ULONG last_type = 0;
    for (const argtbl &opt : argstore) {
        if (opt.type == EMPTY_SLOT) break;
        // Sorting has made equal types neighbours, so comparing with the previous one finds
        // repeats and conflicts such as "-8 -16".
        if (opt.type == last_type) {
            std::puts("Redundant arguments!");
            return ARGS_ERROR | ARGS_HELP;
        }
        if (ULONG refused = apply_option(opt)) return refused;
        last_type = opt.type;
    }
    return ARGS_GO_ON;
}
