/*
 * Holds the configuration record that the modules share. init_globals sets starting values before
 * use; free_globals closes the files and frees the data and names, which must come from malloc. It
 * nulls each pointer it releases, so calling it again does no harm.
 */
#include "zirp-globals.h"

#include <cstdlib>

globals wrk;

void init_globals() {
    wrk.packtype = PK_MLZ;
    wrk.greedy = 0;
    wrk.mode = 0;
    wrk.zxheader = 0;
    wrk.wordbit = 0;
    wrk.bigend = 0;
    wrk.fullbits = 0;
    wrk.maxwin = 4352;
    wrk.fname_in = nullptr;
    wrk.fname_out = nullptr;
    wrk.file_in = nullptr;
    wrk.file_out = nullptr;
    wrk.indata = nullptr;
    wrk.inlen = 0;
}

void free_globals() {
    if (wrk.indata) {
        std::free(wrk.indata);
        wrk.indata = nullptr;
    }
    if (wrk.file_out) {
        std::fclose(wrk.file_out);
        wrk.file_out = nullptr;
    }
    if (wrk.file_in) {
        std::fclose(wrk.file_in);
        wrk.file_in = nullptr;
    }
    if (wrk.fname_out) {
        std::free(wrk.fname_out);
        wrk.fname_out = nullptr;
    }
    if (wrk.fname_in) {
        std::free(wrk.fname_in);
        wrk.fname_in = nullptr;
    }
}
