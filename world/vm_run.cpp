// The script machine's loop, its pc and the checked access to script
// addresses.
#include "core/addr_space.h"
#include "core/debug.h"
#include "core/mem_pools.h"
#include "world/collide_record.h"
#include "world/level.h"
#include "world/map.h"
#include "world/strat.h"
#include "world/vm.h"
#include "world/vm_ops.h"

#include <cstddef>
#include <cstring>

// The script slot: the 256 globals, then the proxies of registered words.
static constexpr u32 kGlobalsBytes = 256 * 4;
static constexpr u32 kProxyWords = 128;

u32* gScriptGlobals;
u32 gVmRunBudget = kVmRunBudget;
static u32* sProxyWords[kProxyWords];
static u32 sProxyCount;

static u32 slot_base()
{
    return gAddrSlots[ADDR_SLOT_GLOBALS].offset;
}

void vm_clear_globals()
{
    gScriptGlobals = static_cast<u32*>(addr_slot_take(ADDR_SLOT_GLOBALS));
    if (gScriptGlobals)
        std::memset(gScriptGlobals, 0, kGlobalsBytes);
}

u32 vm_word_address(u32* word)
{
    for (u32 i = 0; i < sProxyCount; ++i) {
        if (sProxyWords[i] == word)
            return slot_base() + kGlobalsBytes + 4 * i;
    }
    if (sProxyCount == kProxyWords || !addr_space_init())
        return 0;
    sProxyWords[sProxyCount] = word;
    return slot_base() + kGlobalsBytes + 4 * sProxyCount++;
}

static u32** proxy_of(u32 addr)
{
    u32 first = slot_base() + kGlobalsBytes;
    if (addr < first || addr >= first + 4 * sProxyCount || (addr - first) % 4 != 0)
        return nullptr;
    return &sProxyWords[(addr - first) / 4];
}

// Scripts read the level arena (code, map records), the block heap
// (locals, collision records), the default animations, the script slot and
// the strat pool; never the null guard or the frame arena.
static void* script_bytes(u32 addr, u32 bytes)
{
    static constexpr AddrSlot kReachable[] = {ADDR_SLOT_LEVEL, ADDR_SLOT_HEAP, ADDR_SLOT_DEFANIM, ADDR_SLOT_GLOBALS,
                                              ADDR_SLOT_STRATS};
    for (AddrSlot slot : kReachable) {
        const AddrSlotInfo& info = gAddrSlots[slot];
        if (addr >= info.offset && static_cast<u64>(addr) + bytes <= static_cast<u64>(info.offset) + info.size)
            return addr_bytes(addr, bytes);
    }
    return nullptr;
}

// Two variables are 16-bit fields: a strat's centre radius and a collision
// record's wall radius. Stores through their addresses keep to 16 bits so
// that the neighbouring field survives.
static i16* narrow_field(u32 addr)
{
    if (Strat* s = strat_at(addr - offsetof(Strat, centreRadius)))
        return &s->centreRadius;
    // Collision records are the block heap's only 16-word blocks: a strat
    // block has at least its 20 stack words.
    u32 record = addr - offsetof(CollisionRecord, wallRadius);
    const AddrSlotInfo& heap = gAddrSlots[ADDR_SLOT_HEAP];
    if (record < heap.offset + sizeof(HeapBlock) || record % 4 != 0)
        return nullptr;
    HeapBlock* h = addr_ptr<HeapBlock>(record - sizeof(HeapBlock));
    if (!h || !h->used || h->size != sizeof(CollisionRecord) / 4)
        return nullptr;
    CollisionRecord* c = addr_ptr<CollisionRecord>(record);
    return c ? &c->wallRadius : nullptr;
}

static bool inside(u32 addr, u32 start, u64 bytes)
{
    return addr >= start && addr + 4ull <= start + bytes;
}

// Inside the payload of a block the heap handed out; never a header, whose
// links the heap follows.
static bool heap_payload(u32 addr)
{
    u32 at = gHeapHead;
    for (u32 n = 0; n < 0x10000 && at; ++n) {
        const HeapBlock* b = addr_ptr<HeapBlock>(at);
        if (!b)
            return false;
        if (b->used && inside(addr, at + sizeof(HeapBlock), 4ull * b->size))
            return true;
        at = b->next;
    }
    return false;
}

// The words of a strat that scripts are given addresses of: pose and
// previous pose, opacity, bounding radius, id word and current waypoint.
// Links, the pc and the stack pointer stay the engine's.
static bool strat_field(u32 addr)
{
    static constexpr struct {
        u32 offset, bytes;
    } kFields[] = {
        {offsetof(Strat, pose), sizeof(Pose)},
        {offsetof(Strat, prevPose), sizeof(Pose)},
        {offsetof(Strat, opacity), 4},
        {offsetof(Strat, boundingRadius), 8},
        {offsetof(Strat, wpCurrent), 4},
    };
    const AddrSlotInfo& pool = gAddrSlots[ADDR_SLOT_STRATS];
    if (addr < pool.offset)
        return false;
    u32 offset = (addr - pool.offset) % sizeof(Strat);
    if (!strat_at(addr - offset))
        return false;
    for (const auto& f : kFields) {
        if (inside(offset, f.offset, f.bytes))
            return true;
    }
    return false;
}

