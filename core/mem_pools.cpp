/*
 * Runs two bump arenas and a block heap over buffers taken from address-space slots. The arena
 * helpers work in turn: create takes the slot's buffer, alloc moves the cursor on, reset rewinds
 * it and destroy hands the slot back. The heap is a chain of headers linked by 32-bit addresses,
 * which block_at turns back into pointers. Allocation takes the first free block large enough and
 * splits off the rest, and freeing merges a block with its free neighbours. mem_heap_init must lay
 * the heap, directly or through create or reset, before use.
 */
#include "core/mem_pools.h"

#include "core/addr_space.h"

#include <cstdio>

Arena gFrameArena;
Arena gLevelArena;

u8* gBlockHeap;
u32 gHeapHead;
u32 gHeapSize;

// --- arenas ---------------------------------------------------------------

static void* arena_create(Arena& a, AddrSlot slot, i32 size)
{
    // Releasing first means a second create drops the earlier buffer and everything handed out of
    // it.
    addr_slot_release(slot);
    a.base = static_cast<u8*>(addr_slot_take(slot));
    a.cursor = a.base;
    // A slot that gives no buffer leaves zero bytes, so every later alloc returns null.
    a.bytes_left = a.base ? size : 0;
    return a.base;
}

static void* arena_alloc(Arena& a, u32 n)
{
    if (n > static_cast<u32>(a.bytes_left))
        return nullptr;
    u8* p = a.cursor;
    a.cursor += n;
    a.bytes_left -= static_cast<i32>(n);
    return p;
}

// A pool without a buffer stays empty: rewinding it must not hand out
// offsets from null.
static void arena_reset(Arena& a, i32 size)
{
    a.cursor = a.base;
    a.bytes_left = a.base ? size : 0;
}

static void arena_destroy(Arena& a, AddrSlot slot)
{
    if (a.base)
        addr_slot_release(slot);
    a = {};
}

void* mem_frame_create() { return arena_create(gFrameArena, ADDR_SLOT_FRAME, kFrameArenaSize); }
void* mem_frame_alloc(u32 n) { return arena_alloc(gFrameArena, n); }
void mem_frame_reset() { arena_reset(gFrameArena, kFrameArenaSize); }
void mem_frame_destroy() { arena_destroy(gFrameArena, ADDR_SLOT_FRAME); }

void* mem_level_create() { return arena_create(gLevelArena, ADDR_SLOT_LEVEL, kLevelArenaSize); }
void* mem_level_alloc(u32 n) { return arena_alloc(gLevelArena, n); }
void* mem_level_alloc_aligned(u32 n, u32 align)
{
    // Bytes to the next multiple of align: a cursor ending in 0x1005 with align 8 gives -0x1005 &
    // 7 = 3, reaching 0x1008.
    u32 pad = static_cast<u32>(-reinterpret_cast<uintptr_t>(gLevelArena.cursor)) & (align - 1);
    // One 64-bit check covers pad and n together, so neither alloc below can fail on its own.
    if (static_cast<u64>(n) + pad > static_cast<u32>(gLevelArena.bytes_left))
        return nullptr;
    arena_alloc(gLevelArena, pad);
    return arena_alloc(gLevelArena, n);
}
void mem_level_reset() { arena_reset(gLevelArena, kLevelArenaSize); }
void mem_level_destroy() { arena_destroy(gLevelArena, ADDR_SLOT_LEVEL); }

// --- block heap -------------------------------------------------------------

static HeapBlock* block_at(u32 addr)
{
    return addr_ptr<HeapBlock>(addr);
}

static u32 words_to_bytes(u32 n)
{
    return n * 4;
}

void* mem_heap_create()
{
    // Any earlier buffer's slot is given back before the slot is taken again.
    mem_heap_destroy();
    gBlockHeap = static_cast<u8*>(addr_slot_take(ADDR_SLOT_HEAP));
    mem_heap_init(gBlockHeap, kBlockHeapInitWords);
    return gBlockHeap;
}

void mem_heap_init(void* buffer, u32 size_words)
{
    gHeapSize = size_words;
    gHeapHead = addr_of(buffer);
    HeapBlock* head = block_at(gHeapHead);
    if (!head) {
        gHeapHead = 0;
        return;
    }
    head->next = 0;
    head->prev = 0;
    // The header's 3 words come off the size, and only the low 16 bits are kept: 0x800000 - 3
    // leaves 0xFFFD payload words.
    head->size = static_cast<u16>(size_words - 3);
    head->used = 0;
}

