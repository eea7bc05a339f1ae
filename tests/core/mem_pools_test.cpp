/*
 * Tests the two bump arenas and the word-addressed block heap. Each arena test runs over both
 * arenas through a table of their functions. The heap tests walk the heap's chain of 12-byte
 * headers after changes, checking sizes in 4-byte words, links, the merging of free neighbours and
 * the refusal of frees that do not name a used block. Each heap test starts from a heap made in
 * SetUp and destroyed in TearDown.
 */
#include "core/addr_space.h"
#include "core/mem_pools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// One arena's global state, address slot, byte size and functions, so each arena test body runs
// unchanged for both arenas.
struct ArenaOps {
    const char* name;
    Arena* arena;
    AddrSlot slot;
    i32 size;
    void* (*create)();
    void* (*alloc)(u32);
    void (*reset)();
    void (*destroy)();
};

const ArenaOps kArenas[] = {
    {"frame", &gFrameArena, ADDR_SLOT_FRAME, kFrameArenaSize, mem_frame_create, mem_frame_alloc, mem_frame_reset,
     mem_frame_destroy},
    {"level", &gLevelArena, ADDR_SLOT_LEVEL, kLevelArenaSize, mem_level_create, mem_level_alloc, mem_level_reset,
     mem_level_destroy},
};

TEST(Arena, ExactlyFullThenOnePast)
{
    for (const ArenaOps& a : kArenas) {
        SCOPED_TRACE(a.name);
        u8* base = static_cast<u8*>(a.create());
        ASSERT_NE(base, nullptr);
        // The first allocation starts at the buffer's base; a 0-byte request returns the cursor
        // and moves nothing.
        EXPECT_EQ(a.alloc(100), base);
        EXPECT_EQ(a.alloc(0), base + 100) << "a 0-byte request returns the cursor";
        EXPECT_EQ(a.arena->bytes_left, a.size - 100);
        // Asking for exactly what is left succeeds and leaves 0; after that, both 1 byte and a
        // size near 2^32 must come back null.
        EXPECT_EQ(a.alloc(static_cast<u32>(a.size - 100)), base + 100);
        EXPECT_EQ(a.arena->bytes_left, 0);
        EXPECT_EQ(a.alloc(1), nullptr);
        EXPECT_EQ(a.alloc(0xFFFFFFFFu), nullptr);
        // Reset returns the cursor to the base without a new create.
        a.reset();
        EXPECT_EQ(a.alloc(8), base);
        a.destroy();
        EXPECT_EQ(a.arena->base, nullptr);
        EXPECT_EQ(a.alloc(1), nullptr);
    }
}

TEST(Arena, PoolWithoutBufferHandsOutNothing)
{
    for (const ArenaOps& a : kArenas) {
        SCOPED_TRACE(a.name);
        // A failing slot makes create return null. The later alloc, reset, destroy and second
        // reset must all leave the arena handing out nothing, and reset restores no byte count for
        // a missing buffer.
        addr_slot_set_failing(a.slot, true);
        EXPECT_EQ(a.create(), nullptr);
        addr_slot_set_failing(a.slot, false);
        EXPECT_EQ(a.alloc(4), nullptr);
        a.reset();
        EXPECT_EQ(a.arena->bytes_left, 0);
        EXPECT_EQ(a.alloc(4), nullptr);
        a.destroy();
        a.reset();
        EXPECT_EQ(a.alloc(4), nullptr);
    }
}

TEST(Arena, AddressesAreInTheAddressSpace)
{
    void* p = mem_level_create();
    ASSERT_NE(p, nullptr);
    // addr_of maps the pointer to its offset in the address space, and the level arena's buffer
    // starts exactly at its slot's offset.
    EXPECT_EQ(addr_of(p), gAddrSlots[ADDR_SLOT_LEVEL].offset);
    mem_level_destroy();
}

// --- block heap -----------------------------------------------------------

