// The run driver: one run of the packer, from the arguments to the exit status.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zirp-depack.h"
#include "zirp-globals.h"
#include "zirp-optimal.h"
#include "zirp-parsearg.h"
#include "zirp-platform.h"

namespace {

// Packing needs this much input; depacking takes any non-empty file and lets
// the format's checker judge it, since short inputs pack to fewer bytes.
constexpr ULONG MIN_INPUT = 16;
// The Hrust ZX header holds the input length in 16 bits.
constexpr ULONG MAX_HRUST_ZX_INPUT = 65535;

// The four results are all four characters long. make_output_name relies on that for its
// allocation and when it compares the last four characters of a name.
const char *format_extension(ULONG packtype) {
    switch (packtype) {
    case PK_MLZ: return ".mlz";
    case PK_HRM: return ".hrm";
    case PK_HST: return ".hst";
    default: return ".pak";
    }
}

// Derives the output name from the input name into a fresh malloc block, whose len + 5 bytes hold
// the input name, four extension characters and the terminating zero. With MegaLZ, packing
// "game.bin" gives "game.bin.mlz"; depacking turns "game.mlz" into "game.dpk" and "game.bin" into
// "game.bin.dpk".
ULONG make_output_name() {
    const char *ext = format_extension(wrk.packtype);
    std::size_t len = std::strlen(wrk.fname_in);
    wrk.fname_out = static_cast<char *>(std::malloc(len + 5));
    if (!wrk.fname_out) {
        std::puts("Can't allocate memory for output filename!");
        return 0;
    }
    std::strcpy(wrk.fname_out, wrk.fname_in);
    if (wrk.mode == 0) {
        // The suffix that gets replaced is the one of the selected format, compared with case:
        // "game.hrm" depacked as MegaLZ becomes "game.hrm.dpk". The len >= 4 test comes first
        // because the pointer would otherwise start before the name.
        std::strcat(wrk.fname_out, ext);
    } else if (len >= 4 && std::strcmp(wrk.fname_out + len - 4, ext) == 0) {
        std::strcpy(wrk.fname_out + len - 4, ".dpk");
    } else {
        std::strcat(wrk.fname_out, ".dpk");
    }
    return 1;
}

// Replacing the output would throw the input away, so an output that is the
// input itself (same name, or a link to the same file) is refused first.
bool output_is_input() {
    // The second test needs wrk.file_in to be open already, so do_files calls this after
    // open_input and before it creates the output.
    return std::strcmp(wrk.fname_in, wrk.fname_out) == 0 || is_open_file(wrk.file_in, wrk.fname_out);
}

// Gives the output its name after a successful run, and takes it away after
// a failed one, so a failure leaves the name as it was.
ULONG finish_output(ULONG keep) {
    // A null file means that do_files stopped before create_output, so there is nothing to name or
    // remove and the status passes through unchanged.
    FILE *file = wrk.file_out;
    if (!file) return keep;
    wrk.file_out = nullptr;
    // After a successful run, a false result from close_output still turns the run into a failure.
    // After a failed run its result doesn't matter, since the answer is 0 either way.
    if (close_output(file, keep == 1) || keep == 0) return keep;
    std::printf("Cannot create output file \"%s\"!\n", wrk.fname_out);
    return 0;
}

// The summary of a packing run whose output has its name, on standard error,
// after everything on standard output: in one pipe it comes last.
void report_packing() {
    // The percentage is packed size over input size, so 1000 bytes packed into 400 print as 40.0%.
    // Packing refuses inputs below MIN_INPUT, so a run that gets here had data to pack.
    const pack_summary s = last_pack_summary();
    std::fflush(stdout);
    std::fprintf(stderr, "Packed %lu bytes into %lu (%.1f%%); in-place depacking margin: %ld bytes.\n",
                 static_cast<unsigned long>(s.unpacked), static_cast<unsigned long>(s.packed),
                 100.0 * static_cast<double>(s.packed) / static_cast<double>(s.unpacked), static_cast<long>(s.margin));
    std::fflush(stderr);
}

}  // namespace

