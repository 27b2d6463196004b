/*
 * Runs a depacker's machine code on an emulated Z80 and judges it by its memory accesses and the
 * state it returns in. run_all chooses where the packed file and the result lie and calls
 * run_depacker for each placement, first with interrupts off, then on. run_depacker loads a fresh
 * machine and steps the CPU; libz80ex calls back for memory accesses, which end in machine::read
 * and machine::write. These share the records of bytes read, written and overwritten, and the
 * first fault they store ends the run. The rest packs test data and names layouts, builds and file
 * paths.
 */
#include "z80-harness.h"

#include <z80ex/z80ex.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>

#include "support.h"
#include "zirp-optimal.h"

namespace z80 {

namespace {

// The code area, 0x0A00 bytes from 0x0200, ends at 0x0BFF, so the stack starts right above the
// longest code allowed. Moving one limit means moving the other.
constexpr unsigned STACK_LOW = 0x0C00;
constexpr unsigned STACK_TOP = 0x1000;
constexpr unsigned DATA_AT = 0x1000;
constexpr unsigned INT_HANDLER = 0x0038;
constexpr unsigned RETURN_STUB = 0x00F0;
constexpr unsigned STUBS_END = 0x0100;
constexpr std::uint64_t FRAME = 69888;
// The first interrupt comes early, so that even the shortest runs take one.
constexpr std::uint64_t FIRST_INTERRUPT = 500;
constexpr unsigned IY_VALUE = 0x5C3A;   // what the Spectrum ROM's handler relies on

// Saves the registers, clobbers them and restores them, as the ROM's handler
// would, then EI / RETI.
const std::uint8_t handler_code[] = {
    0xF5, 0xC5, 0xD5, 0xE5,   // PUSH AF / BC / DE / HL
    0x21, 0xA5, 0x5A,         // LD HL,0x5AA5
    0x11, 0x3C, 0xC3,         // LD DE,0xC33C
    0x01, 0x69, 0x96,         // LD BC,0x9669
    0x3E, 0x81, 0xB7,         // LD A,0x81 / OR A
    0xE1, 0xD1, 0xC1, 0xF1,   // POP HL / DE / BC / AF
    0xFB, 0xED, 0x4D,         // EI / RETI
};

// digits is a minimum width, padded with zeros: hex(0x38, 4) gives 0x0038.
std::string hex(unsigned value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
    return buf;
}

// The callbacks get a pointer to this object, so it must stay where it is for as long as its cpu
// exists.
struct machine {
    std::uint8_t mem[0x10000] = {};
    Z80EX_CONTEXT *cpu = nullptr;

    // Borrowed from the caller of run_depacker, not copied.
    const bytes *expected = nullptr;
    unsigned packed_at = 0, packed_len = 0, result_at = 0, result_len = 0, read_past = 0;
    unsigned code_len = 0;
    // Flags, one per byte: the first two are indexed by offset in the packed file, written by
    // offset in the result. run_depacker sizes them before the first step.
    std::vector<std::uint8_t> packed_read, packed_overwritten, written;
    unsigned read_frontier = 0;   // packed bytes read without a gap from the start
    unsigned written_count = 0;
    // Lowest while no write has come before the whole packed file was read.
    long needed_margin = std::numeric_limits<long>::min();

    std::uint64_t t = 0;
    unsigned instr_pc = 0x10000;   // start of the instruction running (none while an interrupt is taken)
    // SP before the running instruction. A POP moves SP while it reads, so the check for reads
    // below SP needs the old value.
    unsigned instr_sp = STACK_TOP;
    // Set when an interrupt is taken, cleared by on_reti. While it is set, the run loop takes no
    // other interrupt and leaves out its checks of the depacker's own state.
    bool in_handler = false;

    std::string failure;

    unsigned reg(Z80_REG_T r) const { return z80ex_get_reg(cpu, r); }

