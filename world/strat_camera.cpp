// The camera strat's pose: copied once a frame into the camera globals and
// gCameraPose, with the direction to the look point that scripts set.
#include "audio/audio_services.h"
#include "core/fix_math.h"
#include "render/render_services.h"
#include "world/strat.h"

Pose gCameraPose;
i32 gCameraPos[4];
i32 gCameraAimPoint[3];
i32 gCameraWord;

// The normal lens.
static constexpr i32 kNormalLens = 192;

void strat_camera_reset()
{
    gRender.camera_set_lens(kNormalLens);
    gCameraWord = 4096;
    gCameraPose.angle[1] = 0;
    gCameraPose.pos[1] = 4096;
    gCameraAimPoint[0] = 0;
    gCameraAimPoint[1] = 4096;
    gCameraAimPoint[2] = 0;
}

void strat_camera_to_listener()
{
    if (!gCameraStrat)
        return;
    for (int k = 0; k < 3; ++k)
        gCameraPos[k] = gCameraStrat->pose.pos[k];
    gCameraPos[3] = gCameraStrat->pose.posW;
    i32 yaw, pitch;
    fix_yaw_pitch_to(gCameraAimPoint, gCameraPos, &yaw, &pitch);
    gCameraPose.angle[1] = yaw >> 12;
    gCameraPose.angle[0] = pitch >> 12;
    for (int k = 0; k < 3; ++k)
        gCameraPose.pos[k] = gCameraPos[k];
    gCameraPose.posW = gCameraPos[3];
}
