/*
 * Builds a table of a depacker's instructions from z80asm's listing, its label file and the source
 * text, and cross-checks it on the way. After the INCLUDE line, read_listing walks the listing and
 * the source in step, carrying the current label and the address where the last bytes ended. Small
 * parsers above it decide whether a source line defines a label and whether its bytes are data.
 * The first mismatch stops the walk with a message in failure, so the table is complete only when
 * ok is true.
 */
#include "z80-listing.h"

#include <z80ex/z80ex_dasm.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace z80 {

namespace {

// ok says only whether the file opened: an empty file gives ok and no lines, which lets callers
// tell it from a missing one.
std::vector<std::string> read_lines(const std::string &path, bool &ok) {
    std::ifstream in(path);
    ok = static_cast<bool>(in);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string trimmed(const std::string &s) {
    const auto first = s.find_first_not_of(" \t\r"), last = s.find_last_not_of(" \t\r");
    // Without this test a blank line would make substr throw, as first would be npos.
    return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

std::string hex(unsigned long value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04lX", value);
    return buf;
}

// The cast matters because isalnum is undefined for negative char values.
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The label a source line defines ("name:" at its start, not an EQU), or "".
std::string label_of(const std::string &line) {
    std::size_t n = 0;
    while (n < line.size() && is_name_char(line[n])) ++n;
    // The name must begin in the first column and touch its colon, so an indented instruction
    // gives n == 0 and no label.
    if (n == 0 || n >= line.size() || line[n] != ':') return "";
    std::string rest = line.substr(n + 1);
    // Only this copy is capitalised. The returned name keeps its case, since it is looked up in
    // the label file as written.
    for (char &c : rest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (trimmed(rest).starts_with("EQU")) return "";
    return line.substr(0, n);
}

// The line's first word after its label, in capitals.
std::string mnemonic_of(const std::string &line) {
    // The comment goes first so that its words are never taken for code: "loop: ld a,b ; next"
    // gives "LD", a line with only a comment gives "".
    std::string code = line.substr(0, line.find(';'));
    const std::string label = label_of(code);
    if (!label.empty()) code = code.substr(label.size() + 1);
    std::istringstream words(code);
    std::string word;
    words >> word;
    for (char &c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

bool is_data(const std::string &mnemonic) {
    for (const char *d : {"DEFB", "DEFW", "DEFS", "DEFM", "DB", "DW", "DS"})
        if (mnemonic == d) return true;
    return false;
}

struct dasm_source {
    const bytes *code;
};

// z80ex_dasm fetches bytes through this callback. Addresses count from CODE_AT; one below it wraps
// to a large offset, and anything beyond the code reads as 0, so decoding at the very end stays
// inside the vector.
Z80EX_BYTE dasm_read(Z80EX_WORD addr, void *user) {
    const bytes &code = *static_cast<dasm_source *>(user)->code;
    const unsigned at = (addr - CODE_AT) & 0xFFFF;
    return at < code.size() ? code[at] : 0;
}

}  // namespace

std::string listing_stem(const std::string &format, const std::string &build, const std::string &layout_name) {
    return std::string(ZIRP_Z80_BIN_DIR) + "/" + format + "-" + build + "-" + layout_name;
}

listing read_listing(const std::string &stem, const std::string &source, const bytes &binary) {
    listing out;
    bool ok = false;
    const std::string listing_path = stem + ".lst";
    const std::vector<std::string> listed = read_lines(listing_path, ok);
    if (!ok) {
        out.failure = "no listing " + listing_path;
        return out;
    }
    // "name:<tab>equ $hhhh": the labels this layout defines.
    std::map<std::string, unsigned> defined;
    // read_lines sets ok before the loop body runs, so the test after the loop still refers to the
    // label file. A line "loop:<tab>equ $0212" stores 0x0212 under "loop"; lines lacking a colon
    // or a dollar sign are skipped.
    for (const std::string &line : read_lines(stem + ".lab", ok)) {
        const auto colon = line.find(':'), dollar = line.find('$');
        if (colon != std::string::npos && dollar != std::string::npos)
            defined[line.substr(0, colon)] = static_cast<unsigned>(std::stoul(line.substr(dollar + 1), nullptr, 16));
    }
    if (!ok) {
        out.failure = "no label file " + stem + ".lab";
        return out;
    }
    const std::vector<std::string> lines = read_lines(source, ok);
    if (!ok) {
        out.failure = "cannot read " + source;
        return out;
    }
    // The included source's lines follow its INCLUDE line, one listing line
    // each (those of IF blocks left out too), up to "# End of file <source>".
    std::size_t at = 0;
    while (at < listed.size() && listed[at].find("INCLUDE \"" + source + "\"") == std::string::npos) ++at;
    if (at == listed.size()) {
        out.failure = listing_path + ": no INCLUDE of " + source;
        return out;
    }
    ++at;
    std::string label;
    unsigned label_at = CODE_AT;
    // Starting at CODE_AT also forces the first source line to be listed at the origin.
    long next_address = CODE_AT;   // where the last line's bytes end; -1 after "00..." (DEFS)
    for (unsigned line = 1; line <= lines.size(); ++line, ++at) {
        if (at >= listed.size() || listed[at].starts_with("#")) {
            out.failure = listing_path + " lists " + std::to_string(line - 1) + " lines of " + source + ", which has " +
                          std::to_string(lines.size());
            return out;
        }
        const std::string &text = lines[line - 1];
        // "AAAA bb bb bb<tab>...": the address, then the bytes the line emits.
        std::istringstream fields(listed[at].substr(0, listed[at].find('\t')));
        std::string word;
        fields >> word;
        const unsigned address = static_cast<unsigned>(std::stoul(word, nullptr, 16));
        // Catches the listing and the source slipping out of step: after three bytes at 0x0210 the
        // next line must be at 0x0213. After a shortened DEFS the end is unknown, so one line goes
        // unchecked and its own address restarts the chain.
        if (next_address >= 0 && address != next_address) {
            out.failure = source + ":" + std::to_string(line) + ": listed at " + hex(address) +
                          ", the bytes before end at " + hex(static_cast<unsigned long>(next_address));
            return out;
        }
        // A label of an IF block left out has no address of its own in the label file.
        if (const std::string l = label_of(text); !l.empty()) {
            // Recorded before the address test, so names from blocks left out are kept here but do
            // not become the current label.
            out.source_labels.push_back(l);
            if (const auto d = defined.find(l); d != defined.end() && d->second == address) {
                label = l;
                label_at = address;
                out.labels.push_back({l, address});
            }
        }
        bytes emitted;
        bool cut = false;   // "00...": z80asm lists only the first of the bytes
        while (fields >> word) {
            // stoul stops at the first character that is not a hex digit, so "00..." still yields
            // 0.
            emitted.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
            cut = cut || word.ends_with("...");
        }
        next_address = cut ? -1 : static_cast<long>(address + emitted.size());
        // Label-only lines, comments, EQUs and blocks left out end here, after their label and
        // address have been handled.
        if (emitted.empty()) continue;
        const std::string where = source + ":" + std::to_string(line);
        const unsigned offset = address - CODE_AT;
        // The lower bound is tested first because offset is unsigned and would wrap. Three bytes
        // at 0x0210 are compared with binary[0x10] to binary[0x12]; of a shortened DEFS only the
        // listed byte is compared.
        if (address < CODE_AT || offset + emitted.size() > binary.size() ||
            !std::equal(emitted.begin(), emitted.end(), binary.begin() + offset)) {
            out.failure = where + ": z80asm assembled other bytes than pasmo";
            return out;
        }
        // Skipped only after the comparison, so data bytes are checked against the binary too.
        if (is_data(mnemonic_of(text))) continue;
        dasm_source src{&binary};
        char text_out[64];
        int t1 = 0, t2 = 0;
        // Decodes a single instruction, so a source line that emits two fails the length test
        // below. The T-state counts are not used.
        const int length = z80ex_dasm(text_out, sizeof text_out, 0, &t1, &t2, dasm_read, static_cast<Z80EX_WORD>(address), &src);
        if (length != static_cast<int>(emitted.size())) {
            out.failure = where + ": the listing gives " + std::to_string(emitted.size()) + " bytes for \"" +
                          trimmed(text) + "\", the disassembler " + std::to_string(length) + " (" + text_out + ")";
            return out;
        }
        // With label_at 0x0210, an instruction at 0x0213 is named "loop+3" and one at 0x0210 just
        // "loop".
        out.instructions.push_back({address, static_cast<unsigned>(length), line,
                                    address == label_at ? label : label + "+" + std::to_string(address - label_at),
                                    trimmed(text)});
    }
    if (at >= listed.size() || !listed[at].starts_with("# End of file " + source)) {
        out.failure = listing_path + " lists more lines of " + source + " than it has";
        return out;
    }
    // The listing ends with the address after the last byte: both assemblers
    // must make code of the same length.
    const std::string &last = listed.back();
    // The walk compares only listed bytes, so this is what catches a binary that runs on after
    // them. With 0x80 bytes of code the last line must read 0280. The digit test keeps stoul from
    // throwing on other text.
    if (last.empty() || !std::isxdigit(static_cast<unsigned char>(last[0])) ||
        std::stoul(last, nullptr, 16) != CODE_AT + binary.size()) {
        out.failure = listing_path + " ends at \"" + last + "\", pasmo's code at " + hex(CODE_AT + binary.size());
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace z80
