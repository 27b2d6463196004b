// Optimal parse and the packing driver.
#pragma once

#include "zirp-lz.h"
#include "zirp-types.h"

optchain *make_optch(ULONG actual_len);
void update_optch(ULONG position, const lzcode *codes, lz_price_fn get_lz_price, optchain *optch);
void reverse_optch(optchain *optch, ULONG actual_len);
void free_optch(optchain *optch);

ULONG pack();
// The same packing run with the chain index walk in place of the match finder;
// for tests and measurements only.
ULONG pack_reference();
