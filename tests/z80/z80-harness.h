// Runs an assembled Z80 depacker on an emulated Z80 (libz80ex) and checks
// everything it does against the file it must restore.
//
// Memory map: 0x0000-0x00FF the harness's stubs (the IM 1 handler at 0x0038,
// the return stub), the depacker's code at 0x0200 (at most 0x0A00 bytes), the
// stack at 0x0C00-0x0FFF (SP = 0x1000 before the return address is pushed),
// and the data area 0x1000-0xFFFF for the packed file and the result. The
// depacker may write only the result, the stack and its own code.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace z80 {

using bytes = std::vector<std::uint8_t>;

// Where the depacker's code runs, and how long it may be.
constexpr unsigned CODE_AT = 0x0200;
constexpr unsigned CODE_MAX = 0x0A00;

// Where the packed file and the result lie: both inside the data area.
struct placement {
    unsigned packed_at = 0;
    unsigned result_at = 0;
    const char *name = "";
};

// The result at 0x1000 and the packed file ending at 0xFFFF, when both fit apart.
std::optional<placement> normal_placement(std::size_t result_len, std::size_t packed_len);
// The packed file ending at 0xFFFF and the result ending margin bytes before
// it, when the result fits in the data area; with a margin below 0, the result
// ends at 0xFFFF and the packed file -margin bytes before it.
std::optional<placement> in_place(std::size_t result_len, std::size_t packed_len, long margin);

struct run_result {
    bool ok = false;
    std::string failure;           // the first fault found, empty when ok
    std::uint64_t tstates = 0;     // from the entry to the return (its RET, not the CALL), interrupts included when on
    unsigned stack_bytes = 0;      // deepest use below the return address
    unsigned interrupts = 0;       // interrupts taken
    // The least in-place margin this depacker's own order of reads and writes
    // needs (from this run, whatever the placement).
    long needed_margin = 0;
    // Of the registers a caller may want kept (IX and the alternate set, byte
    // by byte: "IX", "A'", "F'", "B'", ... "L'"), those that came back changed.
    std::set<std::string> changed_registers;
};

// Runs code (assembled at ORG 0x0200; entry HL = packed file, DE = result;
// exit DE = one past the result) on packed, where expected is the result it
// must write. With interrupts on, IM 1 interrupts come every 69 888 T-states
// (the first early, so that short runs see one too). read_past is how many
// bytes past the packed file's end the depacker may read.
//
// executed, when given, is a 64 KiB array indexed by address: the count at
// the start of each instruction run (the interrupt handler's too) goes up by
// one and stays at 255 once there, as 8-bit coverage counters want it. The
// coverage test and a fuzzer read it; when it is null the run costs nothing
// more. For libFuzzer, an array in its extra-counters section is all it takes:
//   __attribute__((used, section("__libfuzzer_extra_counters")))
//   static std::uint8_t z80_pcs[0x10000];
// passed as executed (libFuzzer clears it before each input).
run_result run_depacker(const bytes &code, const bytes &packed, const bytes &expected, const placement &where,
                        bool interrupts, unsigned read_past, std::uint8_t *executed = nullptr);

// A format's layout and the zirp options that write it.
struct layout {
    std::string format;   // "megalz", "hrum", "hrust"
    std::string name;     // "8", "16le", "16le-zxh", "16be"
    std::vector<std::string> options;
    bool is_default;      // the layout the format's option alone writes
};
const std::vector<layout> &layouts();
const std::vector<std::string> &builds();   // "fast", "compact", "small"

// The binary CMake assembles for a format, build and layout, and the source
// it comes from.
std::string binary_path(const std::string &format, const std::string &build, const std::string &layout_name);
std::string source_path(const std::string &format, const std::string &build);

// Bytes past the packed file's end a depacker of the stream these options
// write may read: an eager Hrust reader loads one group past the end marker.
unsigned allowed_read_past(const std::vector<std::string> &options);

// A file packed in process by zirp's own packer, with its in-place margin.
struct packed_file {
    bool ok = false;
    bytes packed;
    long margin = 0;       // below 0: the packed file may end before the result does
    std::string console;   // what the packer said, for a failure report
};
packed_file pack(const std::vector<std::string> &options, const bytes &data);

// Every run of one packed file: normal placement (when it fits) and in place,
// each with interrupts off and on. tstates, stack_bytes and needed_margin come
// from the first run with interrupts off (the normal one when it fits).
struct case_result {
    bool ok = true;
    std::string failure;   // "<placement>, interrupts <on|off>: <fault>"
    std::uint64_t tstates = 0;
    unsigned stack_bytes = 0;
    long needed_margin = 0;
    std::set<std::string> changed_registers;   // over all the runs
    bool normal_ran = false;
};
// executed: as for run_depacker, over all the runs.
case_result run_all(const bytes &code, const packed_file &p, const bytes &data, unsigned read_past,
                    std::uint8_t *executed = nullptr);

std::vector<std::string> split_options(const std::string &text);

}  // namespace z80
