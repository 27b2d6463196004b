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

// How far the output of a stream runs ahead of its reading: over every output
// byte written while packed bytes were still unread, the bytes written up to it
// less the packed bytes read before it.
struct depack_lead {
    ULONG written = 0;
    LONG most_ahead = 0;  // may be negative; the lowest LONG when no such byte was written
};
// Decodes wrk.indata as depack() does, with its checks, but writes nothing;
// 1 when the stream decodes.
ULONG depack_replay(depack_lead &lead);

ULONG checker_megalz();
ULONG depacker_megalz();
ULONG checker_hrum();
ULONG depacker_hrum();
ULONG depacker_hrust();

// The reads of one checking or depacking pass. The first failed read prints
// the pass's own message ("<module>:{} - Can't get bits ..."), and every read
// after it returns 0 without touching the stream, so a pass can read a whole
// code and test failed() once.
class pass_reader {
public:
    explicit pass_reader(const char *module) : module_(module) {}
    bool rewind();
    bool first_group();
    ULONG bits(ULONG numbits);
    ULONG byte();
    bool failed() const { return failed_; }

private:
    bool fail(const char *what);
    const char *module_;
    bool failed_ = false;
};
