// The instructions of an assembled depacker, from Debian z80asm's listing of
// its wrapper (the layout's switches, ORG 0x0200, INCLUDE of the source).
//
// Why a listing and not a walk through the binary: a source may hold DEFB
// bytes (data, or an opcode that skips the next instruction), which a walk
// would misread as code, and the listing ties every instruction to its source
// line and label. The listing is checked against the binary pasmo assembled
// (same bytes) and each instruction's length against libz80ex's disassembler,
// so a misread listing fails loudly instead of hiding instructions.
#pragma once

#include <string>
#include <vector>

#include "z80-harness.h"

namespace z80 {

struct instruction {
    unsigned address = 0;
    unsigned length = 0;
    unsigned line = 0;     // in the source, from 1
    std::string label;     // the last label at or before it, with the bytes since ("hrms_loop+3")
    std::string text;      // the source line, trimmed
};

struct listing {
    bool ok = false;
    std::string failure;
    std::vector<instruction> instructions;   // in address order; DEFB/DEFW/DEFS lines are data, left out
    // The labels the layout assembles (not those of IF blocks left out), in
    // source order, with their addresses.
    std::vector<std::pair<std::string, unsigned>> labels;
    std::vector<std::string> source_labels;   // those of every layout
};

// The listing (stem.lst) and label file (stem.lab) z80asm wrote for the
// wrapper of source; binary is what pasmo assembled from the same wrapper.
listing read_listing(const std::string &stem, const std::string &source, const bytes &binary);

// Where CMake writes them for a format, build and layout (without the extension).
std::string listing_stem(const std::string &format, const std::string &build, const std::string &layout_name);

}  // namespace z80