// Opens both files and loads the whole input into wrk. Returns 1 with indata, inlen and file_out
// ready for pack or depack, or 0 after printing a message. A failure returns at once without
// closing or freeing anything here; zirp_main then calls finish_output and free_globals.
ULONG do_files() {
    if (!wrk.fname_out && !make_output_name()) return 0;

    switch (open_input(wrk.fname_in, &wrk.file_in)) {
    case INPUT_OPENED: break;
    case INPUT_NOT_REGULAR:
        // A directory, a FIFO or a device cannot be measured or read as data.
        std::printf("Input file \"%s\" is not a regular file - I won't process it!\n", wrk.fname_in);
        return 0;
    default:
        std::printf("Cannot open input file \"%s\"!\n", wrk.fname_in);
        return 0;
    }
    if (output_is_input()) {
        std::printf("Output file \"%s\" is the same as input file - I won't overwrite it!\n", wrk.fname_out);
        return 0;
    }

    // The console text would land in the middle of the data. In packing mode
    // the summary goes to standard error after the data, so that is refused too.
    if (is_standard_stream(1, wrk.fname_out)) {
        std::printf("Output file \"%s\" is the same as standard output - I won't mix data with console text!\n",
                    wrk.fname_out);
        return 0;
    }
    // A depacking run prints no summary, so standard error is allowed as its output.
    if (wrk.mode == 0 && is_standard_stream(2, wrk.fname_out)) {
        std::printf("Output file \"%s\" is the same as standard error - I won't mix data with the summary!\n",
                    wrk.fname_out);
        return 0;
    }

    // From here on a failing check leaves an output file open in wrk.file_out, which finish_output
    // takes away when it is called with 0.
    wrk.file_out = create_output(wrk.fname_out);
    if (!wrk.file_out) {
        std::printf("Cannot create output file \"%s\"!\n", wrk.fname_out);
        return 0;
    }

    // The length is the offset of the end of the file. The position must go back to the start
    // before the fread below, or nothing would be read.
    if (!seek_file(wrk.file_in, 0, SEEK_END)) {
        std::printf("Cannot fseek() input file \"%s\"!\n", wrk.fname_in);
        return 0;
    }
    long long length = tell_file(wrk.file_in);
    if (length < 0) {
        wrk.inlen = 0;
        std::printf("Cannot ftell() length of input file \"%s\"!\n", wrk.fname_in);
        return 0;
    }
    // Tested on the wide value before the cast to ULONG, so an oversized length is refused instead
    // of being cut down to a smaller one.
    if (static_cast<unsigned long long>(length) > 0xFFFFFFFFull) {
        std::printf("Input file \"%s\" is larger than 4294967295 bytes - I won't process it!\n", wrk.fname_in);
        return 0;
    }
    wrk.inlen = static_cast<ULONG>(length);
    if (wrk.mode == 1 && wrk.inlen == 0) {
        std::printf("Input file \"%s\" is empty - I won't process it!\n", wrk.fname_in);
        return 0;
    }
    if (wrk.mode == 0 && wrk.inlen < MIN_INPUT) {
        std::printf("Input file \"%s\" is smaller than 16 bytes - I won't process it!\n", wrk.fname_in);
        return 0;
    }
    // The limit applies to packing Hrust with the ZX header alone: 65535 bytes still pass and
    // 65536 are refused, while the same input without the header goes on.
    if (wrk.mode == 0 && wrk.packtype == PK_HST && wrk.zxheader == 1 && wrk.inlen > MAX_HRUST_ZX_INPUT) {
        std::printf("Input file \"%s\" is longer than 65535 bytes - the hrust ZX header can't hold its length!\n",
                    wrk.fname_in);
        return 0;
    }
    if (!seek_file(wrk.file_in, 0, SEEK_SET)) {
        std::printf("Cannot fseek() input file \"%s\"!\n", wrk.fname_in);
        return 0;
    }

    // inlen is at least 1 here in both modes, so a null result means a real allocation failure and
    // not the null that malloc may return for zero bytes.
    wrk.indata = static_cast<UBYTE *>(std::malloc(wrk.inlen));
    if (!wrk.indata) {
        std::printf("Cannot allocate %lu bytes of memory for loading input file \"%s\"!\n",
                    static_cast<unsigned long>(wrk.inlen), wrk.fname_in);
        return 0;
    }
    // A short read counts as a failure, so the packer and depacker never work on a partly filled
    // buffer.
    if (std::fread(wrk.indata, 1, wrk.inlen, wrk.file_in) != wrk.inlen) {
        std::printf("Cannot successfully load input file \"%s\" in memory!\n", wrk.fname_in);
        return 0;
    }
    return 1;
}