    // Keeps the first fault only, as later ones may just follow from it. It does not stop the CPU:
    // the running instruction finishes, then the run loop ends. The registers are read from cpu,
    // so it must still exist.
    void fail(const std::string &what) {
        if (!failure.empty()) return;
        std::ostringstream s;
        s << what << "; T " << t << ", instruction at " << hex(instr_pc & 0xFFFF, 4) << ", PC " << hex(reg(regPC), 4)
          << ", AF " << hex(reg(regAF), 4) << " BC " << hex(reg(regBC), 4) << " DE " << hex(reg(regDE), 4) << " HL "
          << hex(reg(regHL), 4) << " IX " << hex(reg(regIX), 4) << " SP " << hex(reg(regSP), 4) << ", AF' "
          << hex(reg(regAF_), 4) << " BC' " << hex(reg(regBC_), 4) << " DE' " << hex(reg(regDE_), 4) << " HL' "
          << hex(reg(regHL_), 4);
        if (in_handler) s << " (in the interrupt handler)";
        failure = s.str();
    }

    // The wrap to 16 bits lets one comparison test both ends: with packed_at 0xF000, address
    // 0xEFFF gives offset 0xFFFF, which is beyond any packed file that fits.
    unsigned packed_offset(unsigned addr) const { return (addr - packed_at) & 0xFFFF; }
    unsigned result_offset(unsigned addr) const { return (addr - result_at) & 0xFFFF; }

    // The order of the tests matters, since in place one address can be both a packed byte and a
    // result byte. An unread or intact packed byte counts as input first; only then is the address
    // looked up as output.
    std::uint8_t read(unsigned addr, bool m1) {
        if (m1) {
            if (!(addr < STUBS_END || (addr >= CODE_AT && addr < CODE_AT + code_len)))
                fail("opcode fetch at " + hex(addr, 4) + ", outside the code");
            return mem[addr];
        }
        // Operand bytes are not M1 reads, and an instruction is at most 4 bytes long. Without this
        // test the handler's operand at 0x003D would count as packed data: with the packed file
        // ending at 0xFFFF, its offset wraps to packed_len + 61, a read past the end.
        if (((addr - instr_pc) & 0xFFFF) < 4) return mem[addr];   // the instruction's own operand bytes
        const unsigned p = packed_offset(addr);
        // In place, a packed byte the output has overwritten is output, read back for a copy.
        if (p < packed_len && !packed_overwritten[p]) {
            // The frontier moves only over bytes read without a gap: after bytes 0, 1 and 3 it
            // stands at 2, and reading byte 2 takes it to 4.
            packed_read[p] = 1;
            while (read_frontier < packed_len && packed_read[read_frontier]) ++read_frontier;
            return mem[addr];
        }
        const unsigned r = result_offset(addr);
        if (addr >= DATA_AT && r < result_len && written[r]) return mem[addr];
        // Tested before the checks by address, because the bytes after a packed file that ends at
        // 0xFFFF wrap to 0x0000.
        if (p >= packed_len && p < packed_len + read_past) return mem[addr];
        // The 0x100 window only picks the clearer message for a near miss. With 2 bytes allowed,
        // offset packed_len + 2 is reported as 3 bytes past the end.
        if (p >= packed_len && p < packed_len + 0x100) {
            fail("read " + std::to_string(p - packed_len + 1) + " bytes past the packed file's end (address " +
                 hex(addr, 4) + "), " + std::to_string(read_past) + " allowed");
        } else if (addr >= DATA_AT) {
            fail("read of " + hex(addr, 4) + ", which holds neither packed data nor output written so far");
        } else if (addr >= STACK_LOW && addr < instr_sp) {
            // Taking an interrupt pushes PC below SP, so a value left there may be gone by the
            // time it is read.
            fail("read of " + hex(addr, 4) + " below SP (" + hex(instr_sp, 4) + "): an interrupt may overwrite it");
        }
        // Reached by reads of the code, such as its tables, and of the stack from SP up, and also
        // after a fault, so that the instruction can finish.
        return mem[addr];
    }

