#pragma once
// Screenshots: a surface written as an uncompressed 24-bit TGA file.
#include "platform/plat_display.h"

// True when the whole file was written; a surface of a depth other than 8,
// 16, 24 or 32 bits, a failed lock or a failed write gives false.
bool screen_capture_tga(const char* name, PlatDriver* ddraw, PlatSurface* surface);
