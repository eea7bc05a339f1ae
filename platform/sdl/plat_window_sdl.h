#pragma once
// The SDL window of the window layer, for the display back end that draws
// into it.
#include "platform/plat_window.h"

#include <SDL.h>

// Null when there is no window.
SDL_Window* plat_sdl_window();
// The box plat_message_box shows: one "OK" button, the icon's flag, and the
// window as its owner when it is owned.
SDL_MessageBoxData plat_sdl_message_box_data(const char* text, const char* caption, PlatBoxIcon icon, bool owned);
