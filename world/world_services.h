#pragma once
// What the engine calls of world parts not built yet. Temporary bodies live
// in world/pending.cpp until the real parts land.
#include "platform/plat_types.h"

// True while text box 1 or 2 shows a text.
bool textbox_is_open(i32 box);
