// Temporary home of the frame clock words until the main loop's timer
// lands with its own definitions; delete this file then.
#include "shell/app_clock.h"

i32 gFrameTicks = 1;
u32 gTickTotal;
u32 gFrameClock;
