// In-place depacking on the Spectrum: the packed file lies inside the
// destination area, ending some bytes past the end of the depacked data.
#pragma once

#include "zirp-types.h"

// The least number of bytes by which the end of the packed file must follow
// the end of the depacked data so that a depacker that reads the stream in
// order (loading bit groups as the format does: lazily for MegaLZ, as soon as
// the last bit of the previous group is taken for Hrum and Hrust, and keeping
// the ZX header's bytes from the start) never writes over a packed byte it has
// not read yet. Below 0 when the packed file may even end before the depacked
// data does (the ZX header's bytes are read first and written last). The
// stream is read with the current wrk configuration; 0 for a stream that does
// not decode, 1 otherwise.
ULONG inplace_margin(const UBYTE *packed, ULONG packed_len, LONG &margin);
