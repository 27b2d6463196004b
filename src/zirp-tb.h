// Two-byte chain index: every earlier position of each byte pair, newest first.
#pragma once

#include "zirp-types.h"

constexpr ULONG TB_BUNCH_SIZE = 4096;

struct tb_chain {
    ULONG pos;        // position of the pair's first byte
    tb_chain *next;   // next older occurrence, or the next free node
};

struct tb_bunch {
    tb_bunch *next;
    tb_chain bunch[TB_BUNCH_SIZE];
};

extern tb_chain *tb_entry[65536];
extern tb_chain *tb_free;
extern tb_bunch *tb_bunches;

void init_tb();
ULONG add_tb(UWORD index, ULONG position);
void cutoff_tb_chain(UWORD index, ULONG position);
tb_chain *get_free_tb();
ULONG add_bunch_of_tb();
void free_tb();
