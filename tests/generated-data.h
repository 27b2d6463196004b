// Pseudo-random test data, made the way the shared corpus makes its generated
// files (SplitMix64), for the tests and the benchmark alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace generated {

inline std::uint64_t splitmix(std::uint64_t &s) {
    s += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Each output as eight bytes, the lowest first.
inline std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint64_t seed) {
    std::vector<std::uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        const std::uint64_t v = splitmix(seed);
        for (int i = 0; i < 8 && out.size() < size; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return out;
}

// Each output as 64 bytes, bit i (the lowest first) giving 0xFF, else 0x00.
inline std::vector<std::uint8_t> two_symbol_bytes(std::size_t size, std::uint64_t seed) {
    std::vector<std::uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        const std::uint64_t v = splitmix(seed);
        for (int i = 0; i < 64 && out.size() < size; ++i) out.push_back(((v >> i) & 1) ? 0xFF : 0x00);
    }
    return out;
}

}  // namespace generated
