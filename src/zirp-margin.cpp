// The in-place margin of a packed stream, from one more decoding of it.
#include "zirp-margin.h"

#include <limits>

#include "zirp-depack.h"
#include "zirp-globals.h"

ULONG inplace_margin(const UBYTE *packed, ULONG packed_len, LONG &margin) {
    // The passes read wrk.indata: lend them the packed stream for the replay.
    UBYTE *const indata = wrk.indata;
    const ULONG inlen = wrk.inlen;
    wrk.indata = const_cast<UBYTE *>(packed);
    wrk.inlen = packed_len;
    depack_lead lead;
    const ULONG decoded = depack_replay(lead);
    wrk.indata = indata;
    wrk.inlen = inlen;
    if (!decoded) return 0;

    // With the packed file ending m bytes past the result, output byte o (from
    // 0) lands on the packed file's byte o + packed_len - written - m, which
    // must not be one still unread: m >= o + 1 - read + packed_len - written.
    // With nothing written before the whole file is read, it may lie anywhere
    // in the destination area: from its start on.
    const LONG ahead = lead.most_ahead == std::numeric_limits<LONG>::min() ? 0 : lead.most_ahead;
    margin = ahead + static_cast<LONG>(packed_len) - static_cast<LONG>(lead.written);
    return 1;
}
