#pragma once
// The SDL window of the window layer, for the display back end that draws
// into it.
#include "platform/plat_window.h"

#include <SDL.h>

#include <string>

// Null when there is no window.
SDL_Window* plat_sdl_window();
// The box plat_message_box shows: one "OK" button, the icon's flag, and the
// window as its owner when it is owned.
SDL_MessageBoxData plat_sdl_message_box_data(const char* text, const char* caption, PlatBoxIcon icon, bool owned);
// The video drivers of the displays the environment names, in SDL's order
// ("x11", "wayland" or "x11,wayland"); "" when it names none.
std::string plat_sdl_display_drivers();
