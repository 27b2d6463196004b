// Integer types and the records shared by every module of zirp.
#pragma once

#include <cstdint>

typedef std::uint8_t UBYTE;
typedef std::uint16_t UWORD;
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;

// Values of wrk.packtype.
constexpr ULONG PK_MLZ = 1;
constexpr ULONG PK_HRM = 2;
constexpr ULONG PK_HST = 3;

// One coding step. length 1 / disp 0 is a literal; a positive length with a
// negative disp copies from -disp bytes back. Hrust adds the literal run
// (disp 0, even length 12..42) and the three-byte code (length -3).
// A code list ends with {0, 0}.
struct lzcode {
    LONG length;
    LONG disp;
};

// One position of the optimal chain: during the parse the code that ends here
// and the cheapest bit count that reaches here; after the backward walk the
// code that starts here.
struct optchain {
    lzcode code;
    ULONG price;
    ULONG _just_a_filler_;
};

// The "failed" value of the stream readers.
constexpr ULONG READ_FAIL = 0xFFFFFFFFu;
