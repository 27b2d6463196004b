// Two-byte chain index: chain order, the lazy take-back of nodes that fell out
// of the window, pool growth and release.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "zirp-globals.h"
#include "zirp-tb.h"

namespace {

constexpr UWORD AB = 0x6162;   // 'a','b'
constexpr UWORD BA = 0x6261;   // 'b','a'
constexpr UWORD X = 0x1111;    // the chain under test
constexpr UWORD FILL = 0x2222; // filler chain that only eats nodes

std::vector<ULONG> chain(UWORD index) {
    std::vector<ULONG> out;
    for (const tb_chain *n = tb_entry[index]; n; n = n->next) out.push_back(n->pos);
    return out;
}

std::vector<const tb_chain *> free_nodes() {
    std::vector<const tb_chain *> out;
    for (const tb_chain *n = tb_free; n; n = n->next) out.push_back(n);
    return out;
}

ULONG block_count() {
    ULONG count = 0;
    for (const tb_bunch *b = tb_bunches; b; b = b->next) ++count;
    return count;
}

// Every node of every block sits on exactly one chain or on the free list,
// and every chain holds strictly decreasing positions.
void expect_pool_consistent() {
    std::set<const tb_chain *> seen;
    ULONG linked = 0;
    for (ULONG i = 0; i < 65536; ++i) {
        ULONG last = 0xFFFFFFFFu;
        for (const tb_chain *n = tb_entry[i]; n; n = n->next, ++linked) {
            ASSERT_TRUE(seen.insert(n).second) << "node on two lists, chain " << i;
            ASSERT_LT(n->pos, last) << "chain " << i << " not newest first";
            last = n->pos;
        }
    }
    for (const tb_chain *n = tb_free; n; n = n->next, ++linked)
        ASSERT_TRUE(seen.insert(n).second) << "free node also linked elsewhere";
    std::set<const tb_chain *> owned;
    for (const tb_bunch *b = tb_bunches; b; b = b->next)
        for (ULONG k = 0; k < TB_BUNCH_SIZE; ++k) owned.insert(&b->bunch[k]);
    EXPECT_EQ(linked, block_count() * TB_BUNCH_SIZE);
    EXPECT_EQ(seen, owned);
}

class ChainIndex : public testing::Test {
protected:
    void SetUp() override {
        init_globals();
        init_tb();
    }
    void TearDown() override {
        free_tb();
        EXPECT_EQ(tb_bunches, nullptr);
        init_tb();
    }

