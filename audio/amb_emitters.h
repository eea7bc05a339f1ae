#pragma once
// Ambient emitters: the level's points that drive ambience tracks and the
// environment reverb from the listener's distance.
#include "platform/plat_types.h"

// Runs first in every sound update.
void amb_update_emitters();
// Every emitter inactive again, so that after a resume they rejoin and
// start their tracks.
void amb_reset_emitters();
// Reverb level in hundredths of a decibel for level `c` on the scale a..b.
float amb_reverb_from_distance(float a, float b, float c);
