// The in-place margin of a packed stream, from one more decoding of it.
#include "zirp-margin.h"

#include "zirp-depack.h"
#include "zirp-globals.h"

ULONG inplace_margin(const UBYTE *packed, ULONG packed_len) {
    // The passes read wrk.indata: lend them the packed stream for the replay.
    UBYTE *const indata = wrk.indata;
    const ULONG inlen = wrk.inlen;
    wrk.indata = const_cast<UBYTE *>(packed);
    wrk.inlen = packed_len;
    depack_lead lead;
    const ULONG decoded = depack_replay(lead);
    wrk.indata = indata;
    wrk.inlen = inlen;
    if (!decoded) return READ_FAIL;

    // With the packed file ending m bytes past the result, output byte o (from
    // 0) lands on the packed file's byte o + packed_len - written - m, which
    // must already have been read: m >= o + 1 - read + packed_len - written.
    const long long margin = static_cast<long long>(lead.most_ahead) + packed_len - lead.written;
    return margin > 0 ? static_cast<ULONG>(margin) : 0;
}
