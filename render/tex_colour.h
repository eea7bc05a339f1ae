#pragma once
// Colour utilities of the texture classes.
#include "platform/plat_display.h"

// A 0x00RRGGBB colour as a pixel of `format`: each channel scaled onto its
// mask and truncated, with the full alpha mask.
u32 tex_colour_to_pixel(u32 colour, const PlatPixelFormat& format);
