// Random triangles and flag words into both entries, over buffers inside a
// guard band: no sanitizer report, and the guard band unchanged.
//
// Input: byte 0 (bit 0 RGB 565, bits 1-2 page: none, 16-bit, 32-bit, 16-bit
// under a texel-alpha key; bit 3 fan), bytes 1-2 the flag word, byte 3 the
// vertex count (signed), then 24 bytes a vertex: x, y, z, diffuse, u, v as
// little-endian 32-bit words (the floats' raw bits).
#include "tests/fuzz/fuzz_replay.h"
#include "tests/raster/raster_canvas.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr i32 kWidth = 160, kHeight = 120;

u32 word(const uint8_t* p)
{
    return u32{p[0]} | u32{p[1]} << 8 | u32{p[2]} << 16 | u32{p[3]} << 24;
}

float real(const uint8_t* p)
{
    u32 w = word(p);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

void put(std::vector<uint8_t>& out, u32 w)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

void put(std::vector<uint8_t>& out, float f)
{
    u32 w;
    std::memcpy(&w, &f, 4);
    put(out, w);
}

std::vector<uint8_t> seed(uint8_t mode, u16 flags, int8_t count, std::initializer_list<TlVertex> vertices)
{
    std::vector<uint8_t> out = {mode, static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8),
                                static_cast<uint8_t>(count)};
    for (const TlVertex& v : vertices) {
        put(out, v.x);
        put(out, v.y);
        put(out, v.z);
        put(out, v.diffuse);
        put(out, v.u);
        put(out, v.v);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<u16> page16 = [] {
        std::vector<u16> p(65536);
        for (u32 i = 0; i < p.size(); ++i)
            p[i] = static_cast<u16>(i * 2654435761u >> 7) & (i % 7 ? 0xFFFF : 0);
        return p;
    }();
    static std::vector<u32> page32 = [] {
        std::vector<u32> p(65536);
        for (u32 i = 0; i < p.size(); ++i)
            p[i] = (i * 2654435761u) & (i % 5 ? 0xFFFFFFFF : 0);
        return p;
    }();
    if (size < 4)
        return 0;
    const u8 mode = data[0];
    RasterFlags flags = data[1] | u32{data[2]} << 8;
    std::vector<TlVertex> v;
    for (size_t at = 4; at + 24 <= size && v.size() < 24; at += 24) {
        const uint8_t* p = data + at;
        v.push_back({real(p), real(p + 4), real(p + 8), 1.0f, word(p + 12), 0, real(p + 16), real(p + 20)});
    }
    i32 count = std::min<i32>(static_cast<int8_t>(data[3]), static_cast<i32>(v.size()));

    RasterPage narrow{page16.data(), 2, 0}, wide{page32.data(), 4, 0};
    const RasterPage* page = nullptr;
    switch (mode >> 1 & 3) {
    case 1:
        page = &narrow;
        break;
    case 2:
        page = &wide;
        break;
    case 3:
        page = &narrow;
        flags |= RASTER_FLAG_TEXEL_ALPHA;
        break;
    }
#ifndef NDEBUG
    // A texel-alpha key on a 16-bit page is a caller's error that debug
    // builds assert on; release builds draw it with the 16-bit rules.
    if (page == &narrow)
        flags &= ~RASTER_FLAG_TEXEL_ALPHA;
#endif
    RasterCanvas canvas(kWidth, kHeight, 16);
    RasterFrame frame = canvas.frame();
    RasterTarget t = canvas.target();
    const TlVertex* vertices = v.empty() ? nullptr : v.data();
    if (mode & 1)
        raster_draw_polygons_565(&frame, t.depth, page, t.colour_pitch, t.depth_pitch, vertices, count, mode >> 3 & 1,
                                 nullptr, flags);
    else
        raster_draw_polygons_555(&frame, t.depth, page, t.colour_pitch, t.depth_pitch, vertices, count, mode >> 3 & 1,
                                 nullptr, flags);
    if (!canvas.guards_intact())
        std::abort();
    return 0;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    const u32 white = 0xFFFFFFFF, half = 0x80FF8040;
    const std::vector<uint8_t> seeds[] = {
        // The span escape: a row centre a hair above a near-horizontal edge.
        seed(0, 0x000, 3, {raster_vertex(5, 0.50005f, 0.5f, white), raster_vertex(150, 0.50015f, 0.5f, white),
                           raster_vertex(75, 100, 0.5f, white)}),
        seed(3, 0x001, 3, {raster_vertex(5, 0.50005f, 0.5f, white, 0.1f, 0.2f),
                           raster_vertex(150, 0.50015f, 0.5f, white, 3.5f, -2),
                           raster_vertex(75, 100, 0.5f, white, -7, 1e6f)}),
        // A textured fan of the overlay's key and an additive fan.
        seed(11, 0x27B, 5, {raster_vertex(0, 0, 0, half, 0, 0), raster_vertex(160, 0, 0.2f, half, 1, 0),
                            raster_vertex(160, 120, 0.4f, half, 1, 1), raster_vertex(0, 120, 1, half, 0, 1),
                            raster_vertex(80, 60, 0.5f, half, 0.5f, 0.5f)}),
        seed(8, 0x118, 4, {raster_vertex(-2e-7f, 4, 0.5f, white), raster_vertex(160.00002f, 5, 0.5f, white),
                           raster_vertex(159, 120, 0.5f, white), raster_vertex(1, 119.99999f, 0.5f, white)}),
        // Texel alpha on both page widths; a list with a leftover vertex.
        seed(4, 0x075, 4, {raster_vertex(3, 3, 0.1f, half, 0, 0), raster_vertex(90, 7, 0.9f, half, 2, 0),
                           raster_vertex(30, 80, 1.0001f, half, 0, 2), raster_vertex(1, 1)}),
        seed(7, 0x071, 3, {raster_vertex(3, 3, -0.1f, half), raster_vertex(90, 7, 0.9f, half),
                           raster_vertex(30, 80, 0.5f, half)}),
        // Far outside the target, and slivers.
        seed(1, 0x000, 6, {raster_vertex(-3000, -20, 0.5f, white), raster_vertex(4000, 10, 0.5f, white),
                           raster_vertex(50, 9000, 0.5f, white), raster_vertex(10, 10.4999f, 0.5f, white),
                           raster_vertex(100, 10.5001f, 0.5f, white), raster_vertex(10.0001f, 90, 0.5f, white)}),
        seed(2, 0x031, 3, {raster_vertex(10, 10, 0.5f, 0x80FFFFFF), raster_vertex(60, 11, 0.5f, 0x80FFFFFF),
                           raster_vertex(20, 70, 0.5f, 0x80FFFFFF)}),
        // The fast paths at the target's corners and edges: lit, alpha, copy.
        seed(3, 0x005, 6, {raster_vertex(0, 0, 0, white, -3, 7), raster_vertex(160, 0, 1, white, 900, 0),
                           raster_vertex(160, 120, 0.5f, white, 2, 2), raster_vertex(0, 0, 0.3f, half),
                           raster_vertex(160, 120, 0.6f, half), raster_vertex(0, 120, 0.9f, half)}),
        seed(2, 0x021, 3, {raster_vertex(0, 119.99f, 0.5f, 0x00FFFFFF), raster_vertex(159.99f, 0, 0.5f, 0x00000000),
                           raster_vertex(80, 60.5f, 0.5f, 0xFF0000FF)}),
        seed(3, 0x01A, 6, {raster_vertex(0, 0, 0.5f, white, 0, 0), raster_vertex(160, 0, 0.5f, white, 1, 0),
                           raster_vertex(160, 120, 0.5f, white, 1, 1), raster_vertex(0, 0, 0.5f, white, 0, 0),
                           raster_vertex(160, 120, 0.5f, white, 1, 1), raster_vertex(0, 120, 0.5f, white, 0, 1)}),
    };
    for (const auto& s : seeds)
        add(s.data(), s.size());
}
