#pragma once
// The X display's loss and its errors (plat_set_display_failed), watched once
// SDL's x11 video driver has connected.
void plat_sdl_watch_x11();
