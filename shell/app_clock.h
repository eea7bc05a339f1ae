#pragma once
// The frame clock of the main loop, as the world reads it. Until the main
// loop lands, shell/app_pending.cpp holds the words (nothing advances them
// but tests); delete that file when the main loop's timer defines them.
#include "platform/plat_types.h"

// Ticks since the previous frame, 1 to the rate.
extern i32 gFrameTicks;
extern u32 gTickTotal;
// Advances by 2 per tick.
extern u32 gFrameClock;
