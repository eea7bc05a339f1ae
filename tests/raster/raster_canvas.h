#pragma once
// Buffers for drawing tests: a colour and a depth buffer of width x height
// inside a guard band of known values, so that any write outside the target
// shows (and ASan sees one past the whole allocation).
#include "raster/raster.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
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

// A grid of (nx + 1) x (ny + 1) vertices, corners of cells cw x ch from
// (x0, y0), inner vertices jittered by quarter pixels but kept so that no
// edge passes within 0.01 of a pixel centre, where rounding decides which
// of two triangles takes it.
template <int Nx, int Ny>
using RasterMesh = TlVertex[Ny + 1][Nx + 1];

template <int Nx, int Ny>
bool raster_jittered_mesh(u32 seed, float x0, float y0, float cw, float ch, u32 diffuse, TlVertex (&grid)[Ny + 1][Nx + 1])
{
    auto near_centre = [](const TlVertex& p, const TlVertex& q) {
        if (p.y == q.y)
            return false;
        double ylo = std::min(p.y, q.y), yhi = std::max(p.y, q.y);
        for (double r = std::floor(ylo); r <= yhi; ++r) {
            double yc = r + 0.5;
            if (yc < ylo || yc > yhi)
                continue;
            double x = p.x + (yc - p.y) * (q.x - p.x) / (q.y - p.y);
            double off = x - 0.5 - std::floor(x - 0.5);
            if (off < 0.01 || off > 0.99)
                return true;
        }
        return false;
    };
    std::mt19937 rng(seed);
    for (int j = 0; j <= Ny; ++j)
        for (int i = 0; i <= Nx; ++i)
            grid[j][i] = raster_vertex(x0 + i * cw, y0 + j * ch, 0.5f, diffuse);
    for (int j = 1; j < Ny; ++j)
        for (int i = 1; i < Nx; ++i)
            for (int attempt = 0;; ++attempt) {
                if (attempt == 1000)
                    return false;
                TlVertex& v = grid[j][i];
                v.x = x0 + i * cw + static_cast<float>(static_cast<int>(rng() % 33) - 16) * 0.25f;
                v.y = y0 + j * ch + static_cast<float>(static_cast<int>(rng() % 25) - 12) * 0.25f;
                bool bad = false;
                for (auto [dj, di] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}})
                    bad = bad || near_centre(v, grid[j + dj][i + di]);
                if (!bad)
                    break;
            }
    return true;
}
