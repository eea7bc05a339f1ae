#pragma once
// SDL's own error text as the cause of a failure (platform/plat_failure.h).
#include "platform/plat_failure.h"

#include <SDL.h>

// Records "PART: <SDL's error>" and returns false, for `return` in a failing path.
inline bool plat_sdl_failed(const char* part)
{
    plat_failure_note(part, SDL_GetError());
    return false;
}
