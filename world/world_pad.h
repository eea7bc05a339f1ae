#pragma once
// The pad as the world reads it: the merged device words plus the
// directions seen from the player and the camera.
#include "platform/plat_types.h"

// The strats' debug flag, toggled by F7 during play.
extern u32 gStratDebug;

// Merges the pad records (or the next demo record) into the pad words and
// adds the camera-relative direction bits while something steers.
void input_update(i32 mode);
