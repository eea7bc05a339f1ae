#pragma once
// Screenshots: a surface written as an uncompressed 24-bit TGA file.
#include "platform/plat_display.h"

#include <string>

// True when the whole file was written. A palettized 8-bit surface is
// written through its palette. A surface of a depth other than 8, 16, 24 or
// 32 bits, a palettized one without a palette, one with neither palette nor
// colour masks, a failed lock or a failed write gives false, with `why`
// (when given) saying which. The file is made new through the platform's
// writer: a name already taken by anything is refused, never written.
bool screen_capture_tga(const char* name, PlatDriver* ddraw, PlatSurface* surface, std::string* why = nullptr);
