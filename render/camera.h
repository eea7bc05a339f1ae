#pragma once
// The one camera's lens, matrices and look-at, and the box test that the
// model drawers run against the frame's matrices. The Camera record itself
// is declared with the renderer's services.
#include "core/mat4.h"
#include "render/render_services.h"

struct Pose;

extern float gProjScaleX, gProjScaleY;
extern float gNearPlane, gFarPlane;
extern Mat4 gViewMatrix;
extern Mat4 gScaleMatrix;
extern Mat4 gViewScaled;  // view space with the projection scales applied
extern Mat4 gProjMatrix;
extern float gCameraWorldPos[3];
// The screen's shape: 1 across, height / width down, so that a square stays
// square on any screen (4:3 without an open display).
extern float gAspectX, gAspectY;

// 2 pi / 4096: 12-bit angles to radians.
constexpr double kAngleToRadians = 0.0015339807878857422;
// The normal lens.
constexpr i32 kNormalLens = 192;

// A 20.12 world z as the renderer's z. Negated after the conversion: the
// most negative word has no negation in 32 bits.
inline float camera_world_z(i32 z)
{
    return -(static_cast<float>(z) / 4096.0f);
}

// fov = 2 atan(204.8 / lens); the lens is a u16.
void camera_set_lens(i32 lens);
// The half angle is 5/11 of the field of view, not a half.
void camera_set_fov(Camera* camera);
void camera_build(Camera* camera);
// Points the camera from `pose` at `aim` (20.12) with a 12-bit roll, builds
// the matrices, and writes the angles back to the pose and the camera strat.
void camera_look_at(Pose* pose, const i32* aim, i32 roll);
// Eight corners (24 floats) through `m`; false when all lie beyond one
// plane. The OR of the corners' clip codes goes to `or_codes`.
bool clip_box_visible(const float* box, const Mat4* m, u32* or_codes);
