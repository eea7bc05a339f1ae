#pragma once
// The screen-space vertex the draw paths fill and hand to a back end: the
// transformed-and-lit layout (position, reciprocal w, two colours, one
// texture coordinate pair), 32 bytes, walked by back ends in 32-byte steps.
#include "platform/plat_types.h"

struct TlVertex {
    float x;        // screen pixels, to the right
    float y;        // screen pixels, downward
    float z;        // depth, 0.0 nearest to 1.0 farthest
    float rhw;
    u32 diffuse;    // 0xAARRGGBB; blue doubles as the light intensity
    u32 specular;
    float u;        // 1.0 spans a page's 256 texels
    float v;
};
static_assert(sizeof(TlVertex) == 32);
