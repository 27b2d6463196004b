// The inputs the Z80 cases run every build on: classes of generated data, the
// corpus, and each format's inputs for its rare paths (z80-rare-*.cpp), each
// packed once per layout and shared by all builds. Test code: it reports
// through GoogleTest.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "z80-harness.h"

namespace z80 {

enum class input_class { corpus, random, two_symbol, text, zeros, long_repeats, small, shortest, group_boundary, rare_paths };
const std::vector<input_class> &input_classes();
const char *class_name(input_class k);

struct input {
    std::string name;
    bytes data;
};

struct packed_input {
    input in;
    packed_file p;
};
// The class's inputs for the layout, packed by zirp (or, for a hand-built
// stream, restored by zirp's depacker); a failure to pack fails the test.
const std::vector<packed_input> &packed_inputs(input_class k, const layout &l);

// Copies from far back (beyond the smaller windows), runs longer than any one
// code, and a short period repeated many times: the long_repeats class.
bytes long_repeats();

// Random bytes with copies planted in them at random: lengths from 1 byte to
// over a thousand (short ones most often), distances spread evenly on a log
// scale up to max_distance, runs of literals between them (often none), and
// two bytes copied around a literal one. Packed, they
// take every code of a format at every bit position, as the corpus does.
bytes planted_copies(std::size_t size, unsigned max_distance, std::uint64_t seed);

// 5000 random bytes, then copies of the given lengths from the given
// distances back, one right after the other, 16 times with one random byte
// before each time and 16 times with two, and 100 random bytes. The bits of
// one round differ by one between the two runs, so in one of them the
// rounds start at every bit of a 16-bit group (a literal is one bit).
// Consecutive copies from the same distance would make one match.
bytes copies_at_every_bit(const std::vector<std::pair<unsigned, unsigned>> &copies);

// A build's binary, or why there is none (starting "no source" when the
// build has no source yet).
std::optional<bytes> depacker(const layout &l, const std::string &build, std::string &why);

// An input for a path that the other classes leave unexecuted. Either data,
// which zirp packs in every layout of the format, or a stream built for a
// layout (by hand, or by zirp's emitter from a chosen chain of codes): the
// function returns the packed file for the layout, empty when it has none
// for it. The result expected is what zirp's depacker makes of the stream.
struct rare_input {
    std::string name;
    bytes data;
    std::function<bytes(const layout &)> stream;
};

// A path that no input can run, left out of the coverage test: every
// instruction from the label up to the next label in the build's source.
struct uncoverable {
    std::string build;   // "fast", "compact", "small"
    std::string label;
    std::string reason;
};

// Each format's list, one source file each (z80-rare-megalz.cpp, ...).
std::vector<rare_input> megalz_rare_inputs();
std::vector<rare_input> hrum_rare_inputs();
std::vector<rare_input> hrust_rare_inputs();
std::vector<uncoverable> megalz_uncoverable();
std::vector<uncoverable> hrum_uncoverable();
std::vector<uncoverable> hrust_uncoverable();

std::vector<uncoverable> uncoverable_paths(const std::string &format);

}  // namespace z80
