// Inputs for the paths of the hrust depackers that the other input classes
// leave unexecuted (the corpus aside: the coverage test should pass without
// it), and the paths no input can run, each with its reason. Every build
// runs these inputs in every layout, checked as every other input is.
// An entry is {name, data, {}} for data that zirp packs in each layout, or
// {name, {}, function} for a stream built for a layout (empty: none for it);
// see z80-inputs.h for planted_copies, copies_at_every_bit and the rest.
#include "support.h"
#include "z80-inputs.h"

namespace z80 {

std::vector<rare_input> hrust_rare_inputs() {
    return {
        // Every code at every bit position, as the corpus has them.
        {"planted copies 1", planted_copies(56000, 65536, 1), {}},
        {"planted copies 2", planted_copies(56000, 65536, 2), {}},
        {"planted copies 3", planted_copies(56000, 65536, 3), {}},
        {"planted copies 4", planted_copies(56000, 65536, 4), {}},
        {"planted copies 5", planted_copies(56000, 65536, 5), {}},
        {"planted copies 6", planted_copies(56000, 65536, 6), {}},
        {"planted copies 7", planted_copies(56000, 65536, 7), {}},
        {"planted copies 8", planted_copies(56000, 65536, 8), {}},
    };
}

std::vector<uncoverable> hrust_uncoverable() {
    return {};
}

}  // namespace z80
