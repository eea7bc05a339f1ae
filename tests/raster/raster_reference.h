#pragma once
// A plain scalar model of the generic filler, for comparing against: it
// evaluates the pixel rules from the key at every pixel, works channel by
// channel, and walks every span pixel by pixel in its own direction. It
// shares the filler's single-precision set-up order, which fixes the
// results bit for bit, and the clipping of spans and rows.
#include "raster/raster.h"

struct RasterRefLayout {
    int shift[3];  // red, green, blue
    int bits[3];
};
constexpr RasterRefLayout RASTER_REF_555 = {{10, 5, 0}, {5, 5, 5}};
constexpr RasterRefLayout RASTER_REF_565 = {{11, 5, 0}, {5, 6, 5}};

// One triangle, corners ordered by y; texel_bytes as the page holds them.
// Without clip_to_triangle, spans are clipped to the target alone.
void raster_ref_fill(const RasterRefLayout& layout, const RasterTarget& target, const void* texels,
                     u32 texel_bytes, const TlVertex& a, const TlVertex& b, const TlVertex& c, RasterModeKey key,
                     bool clip_to_triangle = true);

// Orders a triangle's corners as every caller of the filler does.
void raster_ref_order(const TlVertex& p, const TlVertex& q, const TlVertex& r, TlVertex out[3]);
