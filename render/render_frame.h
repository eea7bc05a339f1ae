#pragma once
// The frame around the world draw: reconfiguration when asked for, the
// frame's lock (software rasterizer) or scene (3D device), the ordering
// table drawn, present; the clears, the backdrop blit and the device's fixed
// states.
#include "platform/plat_display.h"

// The frame's clear colour, 0x00RRGGBB.
extern u32 gClearColour;
// Set by the graphics option screens; the next frame reconfigures.
extern u8 gRenderPending;
// The frame surface while the software rasterizer draws into it; bits null
// outside a frame.
extern PlatLock gFrameLock;

// False when the frame could not be opened or closed.
bool render_frame();
// Draws what the ordering table holds at once, outside the frame (the
// loading screen), and empties it.
void render_draw_overlay_now();
// rgb: three bytes r, g, b, or null for black.
void render_set_clear_colour(const u8* rgb);
void render_clear();
void render_clear_black();
// Copies a full-screen surface into the frame (black when there is none or
// the copy fails) and clears the depth.
void render_blit_backdrop(PlatSurface* surface);
// The result of the last flip: PLAT_OK when shown. A lost surface is
// restored, the frame cleared and shown once more.
u32 render_present();
// The device's fixed states and the state cache; nothing on the software
// rasterizer.
void render_reset_states();
