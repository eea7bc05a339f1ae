#pragma once
// The play and demo modes' state and helpers.
#include "game/game_services.h"

// The demo levels, one row per demo in turn.
struct DemoLevel {
    u32 type, tribe, level, map;
};
constexpr u32 kDemoLevels = 3;
extern const DemoLevel gDemoLevels[kDemoLevels];
// The row the next demo plays: 0, 1, 2, 0, ...
extern u32 gDemoTableIndex;
// Frames both quit buttons have been held.
extern u32 gQuitHoldFrames;
// The tick being stepped within the frame, from 0.
extern u32 gTickInFrame;

// The level's loading picture and "LOADING...".
void mode_show_loading_screen();
