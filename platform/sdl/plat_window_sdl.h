#pragma once
// The SDL window of the window layer, for the display back end that draws
// into it.
#include <SDL.h>

// Null when there is no window.
SDL_Window* plat_sdl_window();
