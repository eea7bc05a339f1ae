// The strat pool, its free and active lists, spawning, the value stack, the
// rotation matrix and the distance to the player.
#include "core/addr_space.h"
#include "core/debug.h"
#include "core/fix_math.h"
#include "core/mem_pools.h"
#include "render/render_services.h"
#include "world/collide_record.h"
#include "world/level.h"
#include "world/map.h"
#include "world/strat.h"

#include <cstring>

Strat* gStratPool;
u32 gStratPoolSize;
u32 gStratFreeList;
u32 gStratList;
i32 gStratCount;
u32 gStratUpdateNext;
u32 gStratUpdateResume;
u8 gStratTint[3];
u32 gStratTintOn;
Strat* playerstrat;
Strat* gSavedPlayerStrat;
Strat* gCameraStrat;
Strat* gCameraTargetStrat;
Strat* gStratRegister1;
Strat* gStratRegister2;
Strat* gStratRegister3;
u32 gCameraSaveStack[16];
i32 gCameraSaveDepth;

// The pool's first address, and the text every strat is named at spawn.
static u32 sPoolAddr;
static u32 sBlankName;

static constexpr u32 kStackBytes = kStratStackWords * 4;

Strat* strat_at(u32 addr)
{
    return gStratPool ? addr_elem_at<Strat>(sPoolAddr, gStratPoolSize, addr) : nullptr;
}

u32 strat_addr(const Strat* s)
{
    return s ? addr_of(s) : 0;
}

u32 strat_index(const Strat* s)
{
    return static_cast<u32>(s - gStratPool);
}

// A name is shown only when it is a terminated text of at most 255
// characters inside the address space.
const char* strat_name(const Strat* s)
{
    for (u32 n = 0; s && n < 256; ++n) {
        const char* c = static_cast<const char*>(addr_bytes(s->name + n, 1));
        if (!c)
            break;
        if (*c == '\0')
            return static_cast<const char*>(addr_bytes(s->name, 1));
    }
    return "Blank";
}

static u32 block_words(const Strat* s)
{
    const HeapBlock* h = s->block >= sizeof(HeapBlock) ? addr_ptr<HeapBlock>(s->block - sizeof(HeapBlock)) : nullptr;
    return h ? h->size : 0;
}

u32* strat_local(Strat* s, i32 i)
{
    return i >= 0 ? addr_elem<u32>(s->block, block_words(s), static_cast<u32>(i)) : nullptr;
}

CollisionRecord* strat_collision(const Strat* s)
{
    return s->collision ? addr_ptr<CollisionRecord>(s->collision) : nullptr;
}

// The stack lies right before the trigger slots; the pointer is bounded by
// its position there, since opcode 176 moves it without the depth. A strat
// without a block is the stand-in creator of a placement, whose stack is
// the placement's argument list.
u32 strat_stack_base(const Strat* s)
{
    return s->block ? s->triggers - kStackBytes : 0;
}

void strat_push(Strat* s, u32 word)
{
    u32 base = strat_stack_base(s);
    u32* p = s->stackPtr >= base && s->stackPtr < s->triggers ? addr_ptr<u32>(s->stackPtr) : nullptr;
    if (!p) {
        debug_print("vm: %s: stack overflow, value dropped", strat_name(s));
        return;
    }
    *p = word;
    s->stackPtr += 4;
    s->stackDepth += 1;
}

u32 strat_pop(Strat* s)
{
    u32 base = strat_stack_base(s);
    u32 top = s->block ? s->triggers : s->stackPtr;
    u32* p = s->stackPtr > base && s->stackPtr <= top ? addr_ptr<u32>(s->stackPtr - 4) : nullptr;
    if (!p) {
        debug_print("vm: %s: stack underflow, read 0", strat_name(s));
        return 0;
    }
    s->stackDepth -= 1;
    s->stackPtr -= 4;
    return *p;
}

void strat_drop(Strat* s)
{
    if (s->stackPtr > strat_stack_base(s) + 3)
        s->stackPtr -= 4;
}

