#pragma once
// Colour quantiser for quantised texture pages: variance-split boxes over
// 5-bit channels (Wu's method) choose up to 256 colours for a page and map
// its texels to indices. One page at a time; all state is module-global.
#include "platform/plat_types.h"

// Starts a page. With `transparent_rule`, texel 0 is not counted, keeps the
// base index, and every other texel maps one index higher.
void quant_begin(bool transparent_rule);
void quant_add_pixels(const u16* texels, u32 count);
// Writes the box colours from `first` on (the reserved entry 0 first under
// the rule); false, writing nothing, when `count` is above 256.
bool quant_build_palette(u32 first, u32 count, u16* palette);
void quant_map_row(u32 base, const u16* texels, u8* indices, u32 count);