// In the level arena: the code, the map's waypoints (not their links) and
// the placements' argument words.
static bool level_word(u32 addr)
{
    if (vm_code_range(addr, 4))
        return true;
    if (!gMap)
        return false;
    if (inside(addr, gMap->waypoints, static_cast<u64>(gMap->waypoint_count) * sizeof(Waypoint)))
        return (addr - gMap->waypoints) % sizeof(Waypoint) >= offsetof(Waypoint, angle);
    const MapStrat* placements =
        gMap->placement_count <= 0x10000 ? addr_array<const MapStrat>(gMap->placements, gMap->placement_count) : nullptr;
    for (u32 i = 0; placements && i < gMap->placement_count; ++i) {
        if (placements[i].args && inside(addr, placements[i].args, 4ull * placements[i].arg_count))
            return true;
    }
    return false;
}

// Stores go only where scripts are given addresses, so that no script can
// rewrite the links that the engine walks.
static bool script_may_store(u32 addr)
{
    auto in_slot = [addr](AddrSlot slot) {
        return inside(addr, gAddrSlots[slot].offset, gAddrSlots[slot].size);
    };
    if (in_slot(ADDR_SLOT_GLOBALS))
        return gScriptGlobals && inside(addr, addr_of(gScriptGlobals), kGlobalsBytes);
    if (in_slot(ADDR_SLOT_STRATS))
        return strat_field(addr);
    if (in_slot(ADDR_SLOT_HEAP))
        return heap_payload(addr);
    if (in_slot(ADDR_SLOT_LEVEL))
        return level_word(addr);
    return false;
}

u32 vm_load(u32 addr)
{
    if (u32** proxy = proxy_of(addr))
        return **proxy;
    if (i16* f = narrow_field(addr))
        return static_cast<u32>(static_cast<i32>(*f));
    void* p = script_bytes(addr, 4);
    if (!p) {
        debug_print("vm: load from %08x refused", addr);
        return 0;
    }
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

void vm_store(u32 addr, u32 value)
{
    if (u32** proxy = proxy_of(addr)) {
        **proxy = value;
        return;
    }
    if (i16* f = narrow_field(addr)) {
        *f = static_cast<i16>(value);
        return;
    }
    void* p = script_may_store(addr) ? script_bytes(addr, 4) : nullptr;
    if (!p) {
        debug_print("vm: store to %08x refused", addr);
        return;
    }
    std::memcpy(p, &value, 4);
}

bool vm_code_range(u32 addr, u32 bytes)
{
    return gStratCode != 0 && addr >= gStratCode &&
           static_cast<u64>(addr) + bytes <= static_cast<u64>(gStratCode) + gStratCodeSize;
}

void vm_halt(Strat* s, const char* why)
{
    debug_print("vm: %s halted at %08x: %s", strat_name(s), s->pc, why);
    s->runFlags |= RUN_HALT | RUN_YIELD;
}

u32 vm_fetch(Strat* s)
{
    void* p = vm_code_range(s->pc, 4) ? addr_bytes(s->pc, 4) : nullptr;
    if (!p) {
        vm_halt(s, "pc outside the code");
        return 0;
    }
    u32 w;
    std::memcpy(&w, p, 4);
    s->pc += 4;
    return w;
}

void vm_jump(Strat* s, i32 words)
{
    s->pc = static_cast<u32>(static_cast<i64>(s->pc) + static_cast<i64>(words) * 4);
}

void vm_retry(Strat* s)
{
    s->pc -= 4;
    s->runFlags |= RUN_YIELD;
}

static constexpr u32 kStop = RUN_YIELD | RUN_HALT;

void vm_execute(Strat* s, u32 word)
{
    u32 op = word & 0xFFFF;
    if (op < kVmImmOpcodes)
        gOpTableImm[op](s, static_cast<i16>(word >> 16));
    else if (op < kVmOpcodeCount)
        gOpTable[op - kVmImmOpcodes](s);
    else
        vm_halt(s, "no such opcode");
}

// Instructions `ran` up to `budget`, one at a time, each checked against
// the budget.
static u32 run_steps(Strat* s, u32 ran, u32 budget)
{
    for (u32 n = ran; n < budget; ++n) {
        vm_execute(s, vm_fetch(s));
        if (s->runFlags & kStop)
            return n + 1;
    }
    debug_print("vm: %s ran %u instructions without yielding", strat_name(s), budget);
    s->runFlags |= RUN_YIELD;
    return budget;
}

static u32 run_budget(u32 limit)
{
    return gVmRunBudget < limit ? gVmRunBudget : limit;
}

u32 vm_run(Strat* s, u32 limit)
{
    if (s->runFlags & kStop)
        return 0;
    u32 budget = run_budget(limit);
    bool stopped = false;
    u32 ran = vm_run_threaded(s, budget, &stopped);
    return stopped ? ran : run_steps(s, ran, budget);
}

u32 vm_run_stepwise(Strat* s, u32 limit)
{
    if (s->runFlags & kStop)
        return 0;
    return run_steps(s, 0, run_budget(limit));
}

void vm_nop(Strat*) {}
void vm_nop_imm(Strat*, i16) {}
