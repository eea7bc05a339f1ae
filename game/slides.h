#pragma once
// The narrated slideshows that open ("In") and close ("Out") the program.
#include "platform/plat_types.h"

// The hold of a picture without narration: "FrameAdvanceDelay" (default
// 1.0) cut to whole seconds, in milliseconds.
u32 slides_delay_ms();
// Shows "<folder>NNN.bmp" from 001 until a number is missing, each over
// the looping music and held while its narration plays, or for the delay.
void slides_play(i32 opening);
