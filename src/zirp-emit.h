// Stream writer and the three format emitters.
#pragma once

#include "zirp-types.h"

ULONG emit_file(const UBYTE *bytes, LONG length);
ULONG emit_byte(UBYTE byte, ULONG operation);
ULONG emit_bits(ULONG msb_aligned_bits, LONG length);
ULONG emit_bits_flush(ULONG bits);

ULONG emit_megalz(optchain *optch, ULONG actual_len);
ULONG emit_hrum(optchain *optch, ULONG actual_len);
ULONG emit_hrust(optchain *optch, ULONG actual_len);
