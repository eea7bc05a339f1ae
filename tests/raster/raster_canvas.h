#pragma once
// Buffers for drawing tests: a colour and a depth buffer of width x height
// inside a guard band of known values, so that any write outside the target
// shows (and ASan sees one past the whole allocation).
#include "raster/raster.h"

#include <vector>

constexpr u16 RASTER_GUARD_VALUE = 0xA5A5;

struct RasterCanvas {
    i32 width;
    i32 height;
    i32 guard;
    i32 pitch;
    std::vector<u16> colour;
    std::vector<u16> depth;

    RasterCanvas(i32 w, i32 h, i32 g = 8)
        : width(w), height(h), guard(g), pitch(w + 2 * g),
          colour(static_cast<size_t>(pitch) * (h + 2 * g), RASTER_GUARD_VALUE),
          depth(static_cast<size_t>(pitch) * (h + 2 * g), RASTER_GUARD_VALUE)
    {
        clear(0, 0xFFFF);
    }

    size_t index(i32 x, i32 y) const { return static_cast<size_t>(y + guard) * pitch + (x + guard); }
    u16& at(i32 x, i32 y) { return colour[index(x, y)]; }
    u16& depth_at(i32 x, i32 y) { return depth[index(x, y)]; }

    void clear(u16 c, u16 d)
    {
        for (i32 y = 0; y < height; ++y)
            for (i32 x = 0; x < width; ++x) {
                at(x, y) = c;
                depth_at(x, y) = d;
            }
    }

    RasterTarget target()
    {
        return {&colour[index(0, 0)], &depth[index(0, 0)], pitch, pitch, width, height};
    }

    RasterFrame frame() { return {&colour[index(0, 0)], width, height}; }

    bool guards_intact() const
    {
        for (i32 y = -guard; y < height + guard; ++y)
            for (i32 x = -guard; x < width + guard; ++x) {
                bool outside = x < 0 || y < 0 || x >= width || y >= height;
                size_t i = index(x, y);
                if (outside && (colour[i] != RASTER_GUARD_VALUE || depth[i] != RASTER_GUARD_VALUE))
                    return false;
            }
        return true;
    }
};

inline TlVertex raster_vertex(float x, float y, float z = 0.5f, u32 diffuse = 0xFFFFFFFF, float u = 0,
                              float v = 0)
{
    return {x, y, z, 1.0f, diffuse, 0, u, v};
}
