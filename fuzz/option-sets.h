// Every option set the packer accepts for one run: format, ZX header,
// grouping, byte order and window. The fuzz targets pick one by their first
// input byte and the robustness tests draw from it, so both cover the same
// ground; the parser must accept each of them.
#pragma once

#include <string>
#include <vector>

namespace zirp_options {

using option_set = std::vector<std::string>;

inline std::vector<option_set> valid_option_sets() {
    struct format {
        const char *option;  // nullptr: the default format, MegaLZ
        unsigned long maxwin;
        bool header;         // -zxh allowed
    };
    static const format formats[] = {
        {nullptr, 4352, false}, {"-mlz", 4352, false}, {"-hrm", 4096, true}, {"-hst", 65536, true}};
    struct window {
        const char *option;
        unsigned long size;
    };
    static const window windows[] = {
        {"-maxwin256", 256},     {"-maxwin512", 512},     {"-maxwin1024", 1024},   {"-maxwin2048", 2048},
        {"-maxwin4096", 4096},   {"-maxwin4352", 4352},   {"-maxwin8192", 8192},   {"-maxwin16384", 16384},
        {"-maxwin32768", 32768}, {"-maxwin65536", 65536},
    };
    static const char *const groupings[] = {nullptr, "-8", "-16"};

    std::vector<option_set> sets;
    for (const format &f : formats) {
        for (int header = 0; header <= (f.header ? 1 : 0); ++header) {
            for (const char *grouping : groupings) {
                // The header is read by the ZX depackers: little-endian words only.
                if (header && grouping && std::string(grouping) == "-8") continue;
                for (int bigend = 0; bigend <= (header ? 0 : 1); ++bigend) {
                    for (int w = -1; w < static_cast<int>(sizeof windows / sizeof windows[0]); ++w) {
                        if (w >= 0 && windows[w].size > f.maxwin) continue;
                        option_set set;
                        if (f.option) set.push_back(f.option);
                        if (header) set.push_back("-zxh");
                        if (grouping) set.push_back(grouping);
                        if (bigend) set.push_back("-bend");
                        if (w >= 0) set.push_back(windows[w].option);
                        sets.push_back(set);
                    }
                }
            }
        }
    }
    return sets;
}

}  // namespace zirp_options
