#pragma once
// Stand-in until the strats land: the strat record's leading fields up to
// its pose, the player strat and the camera pose, as the strats declare them.
#include "platform/plat_types.h"

// Angles are 24-bit turns (12-bit table angle << 12); positions are 20.12.
struct Pose {
    i32 angle[3];  // pitch, yaw, roll
    i32 spare;
    i32 pos[3];
    i32 posW;
};
static_assert(sizeof(Pose) == 32);

struct Strat {
    u32 pc;
    u32 next;
    u32 prev;
    u32 parent;
    u32 model;
    u32 animSet;
    u32 name;
    i32 playerDist;
    Pose pose;
};

extern Strat* playerstrat;
// The camera strat's pose: yaw and pitch as 12-bit angles, position 20.12.
extern Pose gCameraPose;
