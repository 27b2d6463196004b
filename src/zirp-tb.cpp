// Two-byte chain index. Nodes come from blocks of 4096; nodes that fell out of
// the window go back to the free list only when it runs dry, and only from
// the chain being extended.
#include "zirp-tb.h"

#include <cstdlib>
#include <cstring>

#include "zirp-globals.h"

// Keeps one linked list of positions per 16-bit index, newest at the head. add_tb takes a node
// from tb_free, then tries to reclaim expired nodes of the same chain, and allocates a block only
// when both give nothing. init_tb must run before the first add_tb and again after free_tb, which
// leaves tb_entry and tb_free pointing into released blocks.
tb_chain *tb_entry[65536];
tb_chain *tb_free = nullptr;
tb_bunch *tb_bunches = nullptr;

void init_tb() {
    tb_free = nullptr;
    tb_bunches = nullptr;
    std::memset(static_cast<void *>(tb_entry), 0, sizeof tb_entry);
}

tb_chain *get_free_tb() {
    tb_chain *node = tb_free;
    if (node) tb_free = node->next;
    return node;
}

ULONG add_bunch_of_tb() {
    tb_bunch *block = static_cast<tb_bunch *>(std::malloc(sizeof(tb_bunch)));
    if (!block) return 0;
    for (ULONG i = 0; i + 1 < TB_BUNCH_SIZE; ++i) block->bunch[i].next = &block->bunch[i + 1];
    block->bunch[TB_BUNCH_SIZE - 1].next = tb_free;
    tb_free = &block->bunch[0];
    block->next = tb_bunches;
    tb_bunches = block;
    return 1;
}

void cutoff_tb_chain(UWORD index, ULONG position) {
    tb_chain *head = tb_entry[index];
    if (!head) return;
    auto outside = [&](const tb_chain *node) { return position - node->pos > wrk.maxwin; };

    // Relies on positions falling along the chain: the first node outside the window starts a tail
    // that is wholly outside. With maxwin 4096 and position 5000, pos 904 stays and pos 903 is
    // cut.
    for (tb_chain *prev = head; prev->next; prev = prev->next) {
        if (outside(prev->next)) {
            tb_chain *tail = prev->next;
            tb_chain *last = tail;
            while (last->next) last = last->next;
            last->next = tb_free;
            tb_free = tail;
            prev->next = nullptr;
            break;
        }
    }
    if (outside(head)) {
        tb_entry[index] = head->next;  // null: every older node is gone already
        head->next = tb_free;
        tb_free = head;
    }
}

ULONG add_tb(UWORD index, ULONG position) {
    tb_chain *node = get_free_tb();
    // Up to maxwin no stored position can lie outside the window, so walking the chain would free
    // nothing.
    if (!node && position > wrk.maxwin) {
        cutoff_tb_chain(index, position);
        node = get_free_tb();
    }
    if (!node) {
        if (!add_bunch_of_tb()) return 0;
        node = get_free_tb();
    }
    node->pos = position - 1;
    node->next = tb_entry[index];
    tb_entry[index] = node;
    return 1;
}

void free_tb() {
    while (tb_bunches) {
        tb_bunch *older = tb_bunches->next;
        std::free(tb_bunches);
        tb_bunches = older;
    }
}
