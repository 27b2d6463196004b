// One byte per position that depends on the three bytes ending there, so most
// wrong match candidates are rejected by a single comparison.
#include <cstdlib>

#include "zirp-lz.h"

namespace {
constexpr UBYTE ror(UBYTE v, unsigned n) { return static_cast<UBYTE>((v >> n) | (v << (8 - n))); }
}  // namespace

UBYTE *build_hash(const UBYTE *data, ULONG length) {
    if (length == 0) return nullptr;
    UBYTE *hash = static_cast<UBYTE *>(std::malloc(length));
    if (!hash) return nullptr;
    UBYTE prev1 = 0, prev2 = 0;  // the two bytes before the current one
    for (ULONG i = 0; i < length; ++i) {
        hash[i] = static_cast<UBYTE>(data[i] ^ ror(prev1, 1) ^ ror(prev2, 2));
        prev2 = prev1;
        prev1 = data[i];
    }
    return hash;
}

void destroy_hash(UBYTE *hash) { std::free(hash); }