void mem_heap_reset()
{
    mem_heap_init(gBlockHeap, kBlockHeapInitWords);
}

void* mem_heap_alloc(u32 bytes)
{
    // Rounded up to whole words in 64 bits, so 10 bytes asks for 3 words and sizes near 4 GB
    // cannot wrap.
    return mem_heap_alloc_words(static_cast<u32>((static_cast<u64>(bytes) + 3) / 4));
}

void* mem_heap_alloc_words(u32 n)
{
    u32 at = gHeapHead;
    HeapBlock* b = nullptr;
    // First fit: the walk follows next links in address order and stops at the first free block of
    // at least n words.
    for (; (b = block_at(at)) != nullptr; at = b->next) {
        if (!b->used && b->size >= n)
            break;
    }
    if (!b)
        return nullptr;

    // A split needs room for a new 3-word header after the n words. A free block of 100 words
    // asked for 10 keeps 10 and leaves a free block of 87 words at at + 52.
    if (b->size >= static_cast<u64>(n) + 3) {
        u32 split_at = at + words_to_bytes(n + 3);
        HeapBlock* s = block_at(split_at);
        if (!s)
            return nullptr;
        s->prev = at;
        s->next = b->next;
        if (HeapBlock* after = block_at(s->next))
            after->prev = split_at;
        s->size = static_cast<u16>(b->size - n - 3);
        s->used = 0;
        b->size = static_cast<u16>(n);
        b->next = split_at;
        HeapBlock* after = block_at(s->next);
        // A free block right after the remainder is folded into it, so the two become one block.
        if (after && !after->used) {
            s->size = static_cast<u16>(s->size + after->size + 3);
            s->next = after->next;
            if (HeapBlock* beyond = block_at(s->next))
                beyond->prev = split_at;
        }
    } else if (b->next == 0) {
        // The last block must be able to split: it keeps the heap's tail.
        return nullptr;
    }
    // A block too small to split is handed out whole, so a 12-word block asked for 10 gives all
    // 12.
    b->used = 1;
    return reinterpret_cast<u8*>(b) + sizeof(HeapBlock);
}

u32 mem_heap_largest_words()
{
    u32 largest = 0;
    HeapBlock* b = nullptr;
    // A fresh heap's single 65533-word block is the last, so it reports 65530.
    for (u32 at = gHeapHead; (b = block_at(at)) != nullptr; at = b->next) {
        if (b->used)
            continue;
        // The last block keeps the heap's tail: it gives only what leaves
        // room for a header after it.
        u32 gives = b->next ? b->size : (b->size >= 3 ? b->size - 3u : 0u);
        if (gives > largest)
            largest = gives;
    }
    return largest;
}

// A header is live when its neighbours point back at it. A header that an
// earlier free merged into its neighbour fails this, however its bytes read.
static bool block_is_linked(u32 at, const HeapBlock* b)
{
    const HeapBlock* prev = block_at(b->prev);
    const HeapBlock* next = block_at(b->next);
    bool prev_ok = b->prev == 0 ? at == gHeapHead : prev && prev->next == at;
    bool next_ok = b->next == 0 || (next && next->prev == at);
    return prev_ok && next_ok;
}

void mem_heap_free(void* payload)
{
    u32 at = addr_of(payload);
    at = at >= sizeof(HeapBlock) ? at - static_cast<u32>(sizeof(HeapBlock)) : 0;
    HeapBlock* b = gHeapHead ? block_at(at) : nullptr;
    if (!b || !b->used || !block_is_linked(at, b)) {
        // Freeing twice would relink a stale header and corrupt the heap, so
        // the block is left as it is.
        std::printf("\x9CITS NOT USED! %08x\n", at);
        return;
    }
    b->used = 0;
    HeapBlock* next = block_at(b->next);
    // The successor is merged first, so a free predecessor then takes in the already grown block
    // in one step.
    if (next && !next->used) {
        b->size = static_cast<u16>(b->size + next->size + 3);
        b->next = next->next;
        if (HeapBlock* after = block_at(b->next))
            after->prev = at;
    }
    HeapBlock* prev = block_at(b->prev);
    if (prev && !prev->used) {
        prev->size = static_cast<u16>(prev->size + b->size + 3);
        prev->next = b->next;
        if (HeapBlock* after = block_at(b->next))
            after->prev = b->prev;
    }
}

void mem_heap_destroy()
{
    if (gBlockHeap)
        addr_slot_release(ADDR_SLOT_HEAP);
    // With the head at 0, mem_heap_free refuses every address until a heap is laid again.
    gBlockHeap = nullptr;
    gHeapHead = 0;
}
