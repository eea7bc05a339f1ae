#pragma once
// The SDL input back end's share of the event pump: the pump hands every
// event to it (keys, focus, joystick removal); the rest it ignores.
#include <SDL.h>

void plat_input_sdl_event(const SDL_Event& event);