struct BlockView {
    // A block's address in the address space, its size in 4-byte words and its used flag, copied
    // from one header.
    u32 at;
    u16 size;
    u16 used;
};

// Walks the heap and checks its invariants: links in address order, no
// gaps, no two free neighbours, the whole 65,536-word region covered.
std::vector<BlockView> heap_blocks()
{
    std::vector<BlockView> blocks;
    // at is an address from the address space, with 0 ending the chain; prev starts at 0 because
    // the first block has no predecessor.
    u32 at = gHeapHead, prev = 0;
    while (at) {
        HeapBlock* b = addr_ptr<HeapBlock>(at);
        if (!b) {
            ADD_FAILURE() << "link to a bad address " << at;
            break;
        }
        EXPECT_EQ(b->prev, prev);
        if (b->next) {
            // A header is 12 bytes and the body size * 4 bytes, so the next block starts right
            // after: a 10-word block at address A is followed at A + 52.
            EXPECT_EQ(b->next, at + 12 + 4u * b->size);
        }
        if (!blocks.empty()) {
            EXPECT_FALSE(!blocks.back().used && !b->used) << "two free neighbours at " << at;
        }
        blocks.push_back({at, b->size, b->used});
        prev = at;
        at = b->next;
    }
    if (!blocks.empty()) {
        const BlockView& last = blocks.back();
        EXPECT_EQ(last.at + 12 + 4u * last.size, gHeapHead + 65536u * 4);
    }
    return blocks;
}

class BlockHeap : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(mem_heap_create(), nullptr); }
    void TearDown() override { mem_heap_destroy(); }
};

TEST_F(BlockHeap, CreateLaysOneBlockOf65533Words)
{
    auto blocks = heap_blocks();
    ASSERT_EQ(blocks.size(), 1u);
    // 65,536 words less one 3-word header leaves 65,533, which is 0xFFFD.
    EXPECT_EQ(blocks[0].size, 0xFFFD);
    EXPECT_EQ(blocks[0].used, 0);
    EXPECT_EQ(gHeapHead, addr_of(gBlockHeap));
}

TEST_F(BlockHeap, SizeLimits)
{
    // An allocation from the last block keeps room for a new 3-word tail header, so the most it
    // gives is 65,533 - 3 = 65,530; requests from 65,531 to 65,534 all fail and the heap stays one
    // block.
    EXPECT_EQ(mem_heap_alloc_words(65533), nullptr) << "the last block cannot split";
    EXPECT_EQ(mem_heap_alloc_words(65534), nullptr);
    EXPECT_EQ(heap_blocks().size(), 1u);
    EXPECT_EQ(mem_heap_alloc_words(65531), nullptr);

    u8* p = static_cast<u8*>(mem_heap_alloc_words(65530));
    ASSERT_NE(p, nullptr);
    // The body follows its 12-byte header.
    EXPECT_EQ(p, gBlockHeap + 12);
    auto blocks = heap_blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].size, 65530);
    EXPECT_EQ(blocks[1].size, 0) << "a split may leave an empty block";
    EXPECT_EQ(blocks[1].used, 0);
}

TEST_F(BlockHeap, LargestWordsIsTheMostAnAllocationGets)
{
    // Each state: the largest is what an allocation gets, one word more fails.
    auto largest_fits = [](u32 want) {
        u32 n = mem_heap_largest_words();
        EXPECT_EQ(n, want);
        EXPECT_EQ(mem_heap_alloc_words(n + 1), nullptr);
        void* p = mem_heap_alloc_words(n);
        EXPECT_NE(p, nullptr);
        mem_heap_free(p);
    };
    largest_fits(65530);  // the one block, less a header for the tail
    void* a = mem_heap_alloc_words(40000);
    ASSERT_NE(mem_heap_alloc_words(10), nullptr);
    // After 40,000 and 10 words, each with a 3-word header, the tail holds 65,533 - 40,003 - 13 =
    // 25,517 words, less 3 for the tail it must keep: 25,514.
    largest_fits(65533 - 40003 - 13 - 3);
    mem_heap_free(a);
    largest_fits(40000);  // a free block before a used one is given whole
    mem_heap_destroy();
    EXPECT_EQ(mem_heap_largest_words(), 0u);
}

