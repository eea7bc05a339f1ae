#pragma once
// What the engine reads of the game world before the world's own code
// lands: stand-ins with the real names, holding only the fields read so far.
#include "platform/plat_types.h"

// Angles are 24-bit turns inside strats; positions 20.12.
struct Pose {
    i32 pitch;
    i32 yaw;
    i32 roll;
    i32 spare0;
    i32 x;
    i32 y;
    i32 z;
    i32 spare1;
};
static_assert(sizeof(Pose) == 32);

// Stand-in for the strat record: only its pose.
struct Strat {
    Pose pose;
};

// The player strat, null when none exists.
extern Strat* playerstrat;
// The camera's pose; its pitch and yaw here are 12-bit angles.
extern Pose gCameraPose;

// Stand-in for a dialogue box: only its state (0 closed, 1 or 2 open, 255 closing).
struct TextBox {
    u8 state;
};
// Box 2, the paged dialogue box.
extern TextBox gPagedTextBox;

// The base name of the level wad last loaded ("T1L1M001"); "" before any.
constexpr u32 kLevelBaseNameSize = 16;
extern char gLevelBaseName[kLevelBaseNameSize];

// The camera strat, null while no level has one.
extern Strat* gCameraStrat;
// Advanced by 4096 per strat update; reset at every mode entry.
extern u32 gStratClock;
// Reads "DEFANIM.WAD" once at start-up; no default animations when it is
// missing.
void level_load_default_anims();