// List links. The head moves on when the first record leaves.
void strat_unlink(Strat* s)
{
    Strat* prev = strat_at(s->prev);
    Strat* next = strat_at(s->next);
    if (prev)
        prev->next = s->next;
    else if (gStratList == strat_addr(s))
        gStratList = s->next;
    if (next)
        next->prev = s->prev;
    s->next = 0;
    s->prev = 0;
}

void strat_link_after(Strat* s, Strat* after)
{
    s->prev = strat_addr(after);
    s->next = after->next;
    if (Strat* next = strat_at(after->next))
        next->prev = strat_addr(s);
    after->next = strat_addr(s);
}

void strat_link_before(Strat* s, Strat* before)
{
    Strat* prev = strat_at(before->prev);
    if (prev) {
        strat_link_after(s, prev);
        return;
    }
    s->prev = 0;
    s->next = strat_addr(before);
    before->prev = strat_addr(s);
    gStratList = strat_addr(s);
}

void strat_link_head(Strat* s)
{
    s->prev = 0;
    s->next = gStratList;
    if (Strat* head = strat_at(gStratList))
        head->prev = strat_addr(s);
    gStratList = strat_addr(s);
}

void strat_clear(Strat* s)
{
    *s = Strat{};
    s->scale[0] = s->scale[1] = s->scale[2] = 4096;
    s->centreRadius = 1024;
    s->animSpeed = 4096;
    s->stateFlags = STATE_SPAWNED;
    s->boundingRadius = 4096;
    s->byteFF[0] = s->byteFF[1] = 0xFF;
}

void strat_pool_reset()
{
    gCameraSaveDepth = 0;
    gStratTintOn = 0;
    playerstrat = gSavedPlayerStrat = gCameraStrat = nullptr;
    gCameraTargetStrat = gStratRegister1 = gStratRegister2 = gStratRegister3 = nullptr;
    gStratList = gStratFreeList = 0;
    gStratUpdateNext = gStratUpdateResume = 0;
    gStratCount = 0;
    gStratPool = nullptr;
    gStratPoolSize = 0;
}

// The pool is sized from the map's limit plus the spare records; the map's
// own limit stays as loaded, so replaying a level does not grow the pool.
void strat_pool_init(MapRecord* map)
{
    strat_pool_reset();
    mem_heap_reset();

    u8* slot = static_cast<u8*>(addr_slot_take(ADDR_SLOT_STRATS));
    u64 records = map ? static_cast<u64>(map->strat_limit) + kStratPoolSpare : 0;
    static constexpr char kBlank[] = "Blank";
    u64 bytes = records * sizeof(Strat) + sizeof kBlank;
    if (!slot || !map || bytes > gAddrSlots[ADDR_SLOT_STRATS].size) {
        debug_print("strat: no pool for a limit of %u", map ? map->strat_limit : 0);
        return;
    }
    gStratPool = reinterpret_cast<Strat*>(slot);
    gStratPoolSize = static_cast<u32>(records);
    sPoolAddr = addr_of(slot);
    char* blank = reinterpret_cast<char*>(slot + records * sizeof(Strat));
    std::memcpy(blank, kBlank, sizeof kBlank);
    sBlankName = addr_of(blank);
    for (u32 i = 0; i < gStratPoolSize; ++i) {
        Strat* s = &gStratPool[i];
        strat_clear(s);
        s->next = gStratFreeList;
        gStratFreeList = strat_addr(s);
    }
    strat_spawn_placed(map);
}

// Words on a strat's stack: what a spawn can take as arguments.
static u32 stack_words(const Strat* s)
{
    if (!s)
        return 0;
    u32 base = strat_stack_base(s);
    return s->stackPtr > base ? (s->stackPtr - base) / 4 : 0;
}

// Pops `count` arguments, the last first, into `locals` words at `out`
// (null to discard them). Arguments the creator does not hold read 0.
static void take_args(Strat* creator, u32 count, u32* out, u32 locals)
{
    u32 held = stack_words(creator);
    if (count > held)
        debug_print("strat: %s holds %u of %u arguments", strat_name(creator), held, count);
    u32 popped = count < held ? count : held;
    for (u32 k = 0; k < popped; ++k) {
        u32 v = strat_pop(creator);
        u32 i = count - 1 - k;
        if (out && i < locals)
            out[i] = v;
    }
}

