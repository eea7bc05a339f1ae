#pragma once
// One triangle as the walks hand it on: the caller's three vertices copied
// and checked, so the caller's array is only ever read, with their order by y.
#include "raster/raster.h"

struct RasterTriangle {
    TlVertex v[3];  // in the order the triangle takes them from the array
    u8 top;         // indices into v, ordered by y
    u8 mid;
    u8 bottom;
    bool inside;    // every corner on the target, [0, width] x [0, height]
};

// Orders p, q, r (in the order the triangle takes them from the array) into
// top, middle and bottom by their y, ties keeping a fixed order.
void raster_order(const TlVertex* p, const TlVertex* q, const TlVertex* r, const TlVertex* out[3]);

// False (draw nothing) when a position, depth or, on a textured call, a
// texture coordinate is not finite. Depth is clamped to 0..1: outside it
// the 16-bit depth would wrap. Inside is judged against the target's width
// and height, the colour pitch and, for a key that uses depth, the depth
// pitch.
bool raster_load_triangle(const TlVertex& p, const TlVertex& q, const TlVertex& r, bool textured,
                          const RasterTarget& target, bool depth, RasterTriangle* out);