TEST_F(BlockHeap, BytesRoundUpToWords)
{
    struct Case {
        u32 bytes;
        u16 words;
    };
    // Bytes round up to whole words: 5 bytes need 2 words, and 0 bytes need none.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{4, 1}, Case{5, 2}, Case{400, 100}}) {
        mem_heap_reset();
        ASSERT_NE(mem_heap_alloc(c.bytes), nullptr);
        EXPECT_EQ(heap_blocks()[0].size, c.words) << c.bytes << " bytes";
    }
    mem_heap_reset();
    // Rounding 0xFFFFFFFF up by adding 3 in 32 bits would wrap to 2; the request must fail
    // instead.
    EXPECT_EQ(mem_heap_alloc(0xFFFFFFFFu), nullptr);
}

TEST_F(BlockHeap, ExactFitHandsOutWholeBlockUnlessLast)
{
    void* a = mem_heap_alloc_words(10);
    void* b = mem_heap_alloc_words(5);
    // This third block keeps b from merging with the tail when b is freed.
    ASSERT_NE(mem_heap_alloc_words(10), nullptr);
    mem_heap_free(a);
    // 10 words are free before a used block: a 10-word request takes them whole.
    EXPECT_EQ(mem_heap_alloc_words(10), a);
    // Four blocks: a, taken whole with no split, then b, the third block and the tail.
    EXPECT_EQ(heap_blocks().size(), 4u);
    // 11 words fit nowhere but the tail.
    mem_heap_free(b);
    void* c = mem_heap_alloc_words(6);
    // b's 5 free words are too few for 6, so the request comes from the tail instead.
    EXPECT_NE(c, b);
    heap_blocks();
}

TEST_F(BlockHeap, FreedNeighboursMergeInEveryOrder)
{
    // next_permutation from the sorted order visits all 6 orders of freeing the three blocks.
    std::array<int, 3> order = {0, 1, 2};
    do {
        mem_heap_reset();
        void* p[3];
        for (void*& q : p)
            q = mem_heap_alloc_words(16);
        void* guard = mem_heap_alloc_words(4);  // keeps the three apart from the tail
        for (int i : order) {
            mem_heap_free(p[i]);
            heap_blocks();
        }
        auto blocks = heap_blocks();
        ASSERT_EQ(blocks.size(), 3u) << order[0] << order[1] << order[2];
        // Three 16-word bodies plus the two inner 3-word headers merge into one 54-word block,
        // followed by the guard and the tail.
        EXPECT_EQ(blocks[0].size, 3 * 16 + 2 * 3);
        EXPECT_EQ(blocks[0].used, 0);
        mem_heap_free(guard);
        blocks = heap_blocks();
        // Freeing the guard joins everything back into the single 0xFFFD-word block.
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].size, 0xFFFD);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(BlockHeap, DoubleFreePrintsAndChangesNothing)
{
    void* a = mem_heap_alloc_words(8);
    void* b = mem_heap_alloc_words(8);
    mem_heap_alloc_words(8);
    mem_heap_free(b);
    mem_heap_free(a);  // a absorbs b: b's header is now stale bytes
    // A snapshot of the whole 262,144-byte region, compared after each refused free.
    std::vector<u8> before(gBlockHeap, gBlockHeap + 65536 * 4);

    // Freeing a again meets a header already marked free, and freeing b meets its stale header;
    // each must print the message and leave every byte as it was.
    for (void* again : {a, b}) {
        testing::internal::CaptureStdout();
        mem_heap_free(again);
        std::string out = testing::internal::GetCapturedStdout();
        char expect[64];
        // The message names the header's address, 12 bytes before the pointer that was handed out.
        std::snprintf(expect, sizeof expect, "\x9CITS NOT USED! %08x\n", addr_of(again) - 12);
        EXPECT_EQ(out, expect);
        EXPECT_EQ(std::memcmp(before.data(), gBlockHeap, before.size()), 0);
    }
    heap_blocks();
}

