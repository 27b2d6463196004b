// Stream reader, depack window, depacking driver and the format passes.
#pragma once

#include "zirp-types.h"

// The depack window: a ring of buf_size bytes (a power of two) that is also the
// output buffer; buf_ptr is where the next restored byte goes.
extern ULONG buf_size;
extern ULONG buf_ptr;
extern UBYTE *buffer;

ULONG depack_getbyte(ULONG operation);
ULONG depack_getbits_word();
ULONG depack_getbits(ULONG numbits, ULONG operation);
ULONG depack_outbyte(UBYTE byte, ULONG operation);
ULONG depack_repeat(LONG disp, ULONG length);
ULONG depack();

ULONG checker_megalz();
ULONG depacker_megalz();
ULONG checker_hrum();
ULONG depacker_hrum();
ULONG depacker_hrust();
