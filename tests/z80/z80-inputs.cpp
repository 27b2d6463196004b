#include "z80-inputs.h"

#include <gtest/gtest.h>

#include <map>

#include "support.h"
#include "zirp-margin.h"

namespace z80 {

namespace {

using zt::bytes;

std::vector<input> corpus_inputs() {
    std::vector<input> out;
    for (const std::string &name : zt::corpus_names()) out.push_back({name, zt::corpus_file(name)});
    return out;
}

bytes distinct_bytes(std::size_t size) {
    bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(0x11 + 37 * i);
    return b;
}

std::size_t header_length(const layout &l) {
    if (l.name != "16le-zxh") return 0;
    return l.format == "hrum" ? 7 : 12;
}

// Whether exactly `expected` bits of the stream after the header are bits
// that zirp's reader never uses: flipping one leaves the decoded file as it was.
// Padding sits in the last group, so the search starts from the end.
bool unused_bits_are(unsigned expected, const layout &l, const bytes &packed, const bytes &data) {
    zt::configure(l.options);
    unsigned unused = 0;
    for (std::size_t i = packed.size(); i-- > header_length(l);) {
        for (int bit = 0; bit < 8; ++bit) {
            bytes flipped = packed;
            flipped[i] = static_cast<std::uint8_t>(flipped[i] ^ (1 << bit));
            bool ok = false;
            if (zt::depack_in_process(flipped, ok) == data && ok && ++unused > expected) return false;
        }
    }
    return unused == expected;
}

// The shortest run of bytes that never repeat whose stream's bits end exactly
// on a group boundary. Then no bit of the last group is padding: a lazy
// reader (MegaLZ) and an eager one after a bits-only end marker (Hrust) use
// every bit; Hrum's end marker ends with a byte, so its writer adds one
// all-zero group that the reader loads but never takes bits from.
std::vector<input> group_boundary_inputs(const layout &l) {
    const unsigned width = l.name.starts_with("16") ? 16 : 8;
    const unsigned expected_unused = l.format == "hrum" ? width : 0;
    for (std::size_t size = 16; size <= 160; ++size) {
        const bytes data = distinct_bytes(size);
        const packed_file p = pack(l.options, data);
        if (!p.ok) break;
        if (unused_bits_are(expected_unused, l, p.packed, data)) return {{"distinct " + std::to_string(size), data}};
    }
    ADD_FAILURE() << "no input of 16 to 160 distinct bytes ends on a group boundary";
    return {};
}

std::vector<input> inputs(input_class k, const layout &l) {
    switch (k) {
    case input_class::corpus: return corpus_inputs();
    case input_class::random: return {{"random 5000", zt::random_bytes(5000, 17)}};
    case input_class::two_symbol: return {{"2-symbol 6000", zt::two_symbol_bytes(6000, 18)}};
    case input_class::text: return {{"text 9000", zt::text_bytes(9000)}};
    case input_class::zeros: return {{"zeros 30000", bytes(30000, 0x00)}};
    case input_class::long_repeats: return {{"long repeats", long_repeats()}};
    case input_class::small: {
        std::vector<input> out;
        for (const bytes &b : zt::round_trip_inputs()) out.push_back({std::to_string(b.size()) + " bytes", b});
        return out;
    }
    case input_class::shortest:
        return {{"16 random", zt::random_bytes(16, 19)},
                {"16 zeros", bytes(16, 0x00)},
                {"16 text", zt::text_bytes(16)},
                {"16 distinct", distinct_bytes(16)},
                {"16 2-symbol", zt::two_symbol_bytes(16, 20)}};
    case input_class::group_boundary: return group_boundary_inputs(l);
    case input_class::rare_paths: break;
    }
    return {};
}

std::vector<rare_input> rare_inputs(const std::string &format) {
    if (format == "megalz") return megalz_rare_inputs();
    if (format == "hrum") return hrum_rare_inputs();
    return hrust_rare_inputs();
}

// A hand-built stream as the harness takes a packed file: its margin, and the
// result zirp's depacker makes of it.
packed_input from_stream(const std::string &name, const layout &l, const bytes &stream) {
    packed_input out{{name, {}}, {}};
    out.p.packed = stream;
    zt::configure(l.options);
    bool ok = false;
    out.in.data = zt::depack_in_process(stream, ok, &out.p.console);
    LONG margin = 0;
    if (!ok) {
        out.p.console += "zirp's depacker refuses the stream\n";
    } else if (!inplace_margin(stream.data(), static_cast<ULONG>(stream.size()), margin)) {
        out.p.console += "the in-place margin cannot be computed\n";
    } else {
        out.p.ok = true;
        out.p.margin = margin;
    }
    return out;
}

}  // namespace

// Copies from far back (beyond the smaller windows), runs longer than any one
// code, and a short period repeated many times.
bytes long_repeats() {
    bytes b = zt::random_bytes(9000, 21);
    for (std::size_t i = 0; i < 9000; ++i) b.push_back(i % 700 == 350 ? static_cast<std::uint8_t>(b[i] ^ 0x5A) : b[i]);
    b.insert(b.end(), 2000, 0x41);
    for (std::size_t i = 0; i < 3000; ++i) b.push_back(static_cast<std::uint8_t>("\x01\x80\xFE"[i % 3]));
    return b;
}

bytes planted_copies(std::size_t size, unsigned max_distance, std::uint64_t seed) {
    std::uint64_t state = seed;
    auto next = [&](std::uint64_t below) {   // SplitMix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::size_t>((z ^ (z >> 31)) % below);
    };
    bytes b;
    while (b.size() < size) {
        // Often no literal between two copies, so that every code follows every other.
        for (std::size_t n = b.empty() ? 1 : next(4) * next(3); n-- && b.size() < size;) b.push_back(static_cast<std::uint8_t>(next(256)));
        if (next(8) == 0) {
            // Two bytes copied around a literal one, from up to 79 bytes back.
            const std::size_t distance = 1 + next(std::min<std::size_t>(b.size(), 79));
            b.push_back(b[b.size() - distance]);
            b.push_back(static_cast<std::uint8_t>(next(256)));
            b.push_back(b[b.size() - distance]);
            continue;
        }
        // Length: 1 to 4 half the time, else up to 2^k for k of 3 to 11.
        const std::size_t length = next(2) ? 1 + next(4) : 1 + next(std::size_t{1} << (3 + next(9)));
        // Distance: 2^k + a random part below 2^k, for k up to log2 of the limit.
        const std::size_t limit = std::min<std::size_t>(b.size(), max_distance);
        unsigned bits = 0;
        while ((std::size_t{2} << bits) <= limit) ++bits;
        const std::size_t top = std::size_t{1} << next(bits + 1);
        const std::size_t distance = std::min(limit, top + next(top));
        for (std::size_t i = 0; i < length && b.size() < size; ++i) b.push_back(b[b.size() - distance]);
    }
    return b;
}

bytes copies_at_every_bit(const std::vector<std::pair<unsigned, unsigned>> &copies) {
    bytes b = zt::random_bytes(5000, 40);
    const bytes noise = zt::random_bytes(48, 41);
    std::size_t next_noise = 0;
    for (unsigned step = 1; step <= 2; ++step) {
        for (unsigned round = 0; round < 16; ++round) {
            for (unsigned i = 0; i < step; ++i) b.push_back(noise[next_noise++]);
            for (const auto &[length, distance] : copies)
                for (unsigned i = 0; i < length; ++i) b.push_back(b[b.size() - distance]);
        }
    }
    const bytes tail = zt::random_bytes(100, 60);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

const std::vector<input_class> &input_classes() {
    static const std::vector<input_class> all = {
        input_class::corpus, input_class::random,  input_class::two_symbol, input_class::text,
        input_class::zeros,  input_class::long_repeats, input_class::small, input_class::shortest,
        input_class::group_boundary, input_class::rare_paths};
    return all;
}

const char *class_name(input_class k) {
    switch (k) {
    case input_class::corpus: return "corpus";
    case input_class::random: return "random";
    case input_class::two_symbol: return "two_symbol";
    case input_class::text: return "text";
    case input_class::zeros: return "zeros";
    case input_class::long_repeats: return "long_repeats";
    case input_class::small: return "small";
    case input_class::shortest: return "shortest";
    case input_class::group_boundary: return "group_boundary";
    case input_class::rare_paths: return "rare_paths";
    }
    return "?";
}

const std::vector<packed_input> &packed_inputs(input_class k, const layout &l) {
    static std::map<std::pair<int, std::string>, std::vector<packed_input>> cache;
    const auto key = std::make_pair(static_cast<int>(k), zt::joined(l.options));
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    std::vector<packed_input> &out = cache[key];
    auto add_packed = [&](input in) {
        packed_file p = pack(l.options, in.data);
        EXPECT_TRUE(p.ok) << in.name << ": " << p.console;
        out.push_back({std::move(in), std::move(p)});
    };
    if (k != input_class::rare_paths) {
        for (input &in : inputs(k, l)) add_packed(std::move(in));
        return out;
    }
    for (const rare_input &r : rare_inputs(l.format)) {
        if (!r.stream) {
            add_packed({r.name, r.data});
            continue;
        }
        const bytes stream = r.stream(l);
        if (stream.empty()) continue;
        packed_input in = from_stream(r.name + " (" + l.name + ")", l, stream);
        EXPECT_TRUE(in.p.ok) << in.in.name << ": " << in.p.console;
        out.push_back(std::move(in));
    }
    return out;
}

std::optional<bytes> depacker(const layout &l, const std::string &build, std::string &why) {
    if (!zt::file_exists(source_path(l.format, build))) {
        why = "no source " + source_path(l.format, build) + " yet";
        return std::nullopt;
    }
    const std::string bin = binary_path(l.format, build, l.name);
    if (!zt::file_exists(bin)) {
        why = bin + " missing: not assembled (the build failed, or the source is newer than the last CMake run)";
        return std::nullopt;
    }
    return zt::read_file(bin);
}

std::vector<uncoverable> uncoverable_paths(const std::string &format) {
    if (format == "megalz") return megalz_uncoverable();
    if (format == "hrum") return hrum_uncoverable();
    return hrust_uncoverable();
}

}  // namespace z80
