// Properties over many inputs: whatever is packed depacks to itself with the
// same options, and a damaged stream (shortened, one bit flipped, or read with
// the wrong options) is refused with one message or restored, never read past
// its end (AddressSanitizer watches the sanitizer build).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../fuzz/option-sets.h"
#include "support.h"
#include "zirp-globals.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZIRP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZIRP_SANITIZED 1
#endif
#endif

namespace {

// The sanitizer build runs several times slower: fewer cases keep it short.
#ifdef ZIRP_SANITIZED
constexpr int ROUND_TRIP_CASES = 1000;
#else
constexpr int ROUND_TRIP_CASES = 3000;
#endif

using zirp_options::option_set;

const std::vector<option_set> &all_sets() {
    static const std::vector<option_set> sets = zirp_options::valid_option_sets();
    return sets;
}

std::string describe(const option_set &options) {
    std::string s;
    for (const std::string &o : options) s += o + " ";
    return s.empty() ? "(defaults) " : s;
}

option_set depacking(const option_set &options) {
    option_set d{"-d"};
    d.insert(d.end(), options.begin(), options.end());
    return d;
}

// Data of one of several kinds, from incompressible to one long repeat.
zt::bytes sample(std::mt19937_64 &rng, std::size_t size) {
    auto below = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    switch (below(6)) {
    case 0: return zt::random_bytes(size, rng());
    case 1: return zt::two_symbol_bytes(size, rng());
    case 2: {
        zt::bytes text = zt::text_bytes(size + 4096);
        std::size_t from = below(4096);
        return zt::bytes(text.begin() + static_cast<std::ptrdiff_t>(from),
                         text.begin() + static_cast<std::ptrdiff_t>(from + size));
    }
    case 3: {  // runs over a small alphabet
        zt::bytes out;
        const std::size_t alphabet = 1 + below(16);
        while (out.size() < size) out.insert(out.end(), std::min(1 + below(60), size - out.size()),
                                             static_cast<std::uint8_t>(below(alphabet) * 17));
        return out;
    }
    case 4: {  // a block repeated with a few changes: long and far matches
        zt::bytes block = zt::random_bytes(1 + below(std::min<std::size_t>(size, 3000)), rng());
        zt::bytes out;
        while (out.size() < size) {
            out.insert(out.end(), block.begin(),
                       block.begin() + static_cast<std::ptrdiff_t>(std::min(block.size(), size - out.size())));
            block[below(block.size())] ^= static_cast<std::uint8_t>(1 + below(255));
        }
        return out;
    }
    default:  // one byte repeated (kept short: it is the packer's slowest case)
        return zt::bytes(std::min<std::size_t>(size, 2048), static_cast<std::uint8_t>(rng()));
    }
}

// Sizes from 16 bytes to 8 KiB, evenly spread over the powers of two.
std::size_t sample_size(std::mt19937_64 &rng) {
    std::uniform_real_distribution<double> exponent(4.0, 13.0);
    return std::min<std::size_t>(8192, static_cast<std::size_t>(std::pow(2.0, exponent(rng))));
}

zt::bytes pack_with(const option_set &options, const zt::bytes &data, bool &ok) {
    zt::configure(options);
    return zt::pack_in_process(data, ok);
}

struct depack_result {
    bool ok = false;
    zt::bytes out;
    std::string console;
};

depack_result depack_with(const option_set &options, const zt::bytes &packed) {
    depack_result r;
    zt::configure(depacking(options));
    r.out = zt::depack_in_process(packed, r.ok, &r.console);
    return r;
}

// A depacking run either succeeds silently or fails with exactly one line
// from the depacker; MegaLZ and Hrum check the whole stream before writing,
// so their refusals leave the output empty.
void expect_clean_outcome(const depack_result &r, const std::string &context) {
    if (r.ok) {
        EXPECT_EQ(r.console, "") << context;
        return;
    }
    EXPECT_TRUE(r.console.starts_with("zirp-depack")) << context << r.console;
    EXPECT_EQ(std::count(r.console.begin(), r.console.end(), '\n'), 1) << context << r.console;
    EXPECT_TRUE(r.console.ends_with("\n")) << context << r.console;
    if (wrk.packtype != PK_HST) {
        EXPECT_TRUE(r.out.empty()) << context << r.out.size() << " bytes written";
    }
}

TEST(RoundTripProperty, RandomInputsWithRandomOptionSetsComeBackIdentical) {
    std::mt19937_64 rng(20240601);
    int failures = 0;
    for (int i = 0; i < ROUND_TRIP_CASES && failures < 5; ++i) {
        const option_set &options = all_sets()[rng() % all_sets().size()];
        const zt::bytes data = sample(rng, sample_size(rng));
        const std::string context =
            "case " + std::to_string(i) + ": " + describe(options) + std::to_string(data.size()) + " bytes";
        bool ok = false;
        const zt::bytes packed = pack_with(options, data, ok);
        if (!ok) {
            ADD_FAILURE() << context << ": pack failed";
            ++failures;
            continue;
        }
        const depack_result back = depack_with(options, packed);
        if (!back.ok || back.out != data) {
            ADD_FAILURE() << context << ": depack " << (back.ok ? "differs" : "failed: " + back.console)
                          << (data.size() <= 64 ? "\ninput: " + zt::to_hex(data) : "");
            ++failures;
        }
    }
}

// One packed stream of each format and variant, with the data it holds.
struct stream {
    option_set options;
    zt::bytes data;
    zt::bytes packed;
};

std::vector<stream> sample_streams() {
    static const option_set variants[] = {
        {},
        {"-mlz", "-16", "-bend", "-maxwin1024"},
        {"-hrm"},
        {"-hrm", "-8"},
        {"-hrm", "-zxh"},
        {"-hst"},
        {"-hst", "-8", "-maxwin2048"},
        {"-hst", "-16", "-bend"},
        {"-hst", "-zxh"},
    };
    std::vector<stream> streams;
    std::mt19937_64 rng(77);
    for (const option_set &options : variants) {
        // Text with a random stretch in it, so every kind of code shows up.
        zt::bytes data = zt::text_bytes(420);
        zt::bytes noise = zt::random_bytes(60, rng());
        data.insert(data.begin() + 200, noise.begin(), noise.end());
        bool ok = false;
        zt::bytes packed = pack_with(options, data, ok);
        EXPECT_TRUE(ok) << describe(options);
        streams.push_back({options, data, packed});
    }
    return streams;
}

TEST(DamagedStreams, EveryTruncationIsRefusedWithOneMessage) {
    for (const stream &s : sample_streams()) {
        for (std::size_t length = 0; length < s.packed.size(); ++length) {
            const std::string context = describe(s.options) + "cut to " + std::to_string(length) + " of " +
                                        std::to_string(s.packed.size()) + " bytes: ";
            const zt::bytes cut(s.packed.begin(), s.packed.begin() + static_cast<std::ptrdiff_t>(length));
            const depack_result r = depack_with(s.options, cut);
            // The writer puts nothing after the last item that the reader needs.
            EXPECT_FALSE(r.ok) << context;
            expect_clean_outcome(r, context);
            // Hrust restores as it reads: what it wrote before running out is the data's start.
            EXPECT_TRUE(r.out.size() <= s.data.size() && std::equal(r.out.begin(), r.out.end(), s.data.begin()))
                << context << "output is not a prefix of the data";
        }
    }
}

TEST(DamagedStreams, SingleBitFlipsAreRefusedWithOneMessageOrDepacked) {
    std::mt19937_64 rng(5);
    for (const stream &s : sample_streams()) {
        // Every bit of the first 16 bytes (headers, first groups), then bits at random.
        std::vector<std::size_t> bits;
        for (std::size_t b = 0; b < 128 && b < 8 * s.packed.size(); ++b) bits.push_back(b);
        for (int n = 0; n < 150; ++n) bits.push_back(static_cast<std::size_t>(rng() % (8 * s.packed.size())));
        for (std::size_t bit : bits) {
            zt::bytes flipped = s.packed;
            flipped[bit / 8] ^= static_cast<std::uint8_t>(0x80 >> (bit % 8));
            const std::string context = describe(s.options) + "bit " + std::to_string(bit) + " flipped: ";
            expect_clean_outcome(depack_with(s.options, flipped), context);
        }
    }
}

TEST(DamagedStreams, StreamsReadWithAnyOtherOptionSetAreHandled) {
    const std::vector<stream> streams = sample_streams();
    for (const option_set &options : all_sets()) {
        for (const stream &s : streams) {
            const std::string context = describe(s.options) + "stream read with " + describe(options) + ": ";
            const depack_result r = depack_with(options, s.packed);
            expect_clean_outcome(r, context);
            if (options == s.options) {
                EXPECT_EQ(r.out, s.data) << context;
            }
        }
    }
}

}  // namespace
