#pragma once
// The 32-bit address space. Level data and scripts hold 32-bit addresses:
// records fixed up inside loaded data, script values that name variables and
// records, the block heap's links. All of them are offsets into one region
// reserved once; offset 0 is null. The region is cut into fixed slots, one per
// owner (the pools, the default animations, the script globals, the strat
// pool); docs/architecture.md shows the layout.
#include "platform/plat_types.h"

#include <type_traits>

enum AddrSlot : u32 {
    ADDR_SLOT_FRAME,    // per-frame scratch arena
    ADDR_SLOT_LEVEL,    // level arena
    ADDR_SLOT_HEAP,     // block heap buffer
    ADDR_SLOT_DEFANIM,  // the default-animation block
    ADDR_SLOT_GLOBALS,  // script globals and other script-addressed words
    ADDR_SLOT_STRATS,   // the strat pool
    ADDR_SLOT_EFFECTS,  // the trails that scripts hold by address
    ADDR_SLOT_COUNT
};

struct AddrSlotInfo {
    const char* name;
    u32 offset;  // address of the slot's first byte
    u32 size;    // bytes
};

// The region's layout, filled in by addr_space_init.
extern AddrSlotInfo gAddrSlots[ADDR_SLOT_COUNT];

// Reserves the region; idempotent. False when the reservation failed.
bool addr_space_init();
// Releases the region; every address becomes invalid.
void addr_space_shutdown();
// Total bytes the region spans, null guard included.
u32 addr_space_size();

// Takes a slot's memory for its owner: the slot's base, zeroed, or null when
// the region is missing or the slot was made to fail.
void* addr_slot_take(AddrSlot slot);
// Gives the memory back; it reads as zero when taken again.
void addr_slot_release(AddrSlot slot);
// Test hook: the slot's next takes fail while set (an allocation failure).
void addr_slot_set_failing(AddrSlot slot, bool failing);

// The address of a byte inside the region; 0 for null or anything outside.
u32 addr_of(const void* p);
// A pointer to `size` bytes at `addr`; null for 0, for a range that leaves
// the region, or for a region that does not exist. Both are taken in 64
// bits: a sum or product a caller makes in 64 bits is refused once it passes
// 4 GB instead of being cut to 32 bits and wrapping onto other data.
void* addr_bytes(u64 addr, u64 size);

// A typed pointer to a record at `addr`: null when the record would leave
// the region or `addr` is not aligned for it. Records reached this way hold
// no pointers, only 32-bit addresses.
template <class T>
T* addr_ptr(u32 addr)
{
    static_assert(std::is_trivially_copyable_v<T>, "region records are plain data");
    if (addr % alignof(T) != 0)
        return nullptr;
    return static_cast<T*>(addr_bytes(addr, sizeof(T)));
}

// Arrays of records at a base address with a count, as the loaded data and
// the strats keep them. A base of 0 is no array, and a misaligned base makes
// every record misaligned, so both give null.

// Record i of the array; null when i >= count or the record leaves the region.
template <class T>
T* addr_elem(u32 base, u64 count, u64 i)
{
    static_assert(std::is_trivially_copyable_v<T>, "region records are plain data");
    // i below 2^32 keeps i * sizeof(T) inside 64 bits.
    if (base == 0 || base % alignof(T) != 0 || i >= count || i > 0xFFFFFFFFu)
        return nullptr;
    return static_cast<T*>(addr_bytes(base + i * sizeof(T), sizeof(T)));
}

// The whole array; null when its `count` records do not all lie in the region.
template <class T>
T* addr_array(u32 base, u64 count)
{
    static_assert(std::is_trivially_copyable_v<T>, "region records are plain data");
    if (base == 0 || base % alignof(T) != 0 || count > 0xFFFFFFFFu)
        return nullptr;
    return static_cast<T*>(addr_bytes(base, count * sizeof(T)));
}

// The record at `addr` when `addr` is the start of one of the array's
// records; null for any other address, such as one inside a record.
template <class T>
T* addr_elem_at(u32 base, u64 count, u32 addr)
{
    if (addr < base || (addr - base) % sizeof(T) != 0)
        return nullptr;
    return addr_elem<T>(base, count, (addr - base) / sizeof(T));
}
