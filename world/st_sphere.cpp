// Strat commands on a strat's own body: its bone spheres and centre
// radius, a bone's world point, the floor search, the distance to the
// player, the shadow and the spare word.
#include "core/debug.h"
#include "world/strat_cmd.h"
#include "world/vm_ops.h"
#include "world/world_services.h"

// Sphere table entries are 4 bytes {bone, a spare byte, u16 radius}; the
// table is the block's extra list, so it holds as many entries as the list
// has words.
struct SphereEntry {
    u8 bone;
    u8 spare;
    u16 radius;
};
static_assert(sizeof(SphereEntry) == 4);

static SphereEntry* sphere_entry(Strat* s, u32 i)
{
    if (!s->sphereTable || s->sphereTable < s->block)
        return nullptr;
    i64 word = (static_cast<i64>(s->sphereTable) - s->block) / 4 + i;
    return word <= 0xFFFF ? reinterpret_cast<SphereEntry*>(strat_local(s, static_cast<i32>(word))) : nullptr;
}

static SphereEntry* find_sphere(Strat* s, u32 bone, u32* index)
{
    for (u32 i = 0; i < s->sphereCount; ++i) {
        SphereEntry* e = sphere_entry(s, i);
        if (e && e->bone == bone) {
            *index = i;
            return e;
        }
    }
    return nullptr;
}

// A new sphere is refused once the table is full.
void stSetSphere(Strat* s)
{
    u16 radius = static_cast<u16>(strat_pop(s));
    u32 bone = static_cast<u32>(st_pop_int(s));
    u32 i;
    if (SphereEntry* e = find_sphere(s, bone, &i)) {
        e->radius = radius;
        return;
    }
    SphereEntry* e = sphere_entry(s, s->sphereCount);
    if (!e) {
        debug_print("vm: %s: no room for a sphere on bone %u", strat_name(s), bone);
        return;
    }
    *e = SphereEntry{static_cast<u8>(bone), 0, radius};
    s->sphereCount += 1;
}

void stRemoveSphere(Strat* s)
{
    u32 bone = static_cast<u32>(st_pop_int(s));
    u32 i;
    if (!find_sphere(s, bone, &i))
        return;
    for (; i + 1 < s->sphereCount; ++i) {
        SphereEntry* to = sphere_entry(s, i);
        SphereEntry* from = sphere_entry(s, i + 1);
        if (to && from)
            *to = *from;
    }
    s->sphereCount -= 1;
}

void stSetRadius(Strat* s) { s->centreRadius = static_cast<i16>(strat_pop(s)); }

// The point lands where script variables 54, 55 and 56 read it.
void stBonePoint(Strat* s)
{
    u32 bone = static_cast<u32>(st_pop_int(s));
    i32 p[3];
    if (!strat_bone_point(s, bone, p))
        return;
    for (int i = 0; i < 3; ++i)
        s->bonePoint[i] = static_cast<u32>(p[i]);
}

void stFindFloor(Strat* s)
{
    if (strat_collision(s))
        collide_floor(s);
}

void stUpdatePlayerDistance(Strat* s)
{
    if (playerstrat) {
        strat_player_distance(s);
        return;
    }
    s->playerDistSq = 0x200000;
    s->playerDist = 0;
}

void stSetShadowSize(Strat* s) { s->shadowSize = st_pop(s); }

void stSetShadowTexture(Strat* s)
{
    s->shadowTexture = (s->shadowTexture & 0xFFFF0000u) | (strat_pop(s) & 0xFFFF);
}

void stSetWordC(Strat* s) { s->wordC = static_cast<u16>(strat_pop(s)); }
