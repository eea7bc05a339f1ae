#pragma once
// The SDL input back end's share of the event pump: the pump hands every
// event to it (keys, focus, joystick removal); the rest it ignores.
#include "platform/plat_types.h"

#include <SDL.h>

void plat_input_sdl_event(const SDL_Event& event);
// The scan code of an SDL key, 0 for a key the engine has no code for.
u8 plat_sdl_key_code(SDL_Scancode scancode);
// The SDL key of a scan code, SDL_SCANCODE_UNKNOWN for none.
SDL_Scancode plat_sdl_scancode(u32 code);
// Pushes the scripted key presses that are due (OSTREVANE_INPUT_SCRIPT,
// plat_input_script_sdl.cpp); the pump calls it first.
void plat_sdl_input_script_pump();
