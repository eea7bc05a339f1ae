#pragma once
// The shared part naming a back end's header from beside itself.
#include "platform/plat_types.h"
#include "sdl/plat_window_sdl.h"
