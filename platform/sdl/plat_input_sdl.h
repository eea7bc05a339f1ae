#pragma once
// The SDL input back end's share of the event pump: the pump hands every
// event to it (keys, focus, joystick removal); the rest it ignores.
#include "platform/plat_types.h"

#include <SDL.h>

void plat_input_sdl_event(const SDL_Event& event);
// The scan code of an SDL key, 0 for a key the engine has no code for.
u8 plat_sdl_key_code(SDL_Scancode scancode);
