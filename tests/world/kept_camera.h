#pragma once
// The camera strat's words: the renderer's view and the sound listener
// follow them, so a test that plays a level or moves the camera puts them
// back as it found them.
#include "tests/fixtures/kept_globals.h"
#include "world/strat.h"

struct KeptCamera : KeptGlobals {
    KeptCamera() : KeptGlobals(gCameraPose, gCameraPos, gCameraAimPoint, gCameraWord) {}
};
