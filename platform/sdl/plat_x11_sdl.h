#pragma once
// The X display's loss (plat_set_display_lost), watched once SDL's x11 video
// driver has connected.
void plat_sdl_watch_x11();
