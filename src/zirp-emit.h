// Stream writer and the three format emitters.
#pragma once

#include <vector>

#include "zirp-types.h"

// Where emit_file's blocks go: to the output file, and a copy of every byte to
// *copy when it is set. A stream whose header depends on its body's length is
// written to memory first (to_file false), so the file is written front to
// back and a pipe works as well as a file.
struct emit_target {
    std::vector<UBYTE> *copy = nullptr;
    bool to_file = true;
};
// Sets the target and returns the one it replaces.
emit_target emit_file_target(emit_target next);

ULONG emit_file(const UBYTE *bytes, LONG length);
ULONG emit_byte(UBYTE byte, ULONG operation);
ULONG emit_bits(ULONG msb_aligned_bits, LONG length);
ULONG emit_bits_flush(ULONG bits);

ULONG emit_megalz(optchain *optch, ULONG actual_len);
ULONG emit_hrum(optchain *optch, ULONG actual_len);
ULONG emit_hrust(optchain *optch, ULONG actual_len);