    // Adds the positions from..to (inclusive) to the filler chain.
    static void fill(ULONG from, ULONG to) {
        for (ULONG p = from; p <= to; ++p) ASSERT_EQ(add_tb(FILL, p), 1u) << p;
    }
};

TEST_F(ChainIndex, InitEmptiesEverything) {
    wrk.maxwin = 4352;
    ASSERT_EQ(add_tb(AB, 1), 1u);
    free_tb();
    init_tb();
    EXPECT_EQ(tb_free, nullptr);
    EXPECT_EQ(tb_bunches, nullptr);
    for (ULONG i = 0; i < 65536; ++i) ASSERT_EQ(tb_entry[i], nullptr) << i;
}

TEST_F(ChainIndex, PairsAreStoredNewestFirstAtTheirFirstByte) {
    wrk.maxwin = 4352;
    const UBYTE d[] = {'a', 'b', 'a', 'b', 'a', 'b'};
    for (ULONG p = 1; p <= 5; ++p) ASSERT_EQ(add_tb(static_cast<UWORD>(d[p - 1] * 256 + d[p]), p), 1u);
    EXPECT_EQ(chain(AB), (std::vector<ULONG>{4, 2, 0}));
    EXPECT_EQ(chain(BA), (std::vector<ULONG>{3, 1}));

    // The first add allocated the only block, whose nodes are handed out in array order.
    ASSERT_EQ(block_count(), 1u);
    EXPECT_EQ(tb_entry[AB], &tb_bunches->bunch[4]);
    EXPECT_EQ(tb_entry[BA], &tb_bunches->bunch[3]);
    EXPECT_EQ(tb_free, &tb_bunches->bunch[5]);
    EXPECT_EQ(free_nodes().size(), TB_BUNCH_SIZE - 5);
    expect_pool_consistent();
}

TEST_F(ChainIndex, NewPairGetsChainOfOneNode) {
    wrk.maxwin = 4352;
    ASSERT_EQ(add_tb(AB, 1), 1u);
    ASSERT_EQ(add_tb(X, 2), 1u);
    EXPECT_EQ(chain(X), (std::vector<ULONG>{1}));
    EXPECT_EQ(chain(AB), (std::vector<ULONG>{0}));
}

TEST_F(ChainIndex, BlockIsLinkedInArrayOrderInFrontOfTheFreeList) {
    ASSERT_EQ(add_bunch_of_tb(), 1u);
    tb_bunch *first = tb_bunches;
    ASSERT_EQ(add_bunch_of_tb(), 1u);
    tb_bunch *second = tb_bunches;
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(first->next, nullptr);
    auto nodes = free_nodes();
    ASSERT_EQ(nodes.size(), 2 * TB_BUNCH_SIZE);
    for (ULONG k = 0; k < TB_BUNCH_SIZE; ++k) {
        ASSERT_EQ(nodes[k], &second->bunch[k]) << k;
        ASSERT_EQ(nodes[TB_BUNCH_SIZE + k], &first->bunch[k]) << k;
    }
    EXPECT_EQ(get_free_tb(), &second->bunch[0]);
    EXPECT_EQ(tb_free, &second->bunch[1]);
}

TEST_F(ChainIndex, GetFreeOnEmptyListGivesNull) { EXPECT_EQ(get_free_tb(), nullptr); }

// With the pool exhausted at position 4097 and a window of 1000, a node at
// pos 3097 (distance exactly 1000) stays and the node at pos 3096 (distance
// 1001) is taken back with everything older; the new node reuses the first
// node taken back, so no block is added.
TEST_F(ChainIndex, CutOffKeepsDistanceMaxwinAndTakesBackMaxwinPlusOne) {
    wrk.maxwin = 1000;
    fill(1, 2000);
    ASSERT_EQ(add_tb(X, 2001), 1u);   // pos 2000
    fill(2002, 3096);
    ASSERT_EQ(add_tb(X, 3097), 1u);   // pos 3096
    ASSERT_EQ(add_tb(X, 3098), 1u);   // pos 3097
    fill(3099, 4096);
    ASSERT_EQ(tb_free, nullptr);
    ASSERT_EQ(chain(X), (std::vector<ULONG>{3097, 3096, 2000}));
    const tb_chain *node3096 = tb_entry[X]->next;
    const tb_chain *node2000 = node3096->next;

    ASSERT_EQ(add_tb(X, 4097), 1u);
    EXPECT_EQ(chain(X), (std::vector<ULONG>{4096, 3097}));
    EXPECT_EQ(block_count(), 1u);
    EXPECT_EQ(tb_entry[X], node3096);
    EXPECT_EQ(free_nodes(), (std::vector<const tb_chain *>{node2000}));
    expect_pool_consistent();
}

// The head itself out of the window: the chain empties and the new node,
// taken from the front of the free list, is the old head.
TEST_F(ChainIndex, HeadOutOfWindowTakesBackWholeChain) {
    wrk.maxwin = 1000;
    ASSERT_EQ(add_tb(X, 1), 1u);      // pos 0
    fill(2, 2000);
    ASSERT_EQ(add_tb(X, 2001), 1u);   // pos 2000
    fill(2002, 3000);
    ASSERT_EQ(add_tb(X, 3001), 1u);   // pos 3000
    fill(3002, 4096);
    ASSERT_EQ(tb_free, nullptr);
    ASSERT_EQ(chain(X), (std::vector<ULONG>{3000, 2000, 0}));
    const tb_chain *head = tb_entry[X];
    const tb_chain *node2000 = head->next;
    const tb_chain *node0 = node2000->next;

    ASSERT_EQ(add_tb(X, 4097), 1u);   // pos 3000 is 1097 back
    EXPECT_EQ(chain(X), (std::vector<ULONG>{4096}));
    EXPECT_EQ(tb_entry[X], head);
    EXPECT_EQ(free_nodes(), (std::vector<const tb_chain *>{node2000, node0}));
    EXPECT_EQ(block_count(), 1u);
    expect_pool_consistent();
}

// Stale nodes on other chains are left alone: the chain that grows has none
// outside the window, so a second block is allocated.
TEST_F(ChainIndex, StaleNodesOnOtherChainsDoNotStopANewBlock) {
    wrk.maxwin = 1000;
    fill(1, 4095);
    ASSERT_EQ(add_tb(X, 4096), 1u);
    ASSERT_EQ(tb_free, nullptr);

    ASSERT_EQ(add_tb(X, 4097), 1u);
    EXPECT_EQ(block_count(), 2u);
    EXPECT_EQ(chain(X), (std::vector<ULONG>{4096, 4095}));
    EXPECT_EQ(chain(FILL).size(), 4095u);
    EXPECT_EQ(chain(FILL).back(), 0u);
    EXPECT_EQ(tb_entry[X], &tb_bunches->bunch[0]);
    EXPECT_EQ(free_nodes().size(), TB_BUNCH_SIZE - 1);
    expect_pool_consistent();
}

// The oldest node, pos 0, is 4097 bytes back from position 4097: with a window
// of 4097 the position is not beyond the window and a block is added; with
// 4096 the node is taken back instead.
TEST_F(ChainIndex, TakeBackStartsOnlyBeyondTheWindow) {
    struct Case {
        ULONG maxwin;
        ULONG blocks;
        std::vector<ULONG> chain;
    };
    for (const Case &c : {Case{4097, 2, {4096, 0}}, Case{4096, 1, {4096}}}) {
        SCOPED_TRACE(c.maxwin);
        free_tb();
        init_tb();
        wrk.maxwin = c.maxwin;
        ASSERT_EQ(add_tb(X, 1), 1u);
        fill(2, 4096);
        ASSERT_EQ(add_tb(X, 4097), 1u);
        EXPECT_EQ(block_count(), c.blocks);
        EXPECT_EQ(chain(X), c.chain);
        expect_pool_consistent();
    }
}

// A long run in one chain across two blocks: nothing is taken back while the
// position stays within the window, so the whole pool ends up on that chain.
TEST_F(ChainIndex, NoTakeBackWhilePositionWithinWindow) {
    wrk.maxwin = 8192;
    for (ULONG p = 1; p <= 8192; ++p) ASSERT_EQ(add_tb(X, p), 1u) << p;
    EXPECT_EQ(block_count(), 2u);
    EXPECT_EQ(tb_free, nullptr);
    EXPECT_EQ(chain(X).size(), 8192u);

    // One past the window: pos 0 is 8193 back and gives its node to the new head.
    const tb_chain *oldest = tb_entry[X];
    while (oldest->next) oldest = oldest->next;
    ASSERT_EQ(add_tb(X, 8193), 1u);
    EXPECT_EQ(block_count(), 2u);
    EXPECT_EQ(tb_entry[X], oldest);
    auto c = chain(X);
    EXPECT_EQ(c.size(), 8192u);
    EXPECT_EQ(c.front(), 8192u);
    EXPECT_EQ(c.back(), 1u);
    expect_pool_consistent();
}

TEST_F(ChainIndex, CutOffMovesOldTailToFrontOfFreeListInChainOrder) {
    wrk.maxwin = 256;
    for (ULONG p : {101u, 201u, 301u, 401u, 501u}) ASSERT_EQ(add_tb(X, p), 1u);
    std::vector<const tb_chain *> nodes;
    for (const tb_chain *n = tb_entry[X]; n; n = n->next) nodes.push_back(n);
    const tb_chain *old_free = tb_free;

    cutoff_tb_chain(X, 756);   // 500 is 256 back: stays; 400 is 356 back
    EXPECT_EQ(chain(X), (std::vector<ULONG>{500}));
    auto fr = free_nodes();
    ASSERT_GE(fr.size(), 5u);
    EXPECT_EQ(std::vector<const tb_chain *>(fr.begin(), fr.begin() + 5),
              (std::vector<const tb_chain *>{nodes[1], nodes[2], nodes[3], nodes[4], old_free}));

    cutoff_tb_chain(X, 756);   // nothing more to take
    EXPECT_EQ(chain(X), (std::vector<ULONG>{500}));
    EXPECT_EQ(tb_free, nodes[1]);

    cutoff_tb_chain(X, 757);   // the head alone goes
    EXPECT_EQ(tb_entry[X], nullptr);
    EXPECT_EQ(tb_free, nodes[0]);
    EXPECT_EQ(tb_free->next, nodes[1]);

    cutoff_tb_chain(X, 100000);   // empty chain: nothing happens
    EXPECT_EQ(tb_entry[X], nullptr);
    EXPECT_EQ(tb_free, nodes[0]);
    expect_pool_consistent();
}

// Several blocks are all released (LeakSanitizer checks the rest).
TEST_F(ChainIndex, FreeReleasesEveryBlock) {
    for (int k = 0; k < 3; ++k) ASSERT_EQ(add_bunch_of_tb(), 1u);
    EXPECT_EQ(block_count(), 3u);
    free_tb();
    EXPECT_EQ(tb_bunches, nullptr);
    init_tb();
    wrk.maxwin = 4352;
    ASSERT_EQ(add_tb(AB, 1), 1u);   // the index works again after a release
    EXPECT_EQ(block_count(), 1u);
}

}  // namespace
