// Packing mode: index, list, price and relax every position once, walk the
// cheapest chain back, and hand it to the format's emitter.
#include <cstdio>
#include <vector>

#include "zirp-codes.h"
#include "zirp-emit.h"
#include "zirp-globals.h"
#include "zirp-lz.h"
#include "zirp-margin.h"
#include "zirp-optimal.h"
#include "zirp-tb.h"

namespace {
lzcode codes[LZ_CODES_SIZE];
match_run runs[hrust::max_length];
pack_summary summary;

// The forward pass with the match finder: the lists, and so the packed file,
// are the same as with the chain walk.
ULONG parse_fast(ULONG actual_len, lz_price_fn get_lz_price, optchain *optch) {
    lz_match_finder finder(actual_len);
    if (!finder.ready()) {
        std::puts("zirp-pack:pack() - add_tb() failed!");
        return 0;
    }
    run_relaxation relaxation(optch, actual_len, get_lz_price);
    // Hrust's literal runs are the same at every position: the relaxation
    // offers them without the list.
    const auto runs_of_literals =
        wrk.packtype == PK_HST ? lz_match_finder::literal_runs::left_out : lz_match_finder::literal_runs::listed;
    for (ULONG position = 1; position < actual_len; ++position) {
        const ULONG nruns = finder.make_runs(position, codes, runs, runs_of_literals);
        relaxation.relax(position, codes, runs, nruns, runs_of_literals);
    }
    relaxation.finish();
    return 1;
}

// The forward pass with the chain index and its walk, kept as the reference
// that the match finder is measured and tested against.
ULONG parse_reference(ULONG actual_len, const UBYTE *hash, lz_price_fn get_lz_price, optchain *optch) {
    for (ULONG position = 1; position < actual_len; ++position) {
        if (!add_tb(static_cast<UWORD>(wrk.indata[position - 1] * 256 + wrk.indata[position]), position)) {
            std::puts("zirp-pack:pack() - add_tb() failed!");
            return 0;
        }
        make_lz_codes(position, actual_len, hash, codes);
        update_optch(position, codes, get_lz_price, optch);
    }
    return 1;
}

enum class finder_kind { fast, reference };

// Writes the chain through the format's emitter, keeping a copy of the packed
// file, and notes how far it packed and how much room in-place depacking needs
// on the Spectrum. A stream that does not decode again fails the run.
ULONG emit_and_report(ULONG (*emit)(optchain *, ULONG), optchain *optch, ULONG actual_len) {
    std::vector<UBYTE> packed;
    const emit_target outer = emit_file_target({&packed, true});
    const ULONG emitted = emit(optch, actual_len);
    emit_file_target(outer);
    if (!emitted) return 0;
    LONG margin = 0;
    if (!inplace_margin(packed.data(), static_cast<ULONG>(packed.size()), margin)) {
        std::puts("zirp-pack:pack() - the packed stream does not depack again!");
        return 0;
    }
    summary = {wrk.inlen, static_cast<ULONG>(packed.size()), margin};
    return 1;
}

ULONG pack_with(finder_kind finder) {
    summary = {};
    lz_price_fn get_lz_price;
    ULONG (*emit)(optchain *, ULONG);
    ULONG header_bytes;
    switch (wrk.packtype) {
    case PK_MLZ:
        get_lz_price = get_lz_price_megalz;
        emit = emit_megalz;
        header_bytes = 0;
        break;
    case PK_HRM:
        get_lz_price = get_lz_price_hrum;
        emit = emit_hrum;
        header_bytes = 5;
        break;
    case PK_HST:
        get_lz_price = get_lz_price_hrust;
        emit = emit_hrust;
        header_bytes = 6;
        break;
    default:
        std::puts("zirp-pack:pack() - format unsupported!");
        return 0;
    }

    ULONG actual_len = wrk.inlen;
    if (wrk.zxheader) {
        if (header_bytes == 0) {
            std::puts("zirp-pack:pack() - there must be no zxheader for anything except hrust or hrum!");
            return 0;
        }
        actual_len -= header_bytes;  // those last bytes travel in the header
    }

    init_tb();
    ULONG result = 0;
    // Only the chain walk reads the hash.
    UBYTE *hash = finder == finder_kind::reference ? build_hash(wrk.indata, actual_len) : nullptr;
    optchain *optch = nullptr;
    if (finder == finder_kind::reference && !hash) {
        std::puts("zirp-pack:pack() - build_hash() failed!");
    } else if (!(optch = make_optch(actual_len))) {
        std::puts("zirp-pack:pack() - can't make optchain array!");
    } else if (wrk.greedy) {
        std::puts("zirp-pack:pack() - greedy coding not supported!");
    } else {
        result = finder == finder_kind::fast ? parse_fast(actual_len, get_lz_price, optch)
                                             : parse_reference(actual_len, hash, get_lz_price, optch);
        if (result) {
            reverse_optch(optch, actual_len);
            result = emit_and_report(emit, optch, actual_len);
        }
    }
    free_optch(optch);
    destroy_hash(hash);
    free_tb();
    return result;
}
}  // namespace

ULONG pack() { return pack_with(finder_kind::fast); }

ULONG pack_reference() { return pack_with(finder_kind::reference); }

pack_summary last_pack_summary() { return summary; }