    void write(unsigned addr, std::uint8_t value) {
        // The stack, and the code itself: a build that may not run from ROM may modify its own code.
        if ((addr >= STACK_LOW && addr < STACK_TOP) || (addr >= CODE_AT && addr < CODE_AT + code_len)) {
            mem[addr] = value;
            return;
        }
        // From here on the write must belong to the result. One that does not is reported and not
        // stored, which keeps the stubs intact.
        const unsigned r = result_offset(addr);
        if (addr < DATA_AT || r >= result_len) {
            fail("write of " + hex(value, 2) + " to " + hex(addr, 4) + ", outside the result, the stack and the code");
            return;
        }
        const unsigned p = packed_offset(addr);
        if (p < packed_len) {
            if (!packed_read[p])
                fail("output offset " + std::to_string(r) + " (address " + hex(addr, 4) +
                     ") overwrites packed byte " + std::to_string(p) + " before it was read (" +
                     std::to_string(read_frontier) + " of " + std::to_string(packed_len) + " read)");
            // From now on read() treats this address as output, not as packed data.
            packed_overwritten[p] = 1;
        }
        // Comparing at the write names the instruction that produced the wrong byte. It also means
        // that the result area cannot hold scratch values, even if they are corrected later.
        if (value != (*expected)[r])
            fail("output offset " + std::to_string(r) + " (address " + hex(addr, 4) + "): expected " +
                 hex((*expected)[r], 2) + ", wrote " + hex(value, 2));
        // Counts different offsets, so writing a byte twice does not hide another that was never
        // written.
        if (!written[r]) {
            written[r] = 1;
            ++written_count;
        }
        // Once the whole packed file is read, no write can overwrite it.
        if (read_frontier < packed_len)
            needed_margin = std::max(needed_margin, static_cast<long>(packed_len) - static_cast<long>(result_len) +
                                                         static_cast<long>(r) + 1 - static_cast<long>(read_frontier));
        mem[addr] = value;
    }
};

// The library takes plain functions, so these pass each access on to the machine given to
// z80ex_create as user data.
Z80EX_BYTE on_read(Z80EX_CONTEXT *, Z80EX_WORD addr, int m1_state, void *m) {
    return static_cast<machine *>(m)->read(addr, m1_state != 0);
}
void on_write(Z80EX_CONTEXT *, Z80EX_WORD addr, Z80EX_BYTE value, void *m) { static_cast<machine *>(m)->write(addr, value); }
Z80EX_BYTE on_port_read(Z80EX_CONTEXT *, Z80EX_WORD, void *) { return 0xFF; }
void on_port_write(Z80EX_CONTEXT *, Z80EX_WORD, Z80EX_BYTE, void *) {}
// In IM 1 the Z80 jumps to 0x0038 whatever byte is on the bus, so this value has no effect.
Z80EX_BYTE on_int_read(Z80EX_CONTEXT *, void *) { return 0xFF; }
// The handler's RETI is what ends it. Without this callback in_handler would stay set, and the run
// loop would neither take another interrupt nor notice the return.
void on_reti(Z80EX_CONTEXT *, void *m) { static_cast<machine *>(m)->in_handler = false; }

}  // namespace

// The data area holds 61440 bytes: 40000 and 21440 just fit, touching, and one byte more gives
// nullopt.
std::optional<placement> normal_placement(std::size_t result_len, std::size_t packed_len) {
    if (DATA_AT + result_len + packed_len > 0x10000) return std::nullopt;
    return placement{static_cast<unsigned>(0x10000 - packed_len), DATA_AT, "normal"};
}

// Signed arithmetic, as margin may be negative. For 300 result bytes and 100 packed, margin 3 puts
// the packed file at 0xFF9C and the result at 0xFED1; margin -3 puts them at 0xFF99 and 0xFED4.
// Either may start lower, so both starts are checked.
std::optional<placement> in_place(std::size_t result_len, std::size_t packed_len, long margin) {
    const long end = 0x10000, packed_end = std::min(end, end + margin), result_end = std::min(end, end - margin);
    const long packed_at = packed_end - static_cast<long>(packed_len), result_at = result_end - static_cast<long>(result_len);
    if (packed_at < DATA_AT || result_at < DATA_AT) return std::nullopt;
    return placement{static_cast<unsigned>(packed_at), static_cast<unsigned>(result_at), "in place"};
}

// Each call builds its own machine, so no run sees memory or registers left by another. The copies
// into memory rely on a placement that keeps both files inside the data area, as normal_placement
// and in_place give.
run_result run_depacker(const bytes &code, const bytes &packed, const bytes &expected, const placement &where,
                        bool interrupts, unsigned read_past, std::uint8_t *executed) {
    run_result out;
    if (code.empty() || code.size() > CODE_MAX) {
        out.failure = "the code is " + std::to_string(code.size()) + " bytes, 1 to " + std::to_string(CODE_MAX) + " fit";
        return out;
    }
    // On the heap, because the object contains the whole 64 KiB memory.
    auto m = std::make_unique<machine>();
    m->expected = &expected;
    m->packed_at = where.packed_at;
    m->packed_len = static_cast<unsigned>(packed.size());
    m->result_at = where.result_at;
    m->result_len = static_cast<unsigned>(expected.size());
    m->read_past = read_past;
    m->code_len = static_cast<unsigned>(code.size());
    m->packed_read.assign(packed.size(), 0);
    m->packed_overwritten.assign(packed.size(), 0);
    m->written.assign(expected.size(), 0);

    // Memory the depacker should never rely on holds a pattern, not zeros.
    std::fill(m->mem + DATA_AT, m->mem + 0x10000, 0xE7);
    std::copy(handler_code, handler_code + sizeof handler_code, m->mem + INT_HANDLER);
    m->mem[RETURN_STUB] = 0x76;   // HALT, never reached: the run stops here
    std::copy(code.begin(), code.end(), m->mem + CODE_AT);
    // Must follow the pattern fill, which covers the whole data area.
    std::copy(packed.begin(), packed.end(), m->mem + where.packed_at);
    // Stands in for the caller's CALL: the return address lies low byte first at 0x0FFE, and SP
    // starts there, so the final RET jumps to the return stub and leaves SP at 0x1000.
    m->mem[STACK_TOP - 2] = RETURN_STUB & 0xFF;
    m->mem[STACK_TOP - 1] = RETURN_STUB >> 8;

    m->cpu = z80ex_create(on_read, m.get(), on_write, m.get(), on_port_read, nullptr, on_port_write, nullptr,
                          on_int_read, nullptr);
    z80ex_set_reti_callback(m->cpu, on_reti, m.get());
    Z80EX_CONTEXT *cpu = m->cpu;
    // The registers the depacker gets no value in hold junk, another in each
    // interrupt setting, so that one relying on a value (a clear carry, say) fails.
    const unsigned junk = interrupts ? 0xFFFF : 0;
    // Kept as a table because the entry values are looked up again after the run. The XOR flips
    // every junk bit between the two settings: AF is 0x1357 with interrupts off, carry set, and
    // 0xECA8 with them on, carry clear.
    const struct {
        Z80_REG_T r;
        unsigned v;
    } init[] = {{regAF, 0x1357 ^ junk}, {regBC, 0x2468 ^ junk}, {regDE, where.result_at}, {regHL, where.packed_at},
                {regAF_, 0x9BDF ^ junk}, {regBC_, 0xACE0 ^ junk}, {regDE_, 0x8642 ^ junk}, {regHL_, 0x7531 ^ junk},
                {regIX, 0x4321 ^ junk}, {regIY, IY_VALUE}, {regSP, STACK_TOP - 2}, {regPC, CODE_AT},
                {regI, 0x3F}, {regIM, 1}, {regIFF1, interrupts}, {regIFF2, interrupts}};
    for (const auto &i : init) z80ex_set_reg(cpu, i.r, static_cast<Z80EX_WORD>(i.v));

    // Ends a depacker that loops forever. A 2000-byte result gets 3000000 T-states, and time spent
    // in the handler counts too.
    const std::uint64_t budget = 1000 * static_cast<std::uint64_t>(expected.size()) + 1000000;
    std::uint64_t next_interrupt = FIRST_INTERRUPT;
    unsigned lowest_sp = STACK_TOP - 2;
    bool returned = false;
    while (m->failure.empty()) {
        // z80ex_int returns 0 when the CPU does not accept the interrupt at this point; the next
        // instruction then runs and the request is repeated on the next turn. The due time
        // advances from the last due time, not from when it was taken, so a delay does not add up:
        // 500, 70388, 140276.
        if (interrupts && !m->in_handler && m->t >= next_interrupt) {
            m->instr_pc = 0x10000;
            if (int taken = z80ex_int(cpu)) {
                m->t += static_cast<unsigned>(taken);
                m->in_handler = true;
                ++out.interrupts;
                next_interrupt += FRAME;
                continue;
            }
        }
        // Both are taken before the step, since the callbacks compare addresses with them while
        // the instruction runs.
        m->instr_pc = m->reg(regPC);
        m->instr_sp = m->reg(regSP);
        if (executed && executed[m->instr_pc] != 0xFF) ++executed[m->instr_pc];
        // One z80ex_step may handle just a prefix byte; the type is 0 once an instruction is
        // complete. Checking between a prefix and its opcode would see half an instruction.
        do m->t += static_cast<unsigned>(z80ex_step(cpu));
        while (z80ex_last_op_type(cpu) != 0);
        if (!m->failure.empty()) break;
        const unsigned pc = m->reg(regPC), sp = m->reg(regSP);
        // Inside the handler interrupts are off and the stack is deeper by design, so neither is
        // held against the depacker. The handler's EI comes before its RETI, so IFF1 is on again
        // when these checks resume.
        if (!m->in_handler) {
            // Tested before the next step, so the HALT in the stub is not executed, and the time
            // includes the depacker's RET.
            if (pc == RETURN_STUB) {
                returned = true;
                break;
            }
            lowest_sp = std::min(lowest_sp, sp);
            if (interrupts && !m->reg(regIFF1)) m->fail("interrupts disabled, with interrupts on");
            // With interrupts off SP may point elsewhere, for instance to fetch data with POP.
            // With them on, an interrupt would push PC to that place.
            if (interrupts && (sp < STACK_LOW || sp > STACK_TOP))
                m->fail("SP " + hex(sp, 4) + " outside the stack area, with interrupts on");
        }
        if (m->t > budget) m->fail("no return within " + std::to_string(budget) + " T-states");
    }
    if (returned) {
        // The mask matters for a result that ends at 0xFFFF, where DE must come back as 0x0000.
        const unsigned de = m->reg(regDE), end = (where.result_at + m->result_len) & 0xFFFF;
        // The values were compared as they were written, so only completeness is left to check
        // here.
        if (m->written_count != m->result_len) {
            const auto gap = std::find(m->written.begin(), m->written.end(), 0) - m->written.begin();
            m->fail("returned with " + std::to_string(m->result_len - m->written_count) +
                    " output bytes never written, the first at offset " + std::to_string(gap));
        } else if (de != end) {
            m->fail("returned with DE " + hex(de, 4) + ", one past the result is " + hex(end, 4));
        } else if (m->reg(regIY) != IY_VALUE) {
            m->fail("IY changed to " + hex(m->reg(regIY), 4));
        }
        const struct {
            Z80_REG_T r;
            const char *high, *low;
        } kept[] = {{regIX, "IX", "IX"}, {regAF_, "A'", "F'"}, {regBC_, "B'", "C'"}, {regDE_, "D'", "E'"}, {regHL_, "H'", "L'"}};
        for (const auto &k : kept) {
            // Every register in kept has an entry in init, so the search always finds one and its
            // result can be dereferenced.
            const unsigned before = std::find_if(std::begin(init), std::end(init), [&](const auto &i) { return i.r == k.r; })->v;
            const unsigned now = m->reg(k.r), differs = (before ^ now) & 0xFFFF;
            if (differs & 0xFF00) out.changed_registers.insert(k.high);
            if (differs & 0x00FF) out.changed_registers.insert(k.low);
        }
    }
    // Only after the last reg() and fail(), which both read the CPU.
    z80ex_destroy(cpu);
    out.ok = m->failure.empty();
    out.failure = m->failure;
    out.tstates = m->t;
    // The return address is not counted: a lowest SP of 0x0FFA gives 4 bytes. The handler's pushes
    // are left out as well.
    out.stack_bytes = STACK_TOP - 2 - lowest_sp;
    // write() keeps the largest packed_len - result_len + r + 1 - read_frontier, the margin that
    // puts result byte r just below the next unread packed byte. With 100 packed and 300 result
    // bytes, writing offset 249 after reading 40 needs 100 - 300 + 249 + 1 - 40 = 10. If no write
    // came before the whole file was read, the value is the difference in length, -200 here, at
    // which both files start at the same address.
    out.needed_margin = m->needed_margin == std::numeric_limits<long>::min()
                            ? static_cast<long>(m->packed_len) - static_cast<long>(m->result_len)
                            : m->needed_margin;
    return out;
}

// Built once, so the returned reference stays valid. The name becomes part of the path from
// binary_path, so a new entry also needs a binary assembled under that name.
const std::vector<layout> &layouts() {
    static const std::vector<layout> all = {
        {"megalz", "8", {"-mlz"}, true},
        {"megalz", "16le", {"-mlz", "-16"}, false},
        {"megalz", "16be", {"-mlz", "-16", "-bend"}, false},
        {"hrum", "16le", {"-hrm"}, true},
        {"hrum", "16le-zxh", {"-hrm", "-zxh"}, false},
        {"hrum", "8", {"-hrm", "-8"}, false},
        {"hrum", "16be", {"-hrm", "-bend"}, false},
        {"hrust", "16le", {"-hst"}, true},
        {"hrust", "16le-zxh", {"-hst", "-zxh"}, false},
        {"hrust", "8", {"-hst", "-8"}, false},
        {"hrust", "16be", {"-hst", "-bend"}, false},
    };
    return all;
}

const std::vector<std::string> &builds() {
    static const std::vector<std::string> all = {"fast", "compact", "small"};
    return all;
}

std::string binary_path(const std::string &format, const std::string &build, const std::string &layout_name) {
    return std::string(ZIRP_Z80_BIN_DIR) + "/" + format + "-" + build + "-" + layout_name + ".bin";
}

// The path has no layout in it: all layouts of a format and build are assembled from one source.
std::string source_path(const std::string &format, const std::string &build) {
    return std::string(ZIRP_Z80_SOURCE_DIR) + "/" + format + "-" + build + ".asm";
}

// The group is one byte with -8 and two bytes otherwise; streams without -hst get no allowance.
unsigned allowed_read_past(const std::vector<std::string> &options) {
    auto has = [&](const char *o) { return std::find(options.begin(), options.end(), o) != options.end(); };
    if (!has("-hst")) return 0;
    return has("-8") ? 1 : 2;
}

// The options reach the packer only through configure, so it has to come first, and the summary
// must be read before anything else is packed. On failure margin stays 0.
packed_file pack(const std::vector<std::string> &options, const bytes &data) {
    packed_file p;
    zt::configure(options);
    // Packing fails on a stream that does not decode again; the margin comes with it.
    p.packed = zt::pack_in_process(data, p.ok, &p.console);
    if (p.ok) p.margin = last_pack_summary().margin;
    return p;
}

// Makes up to four runs and stops at the first that fails, so a fault seen with interrupts on is
// one that the same placement did not show with them off.
case_result run_all(const bytes &code, const packed_file &p, const bytes &data, unsigned read_past,
                    std::uint8_t *executed) {
    case_result c;
    bool first = true;
    auto run = [&](const placement &where, bool interrupts) {
        const run_result r = run_depacker(code, p.packed, data, where, interrupts, read_past, executed);
        if (!r.ok && c.ok) {
            c.ok = false;
            c.failure = std::string(where.name) + ", interrupts " + (interrupts ? "on" : "off") + ": " + r.failure;
        }
        // Interrupts add the handler's time, so the figures come from a run without them, and only
        // from the first such run.
        if (first && !interrupts) {
            first = false;
            c.tstates = r.tstates;
            c.stack_bytes = r.stack_bytes;
            c.needed_margin = r.needed_margin;
        }
        c.changed_registers.insert(r.changed_registers.begin(), r.changed_registers.end());
    };
    if (auto normal = normal_placement(data.size(), p.packed.size())) {
        c.normal_ran = true;
        run(*normal, false);
        if (c.ok) run(*normal, true);
        if (!c.ok) return c;
    }
    // Uses the margin the packer reported, so a depacker that needs more overwrites packed bytes
    // it has not read yet, and write() reports it.
    auto inside = in_place(data.size(), p.packed.size(), p.margin);
    if (!inside) {
        c.ok = false;
        c.failure = "the result and the margin do not fit in the data area";
        return c;
    }
    run(*inside, false);
    if (c.ok) run(*inside, true);
    return c;
}

// Splits at any run of white space and knows no quoting; blank text gives an empty list.
std::vector<std::string> split_options(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string o; in >> o;) out.push_back(o);
    return out;
}

}  // namespace z80
