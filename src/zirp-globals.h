// The run configuration record, shared by every module.
#pragma once

#include <cstdio>

#include "zirp-types.h"

struct globals {
    ULONG packtype;   // PK_MLZ, PK_HRM or PK_HST
    ULONG greedy;     // 1: greedy coding was asked for (and is refused)
    ULONG mode;       // 0 packing, 1 depacking
    ULONG zxheader;   // 1: Hrum/Hrust stream carries the ZX header
    ULONG wordbit;    // 0: flag bits in bytes, 1: in 16-bit words
    ULONG bigend;     // 16-bit groups: 1 high byte first
    ULONG fullbits;   // 1: eager groups, 0: lazy groups
    ULONG maxwin;     // lookback window in bytes
    char *fname_in;
    char *fname_out;
    FILE *file_in;
    FILE *file_out;   // until the run has succeeded, a temporary file beside the output (zirp-platform.h)
    UBYTE *indata;
    ULONG inlen;
};

extern globals wrk;

void init_globals();
void free_globals();

// First line of every run, followed by an empty line.
constexpr const char *zirp_banner = "zirp - optimal cross-packer for MegaLZ, Hrum 3.5 and Hrust 1.x (ZX Spectrum)";
