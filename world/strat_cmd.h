#pragma once
// What the strat commands keep that other parts read (the level counter,
// the checkpoint, the step of the region last entered), and the strat
// helpers the command families share.
#include "platform/plat_types.h"
#include "world/strat.h"

struct MapRegion;

// The level counter that scripts set and count down; game flow resets it
// at level start.
extern i32 gLevelCounter;
// The step distance of the region last entered through a script.
extern i32 gRegionStep;
// The checkpoint: a region of the loaded map (its address, 0 = none) and
// the player's pose when it was saved.
extern u32 gCheckpointRegion;
extern Pose gCheckpointPose;

// Puts a strat into a map region: resets its collision contacts and the
// zone height, moves it to the region unless the region keeps strats in
// place, applies the region's world settings and, in play, its music.
void strat_apply_region(Strat* s, const MapRegion* r);
// Moves a strat by the local vector (a, b, c) along its pitch, yaw and roll.
void strat_move_local(Strat* s, i32 a, i32 b, i32 c);
// The world position of a bone of the strat's current animation frame,
// with the strat's matrix rebuilt; false (and out = the strat's position)
// when the set, the bone or the frame does not exist.
bool strat_bone_point(Strat* s, u32 bone, i32 out[3]);
// Moves the strat next to `other` in the active list; without `other`, or
// while it is not active, the instruction runs again next tick.
void strat_move_next_to(Strat* s, Strat* other, bool before);
// Pool records that are active strats; null for anything else.
Strat* strat_active_at(u32 addr);

// Stack arguments of the commands: a 20.12 value, its integer part, and a
// pushed result.
inline i32 st_pop(Strat* s)
{
    return static_cast<i32>(strat_pop(s));
}

inline i32 st_pop_int(Strat* s)
{
    return st_pop(s) >> 12;
}

inline void st_push(Strat* s, i32 v)
{
    strat_push(s, static_cast<u32>(v));
}