// Reads wrk after do_files has returned 1, since the last lines report the loaded length and the
// output name.
void dump_config() {
    std::puts("Configuration review:");
    std::puts("");
    switch (wrk.packtype) {
    case PK_MLZ: std::puts("Pack format: MegaLZ."); break;
    case PK_HRM: std::puts("Pack format: Hrum3.5"); break;
    case PK_HST: std::puts("Pack format: Hrust1.x"); break;
    default: std::puts("Pack format: unknown."); break;
    }
    std::printf("Mode:        %s\n", wrk.mode == 1 ? "depacking." : "packing.");
    if (wrk.mode == 0)
        std::printf("Pack coding: %s\n", wrk.greedy == 1 ? "greedy (sub-optimal but faster)." : "optimal (slower).");
    if (wrk.zxheader == 1) {
        // The names carry their own trailing space, so the empty one leaves no gap before
        // "depackers".
        const char *name = wrk.packtype == PK_HRM ? "hrum3.5 " : wrk.packtype == PK_HST ? "hrust1.x " : "";
        std::printf("Header for old ZX %sdepackers is on.\n", name);
    }
    constexpr const char *compatible = "compatible with old ZX depackers.";
    constexpr const char *incompatible = "INCOMPATIBLE with old ZX depackers!";
    // Old depackers are reported as compatible in two cases: Hrum or Hrust with little-endian
    // words, and MegaLZ with bytes.
    if (wrk.wordbit == 1) {
        std::puts("Bitstream is grouped in words -");
        if (wrk.bigend == 1)
            std::printf(" words are big-endian, %s\n", incompatible);
        else
            std::printf(" words are little-endian, %s\n",
                        (wrk.packtype == PK_HRM || wrk.packtype == PK_HST) ? compatible : incompatible);
    } else {
        std::puts("Bitstream is grouped in bytes -");
        std::printf(" %s\n", wrk.packtype == PK_MLZ ? compatible : incompatible);
    }
    std::printf("Maximum lookback window size is %lu bytes.\n\n", static_cast<unsigned long>(wrk.maxwin));
    std::printf("Input file \"%s\" (%lu bytes) successfully loaded.\n", wrk.fname_in,
                static_cast<unsigned long>(wrk.inlen));
    std::printf("Output file \"%s\" created.\n", wrk.fname_out);
}

void show_help() {
    static const char *const lines[] = {
        "======== zirp help ========",
        "parameters:",
        "-mlz, -hrm, -hst - use MegaLZ, hrum3.5 or hrust1.x format (default is MegaLZ)",
        "-g - greedy coding (default is optimal coding)",
        "-d - depacking instead of packing (default is packing)",
        "",
        "-zxh - use zx-specific header for hrum or hrust. DEFAULT is NO HEADER!",
        "       Not applicable for MegaLZ. If -zxh is specified, -16, NO -bend and",
        "       NO -mlz is forced.",
        "",
        "-8, -16 - bitstream is in bytes or words in packed file.",
        "          Default for MegaLZ is -8, for hrum and hrust is -16.",
        "",
        "-bend - if -16 specified, this makes words big-endian. Default is little-endian.",
        "",
        "-maxwinN - maximum lookback window. N is decimal number, which can only be",
        "           256,512,1024,2048,4096,8192,16384,32768. Default is format-specific",
        "           maximum window: MegaLZ is 4352, hrum is 4096, hrust is 65536.",
        "           For given format, window can't be greater than default value",
        "",
        "usage:",
        "zirp [parameter list] <input filename> [<output filename>]",
        "",
        "if no output filename given, filename is appended with \".mlz\", \".hrm\" or \".hst\"",
        "in accordance with format chosen; for depacking \".dpk\" is appended",
        "====== zirp help end ======",
        "",
    };
    for (const char *line : lines) std::puts(line);
}

// Returns 0 for success and 1 for failure. Arguments come as bit flags: help can be printed
// together with an error, an error prevents the run even if ARGS_GO_ON is set, and help alone ends
// with status 0.
int zirp_main(int argc, char **argv) {
    init_globals();
    std::printf("%s\n\n", zirp_banner);

    int status = 0;
    ULONG args = parse_args(argc, argv);
    if (args & ARGS_HELP) {
        if (args & ARGS_ERROR) std::puts("");
        show_help();
    }
    if (args & ARGS_ERROR) {
        std::puts("There were errors in arguments.");
        status = 1;
    } else if (args & ARGS_GO_ON) {
        // Only the value 1 counts as success, and the configuration is printed before any packing
        // or depacking starts.
        ULONG ok = do_files();
        if (ok == 1) {
            dump_config();
            ok = wrk.mode == 1 ? depack() : pack();
        }
        // Called even when do_files failed, because the output may exist by then. The summary has
        // to wait for this result, as closing the output can still fail the run.
        status = finish_output(ok == 1 ? 1 : 0) == 1 ? 0 : 1;
        if (status == 0 && wrk.mode == 0) report_packing();
    }
    free_globals();
    return status;
}
