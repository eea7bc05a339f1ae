#pragma once
// What the world calls of the renderer before it is built: the camera lens,
// the screen transition, the frame's draw range and the zone height.
#include "platform/plat_types.h"

void camera_set_lens(i32 lens);
// 0 while a screen transition runs.
i32 screen_get_transition_done();
// The frame's draw range (20.12).
extern i32 gDrawRange;
// The zone height and the override scripts set.
extern i32 gZoneHeight;
extern i32 gZoneHeightOverride;
