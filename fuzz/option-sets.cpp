// Lists the option sets the fuzz targets pick from, one per line with its
// selector byte, for the corpus script.
#include <cstdio>

#include "option-sets.h"

int main() {
    const auto sets = zirp_options::valid_option_sets();
    for (std::size_t i = 0; i < sets.size(); ++i) {
        std::printf("%zu", i);
        for (const auto &option : sets[i]) std::printf(" %s", option.c_str());
        std::printf("\n");
    }
    return sets.size() <= 256 ? 0 : 1;
}
