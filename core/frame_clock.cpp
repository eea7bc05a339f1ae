/*
 * Defines the three frame clock counters, and the reset zeroes all of them.
 */
#include "core/frame_clock.h"

i32 gFrameTicks;
u32 gTickTotal;
u32 gFrameClock;

void frame_clock_reset()
{
    gFrameTicks = 0;
    gTickTotal = 0;
    gFrameClock = 0;
}
