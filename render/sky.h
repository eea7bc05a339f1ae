#pragma once
// The sky: the region's sky model placed about the camera, scaled by 2 and
// drawn first, unlit and white, at the far end of the depth range with the
// depth test off, so everything drawn later covers it.
#include "platform/plat_types.h"

struct MapRegion;
struct Pose;

// The sky's turn, a 24-bit angle (12-bit angle << 12) that scripts set.
extern i32 gSkyYaw;

void sky_draw(const MapRegion* region, const Pose* pose);
// placement: pitch, yaw, roll (radians), x, y, z (world units). False when
// the model cannot be read.
bool sky_draw_model(u32 model, const float* placement);
