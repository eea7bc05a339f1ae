#pragma once
// What the engine calls of renderer parts that are not built yet. The
// bodies in render/pending.cpp are temporary.
#include "platform/plat_types.h"

// Resets the world frame's view state before a level loads and at shut-down.
void world_reset_view_state();
