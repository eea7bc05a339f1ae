#pragma once
// The three pools: the per-frame scratch arena, the level arena and the
// block heap. All three live in the address space (core/addr_space.h), so
// anything taken from them has a 32-bit address.
#include "platform/plat_types.h"

// A bump pool: no per-allocation header, no frees, rewound as a whole.
struct Arena {
    u8* base;  // null when the pool has no buffer
    u8* cursor;
    i32 bytes_left;
};

constexpr i32 kFrameArenaSize = 512000;
constexpr i32 kLevelArenaSize = 0x1000000;

extern Arena gFrameArena;
extern Arena gLevelArena;

void* mem_frame_create();
void* mem_frame_alloc(u32 n);
void mem_frame_reset();
void mem_frame_destroy();

void* mem_level_create();
void* mem_level_alloc(u32 n);
// For records read field by field into the level arena: the cursor moves to
// a multiple of `align` (a power of two) first. Null when it cannot give n.
void* mem_level_alloc_aligned(u32 n, u32 align);
void mem_level_reset();
void mem_level_destroy();

// Header in front of every block-heap block: three 32-bit words, so a
// payload starts 12 bytes after its header. Links are addresses.
struct HeapBlock {
    u32 next;  // following header in address order, 0 for the last
    u32 prev;  // preceding header, 0 for the first
    u16 size;  // payload size in 32-bit words
    u16 used;  // 1 while handed out
};
static_assert(sizeof(HeapBlock) == 12);

constexpr u32 kBlockHeapBytes = 0x200000;
// The size value every heap is laid with. Only its low 16 bits survive in
// the head's size field, so the heap manages the first 65,536 words.
constexpr u32 kBlockHeapInitWords = 0x800000;

extern u8* gBlockHeap;  // the heap's buffer, null when none
extern u32 gHeapHead;   // address of the first header, 0 when no heap is laid
extern u32 gHeapSize;   // the size value given to mem_heap_init

void* mem_heap_create();
void mem_heap_init(void* buffer, u32 size_words);
void mem_heap_reset();
void* mem_heap_alloc(u32 bytes);
void* mem_heap_alloc_words(u32 n);
// The most words mem_heap_alloc_words can give now; 0 when no heap is laid.
u32 mem_heap_largest_words();
void mem_heap_free(void* payload);
void mem_heap_destroy();