void strat_drop_args(Strat* creator, u32 count)
{
    take_args(creator, count, nullptr, 0);
}

static bool init_collision(Strat* s, u32 creationFlags)
{
    if (!(creationFlags & (CREATE_FULL_COLLISION | CREATE_FLOOR_COLLISION)))
        return true;
    // Always the full record: scripts can switch wall tests on later, and
    // the wall part is read by variables.
    auto* c = static_cast<CollisionRecord*>(mem_heap_alloc(sizeof(CollisionRecord)));
    if (!c)
        return false;
    *c = CollisionRecord{};
    c->floorPiece = 0xFFFE;
    c->ceilingRef = 0xFFFF;
    c->spawnWord = 512;
    c->height = 4096;
    c->wallRadius = 1024;
    s->collision = addr_of(c);
    return true;
}

static u32 table_words(u32 locals, u32 triggers, u32 extra)
{
    u64 words = static_cast<u64>(locals) + kStratStackWords + 4ull * triggers + extra;
    return words <= 0xFFFF ? static_cast<u32>(words) : 0;
}

Strat* strat_spawn(const SpawnRequest& r, const Pose& pose, u32 script, u32 locals, u32 parentFlag)
{
    Strat* s = strat_at(gStratFreeList);
    u32 words = table_words(locals, r.triggerCount, r.extraLength);
    if (!s || gStratCount >= static_cast<i32>(gStratPoolSize)) {
        strat_drop_args(r.creator, r.argCount);
        return nullptr;
    }
    u32 nextFree = s->next;
    // A block beyond the heap's 16-bit size field cannot exist.
    u32* block = words ? static_cast<u32*>(mem_heap_alloc_words(words)) : nullptr;
    strat_clear(s);
    if (!block || !init_collision(s, r.creationFlags)) {
        debug_print("strat: no room in the block heap for a strat");
        if (block)
            mem_heap_free(block);
        strat_clear(s);
        s->next = nextFree;
        strat_drop_args(r.creator, r.argCount);
        return nullptr;
    }
    gStratFreeList = nextFree;
    std::memset(block, 0, words * 4);
    gStratCount += 1;
    s->pc = script;
    s->name = sBlankName;
    s->placement = r.placement;
    s->shadowSize = 4096;
    s->parent = parentFlag ? strat_addr(r.creator) : 0;
    s->triggerCount = r.triggerCount;
    s->block = addr_of(block);
    s->sphereTable = r.extraLength ? s->block + 4 * (locals + kStratStackWords + 4 * r.triggerCount) : 0;
    s->stackPtr = s->block + 4 * locals;
    s->triggers = s->block + 4 * (locals + kStratStackWords);

    // The first argument pushed ends up in local 0; arguments beyond the
    // locals are discarded.
    take_args(r.creator, r.argCount, block, locals);
    s->creationFlags = r.creationFlags;
    s->emitters[0] = s->emitters[1] = s->emitters[2] = s->emitters[3] = 255;
    if (r.creator) {
        s->wpHead = s->wpSaved = r.creator->wpHead;
        s->wpCurrent = r.creator->wpCurrent;
        s->wpTail = r.creator->wpTail;
    }
    s->pose = s->savedPose = s->prevPose = pose;
    s->opacity = 4096;
    if (gStratTintOn) {
        std::memcpy(s->tint, gStratTint, 3);
        s->tintOverride = 1;
    }
    s->hitDepth = -1;
    strat_build_matrix(s);
    if (r.linkAfterCreator && r.creator && strat_at(strat_addr(r.creator))) {
        strat_link_after(s, r.creator);
        gStratUpdateNext = strat_addr(s);
    } else {
        strat_link_head(s);
    }
    s->shadowHeight = -4096;
    return s;
}