TEST_F(BlockHeap, StaleHeaderThatReadsUsedIsRefused)
{
    void* a = mem_heap_alloc_words(8);
    void* b = mem_heap_alloc_words(8);
    mem_heap_alloc_words(8);
    mem_heap_free(b);
    mem_heap_free(a);
    // The merged block is handed out again and its owner writes over b's old
    // header, leaving a "used" flag there.
    u8* big = static_cast<u8*>(mem_heap_alloc_words(19));
    // 8 + 3 + 8 = 19 words: the merged block lies before a used one, so it is handed out whole at
    // a's address.
    ASSERT_EQ(big, a);
    std::memset(big, 0, 19 * 4);
    // The fake header claims an 8-word used block where b's header was, but b is no longer in the
    // chain, so freeing it must still print the refusal and leave the chain intact.
    HeapBlock fake{0, 0, 8, 1};
    std::memcpy(static_cast<u8*>(b) - 12, &fake, sizeof fake);
    testing::internal::CaptureStdout();
    mem_heap_free(b);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ITS NOT USED!"), std::string::npos);
    heap_blocks();
}

TEST_F(BlockHeap, DestroyedOrMissingHeapHandsOutNothing)
{
    mem_heap_destroy();
    // Destroy clears the head, and a reset afterwards does not bring the heap back.
    EXPECT_EQ(gHeapHead, 0u);
    EXPECT_EQ(mem_heap_alloc_words(1), nullptr);
    mem_heap_reset();
    EXPECT_EQ(mem_heap_alloc_words(1), nullptr);

    // A null buffer leaves the head at 0, so nothing is handed out.
    mem_heap_init(nullptr, kBlockHeapInitWords);
    EXPECT_EQ(gHeapHead, 0u);
    EXPECT_EQ(mem_heap_alloc_words(1), nullptr);

    // With the heap's slot failing, create returns null and the heap stays empty after the slot
    // recovers.
    addr_slot_set_failing(ADDR_SLOT_HEAP, true);
    EXPECT_EQ(mem_heap_create(), nullptr);
    addr_slot_set_failing(ADDR_SLOT_HEAP, false);
    EXPECT_EQ(mem_heap_alloc_words(1), nullptr);
}

TEST_F(BlockHeap, ResetDropsEveryBlock)
{
    for (int i = 0; i < 50; ++i)
        ASSERT_NE(mem_heap_alloc_words(100), nullptr);
    // The 50 blocks, 103 words each with their headers, are dropped at once, leaving the single
    // 0xFFFD-word block.
    mem_heap_reset();
    auto blocks = heap_blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, 0xFFFD);
}

}  // namespace

TEST(LevelArenaAligned, PadsTheCursorAndFailsWhenThePadDoesNotFit)
{
    u8* base = static_cast<u8*>(mem_level_create());
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(mem_level_alloc(1), base);
    // After 1 byte the cursor is at offset 1; aligning to 4 pads 3 bytes, so the 8 bytes start at
    // offset 4 and end at 12.
    EXPECT_EQ(mem_level_alloc_aligned(8, 4), base + 4);
    EXPECT_EQ(mem_level_alloc_aligned(2, 4), base + 12) << "already aligned: no pad";
    mem_level_alloc(static_cast<u32>(gLevelArena.bytes_left) - 3);
    EXPECT_EQ(mem_level_alloc_aligned(1, 4), nullptr) << "the pad takes what is left";
    // The failed aligned request consumed nothing: the 3 bytes still go to a plain allocation.
    EXPECT_NE(mem_level_alloc(3), nullptr);
    mem_level_destroy();
}
