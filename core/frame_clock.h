#pragma once
// The frame clock: how far the game moved on this frame. The application's
// frame pacing (app_wait_frame) advances it; particles, text boxes and the
// world read it.
#include "platform/plat_types.h"

// Ticks since the previous frame, 1 to the rate.
extern i32 gFrameTicks;
extern u32 gTickTotal;
// Advances by 2 per tick.
extern u32 gFrameClock;

// No time passed yet: how every run of the program starts.
void frame_clock_reset();
