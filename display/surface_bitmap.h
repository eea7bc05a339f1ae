#pragma once
// Bitmap files copied into surfaces, and colour keys given as colours.
#include "display/bmp_read.h"
#include "platform/plat_display.h"

// The colour value that names no colour.
constexpr u32 kColourInvalid = 0xFFFFFFFF;

// A new off-screen surface of the given size holding the bitmap file,
// stretched to fit; null when there is no driver, no such bitmap or no
// surface.
PlatSurface* surface_load_bitmap(PlatDriver* dd, const char* name, u32 width, u32 height);
// Stretches the bitmap's rectangle (width and height 0: the whole bitmap)
// onto the whole surface: 0, or the failure (PLAT_ERR_GENERIC for a null
// surface or bitmap, PLAT_ERR_INVALID for a rectangle outside the bitmap).
u32 surface_copy_bitmap(PlatSurface* surface, const Bitmap* bitmap, u32 x, u32 y, u32 width, u32 height);
// The surface's pixel value for a colour 0x00BBGGRR, or the value at (0, 0)
// for kColourInvalid; 0xFFFFFFFF when the surface cannot be locked.
u32 surface_color_match(PlatSurface* surface, u32 colour);
// Makes that value the surface's source colour key.
u32 surface_set_color_key(PlatSurface* surface, u32 colour);
