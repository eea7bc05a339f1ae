#pragma once
// The large-triangle scenes, shared by the rasterizer and device
// benchmarks: 200 seeded right triangles of about 20,000 pixels on a
// 640 x 480 frame (about 13 times overdraw), each at a depth of its own.
// Front to back, most fragments fail the depth test; back to front, almost
// every fragment shades. Both orders draw the same triangles.
#include "platform/plat_types.h"

#include <algorithm>
#include <random>
#include <vector>

struct LargeTriangle {
    float x[3], y[3], u[3], v[3];
    float z;
    u32 diffuse;
};

inline std::vector<LargeTriangle> large_triangles(bool front_to_back)
{
    constexpr float kWidth = 640, kHeight = 480;
    constexpr int kCount = 200;
    std::mt19937 rng(11);
    auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<LargeTriangle> out;
    for (int i = 0; i < kCount; ++i) {
        // Legs a and b with a * b / 2 = 20,000; the right angle at one of
        // the box's four corners.
        const float a = in(170, 235), b = 40000 / a;
        const float x0 = in(0, kWidth - a), y0 = in(0, kHeight - b);
        const bool right = rng() & 1, down = rng() & 1;
        const float cx = right ? x0 + a : x0, cy = down ? y0 + b : y0;
        LargeTriangle t{{cx, right ? x0 : x0 + a, cx}, {cy, cy, down ? y0 : y0 + b}, {}, {}, 0.1f + 0.8f * i / kCount,
                        0xFF000000u | (static_cast<u32>(rng()) & 0xFFFFFF) | 0x404040};
        for (int k = 0; k < 3; ++k) {
            t.u[k] = in(0, 2);
            t.v[k] = in(0, 2);
        }
        out.push_back(t);
    }
    if (!front_to_back)
        std::reverse(out.begin(), out.end());
    return out;
}
