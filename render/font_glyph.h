#pragma once
#include "platform/plat_types.h"

// One glyph of the level font, per character code 0..255.
struct FontGlyph {
    u16 texture;        // index into the texture bank
    u16 centre_height;  // drawn half of it above the baseline
    u16 advance;
    u16 drawn_height;   // in half lines
};
static_assert(sizeof(FontGlyph) == 8);
