#include "core/frame_clock.h"

i32 gFrameTicks;
u32 gTickTotal;
u32 gFrameClock;
