#pragma once
// What the engine calls of the 3D renderer before it is built.
#include "platform/plat_types.h"

// Starts screen transition `kind` (0..12; 1 fades out, 2 fades in).
void screen_start_transition(i32 kind);
// True while a transition has a step function (fade-outs keep theirs, so a
// screen faded to black counts as running).
bool screen_transition_running();
