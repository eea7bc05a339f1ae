#pragma once
// What the engine calls of renderer parts that are not built yet. The
// bodies in render/pending.cpp are temporary.
#include "platform/plat_types.h"

// Resets the world frame's view state before a level loads and at shut-down.
void world_reset_view_state();
// Starts screen transition `kind` (0..12; 1 fades out, 2 fades in).
void screen_start_transition(i32 kind);
// True while a transition has a step function (fade-outs keep theirs, so a
// screen faded to black counts as running).
bool screen_transition_running();