// Placed strats take their arguments from the placement's argument list,
// through a stand-in creator whose stack ends at the list's end.
void strat_spawn_placed(MapRecord* map)
{
    gStratCount = 0;
    const MapStrat* placements = addr_array<const MapStrat>(map->placements, map->placement_count);
    for (u32 i = 0; placements && i < map->placement_count; ++i) {
        const MapStrat& m = placements[i];
        // The loader leaves the script 0 when the placement's offset was bad.
        if ((m.flags & MAPSTRAT_NOT_AT_START) || m.script == 0)
            continue;
        Strat creator{};
        u64 argBytes = 4ull * m.arg_count;
        if (m.args && addr_bytes(m.args, argBytes))
            creator.stackPtr = m.args + static_cast<u32>(argBytes);
        creator.wpHead = creator.wpCurrent = m.first_waypoint;
        creator.wpTail = m.last_waypoint;
        SpawnRequest r{&creator, m.arg_count, m.triggers, m.creation_flags, m.extra_length, 0, addr_of(&m)};
        Pose p{};
        for (int k = 0; k < 3; ++k) {
            p.angle[k] = static_cast<i32>((m.angle[k] & 0xFFF) << 12);
            p.pos[k] = static_cast<i32>(m.position[k]);
        }
        p.posW = static_cast<i32>(m.unset2);
        strat_spawn(r, p, m.script, m.locals, 0);
    }
    gRender.world_save_region();
}

bool strat_anim_ok(u32 addr)
{
    if (map_is_anim_set(addr))
        return true;
    for (u32 i = 0; addr && i < gDefaultAnimCount; ++i) {
        const u32* entry = addr_elem<const u32>(gDefaultAnims, gDefaultAnimCount, i);
        if (entry && *entry == addr)
            return true;
    }
    return false;
}

void strat_build_matrix(Strat* s)
{
    i64 sx = fix_sin(s->pose.angle[0] >> 12), cx = fix_cos(s->pose.angle[0] >> 12);
    i64 sy = fix_sin(s->pose.angle[1] >> 12), cy = fix_cos(s->pose.angle[1] >> 12);
    i64 sz = fix_sin(s->pose.angle[2] >> 12), cz = fix_cos(s->pose.angle[2] >> 12);
    i64 sxsy = (sx * sy) >> 12, sxcy = (sx * cy) >> 12;
    i64 m[9] = {
        ((sxsy * sz) >> 12) + ((cy * cz) >> 12), (cx * sz) >> 12, ((sxcy * sz) >> 12) - ((sy * cz) >> 12),
        ((sxsy * cz) >> 12) - ((cy * sz) >> 12), (cz * cx) >> 12, ((sy * sz) >> 12) + ((sxcy * cz) >> 12),
        (sy * cx) >> 12,                         -sx,             (cx * cy) >> 12,
    };
    for (int i = 0; i < 9; ++i)
        s->matrix[i] = static_cast<i32>((m[i] * s->scale[i / 3]) >> 12);
    for (int i = 0; i < 3; ++i)
        s->translation[i] = s->pose.pos[i];
}

void strat_player_distance(Strat* s)
{
    i32 d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = static_cast<i32>(static_cast<u32>(playerstrat->pose.pos[i]) - static_cast<u32>(s->pose.pos[i])) >> 6;
    u32 sum = 0;
    for (int i = 0; i < 3; ++i)
        sum += static_cast<u32>(d[i]) * static_cast<u32>(d[i]);
    s->playerDistSq = static_cast<i32>(sum);
    s->playerDist = 0;
}

void strat_update_player_distances()
{
    for (Strat* s = strat_at(gStratList); s; s = strat_at(s->next)) {
        if ((s->stateFlags & STATE_FROZEN) == STATE_FROZEN)
            continue;
        if ((s->stateFlags & STATE_TRACK_PLAYER) && !(s->runFlags & RUN_PLAYER) && playerstrat) {
            strat_player_distance(s);
        } else {
            s->playerDistSq = 0x200000;
            s->playerDist = 0;
        }
    }
}
