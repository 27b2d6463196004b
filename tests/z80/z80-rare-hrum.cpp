// Inputs for the paths of the hrum depackers that the generated inputs and
// the corpus leave unexecuted, and the paths no input can run (each with
// its reason). The coverage test names any instruction still unexecuted.
#include "support.h"
#include "z80-inputs.h"

namespace z80 {

std::vector<rare_input> hrum_rare_inputs() {
    return {};
}

std::vector<uncoverable> hrum_uncoverable() {
    return {};
}

}  // namespace z80
