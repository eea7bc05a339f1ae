#include "core/addr_space.h"

#include "platform/plat_memory.h"

// The first 64 KB are never mapped to anything, so small addresses (null plus
// a field offset) are caught as well as 0 itself.
static constexpr u32 kNullGuard = 0x10000;
static constexpr u32 kSlotAlign = 0x10000;

// Sizes of the slots; the owners' own limits live with the owners.
static constexpr u32 kSlotSizes[ADDR_SLOT_COUNT] = {
    512000,     // frame arena
    0x1000000,  // level arena, 16 MB
    0x200000,   // block heap, 2 MB
    0x200000,   // default animations, 2 MB
    0x10000,    // script globals, 64 KB
    0x400000,   // strat pool, 4 MB
    0x10000,    // trails, 64 KB
};
static const char* const kSlotNames[ADDR_SLOT_COUNT] = {
    "frame arena", "level arena", "block heap", "default animations", "script globals", "strat pool", "trails",
};

AddrSlotInfo gAddrSlots[ADDR_SLOT_COUNT];

static u8* sBase;
static u32 sSize;
static bool sFailing[ADDR_SLOT_COUNT];

static u32 align_up(u32 v, u32 a)
{
    return (v + a - 1) / a * a;
}

bool addr_space_init()
{
    if (sBase)
        return true;
    u32 offset = kNullGuard;
    for (u32 i = 0; i < ADDR_SLOT_COUNT; ++i) {
        gAddrSlots[i] = {kSlotNames[i], offset, kSlotSizes[i]};
        offset = align_up(offset + kSlotSizes[i], kSlotAlign);
    }
    sBase = static_cast<u8*>(plat_region_reserve(offset));
    if (!sBase)
        return false;
    plat_region_guard(sBase, kNullGuard);
    sSize = offset;
    return true;
}

void addr_space_shutdown()
{
    plat_region_release(sBase, sSize);
    sBase = nullptr;
    sSize = 0;
}

u32 addr_space_size()
{
    return sSize;
}

void* addr_slot_take(AddrSlot slot)
{
    if (slot >= ADDR_SLOT_COUNT || sFailing[slot] || !addr_space_init())
        return nullptr;
    return sBase + gAddrSlots[slot].offset;
}

void addr_slot_release(AddrSlot slot)
{
    if (slot < ADDR_SLOT_COUNT && sBase)
        plat_region_discard(sBase + gAddrSlots[slot].offset, gAddrSlots[slot].size);
}

void addr_slot_set_failing(AddrSlot slot, bool failing)
{
    if (slot < ADDR_SLOT_COUNT)
        sFailing[slot] = failing;
}

u32 addr_of(const void* p)
{
    const u8* b = static_cast<const u8*>(p);
    if (!sBase || b < sBase + kNullGuard || b >= sBase + sSize)
        return 0;
    return static_cast<u32>(b - sBase);
}

void* addr_bytes(u64 addr, u64 size)
{
    if (!sBase || addr < kNullGuard || addr > sSize || size > sSize - addr)
        return nullptr;
    return sBase + addr;
}
