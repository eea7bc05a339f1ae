// What the triangle walk covers and writes: rows and columns, degenerate
// triangles, watertight meshes, depth modes, zero texels, wrapping, weights
// held per span, worked values, and triangles outside the target.
#include "tests/raster/raster_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace {

constexpr RasterFlags kAddNoDepth = RASTER_FLAG_ADD | RASTER_FLAG_NO_ZTEST | RASTER_FLAG_NO_ZWRITE;
constexpr u32 kBlueOne = 0xFF000008;  // Gouraud blue 1: additive covers count themselves

using DrawFn = void (*)(const RasterTarget&, const RasterPage*, const TlVertex*, i32, u32, RasterFlags);
DrawFn draw_fn(bool rgb565)
{
    return rgb565 ? DrawFn{raster_draw_polygons_565} : DrawFn{raster_draw_polygons_555};
}

void fill(RasterCanvas& c, TlVertex p, TlVertex q, TlVertex r, RasterModeKey key, const RasterPage* page = nullptr,
          bool rgb565 = true)
{
    const TlVertex* o[3];
    // Order as every caller does: by y, ties keeping array order.
    std::vector<TlVertex> v = {p, q, r};
    std::stable_sort(v.begin(), v.end(), [](const TlVertex& a, const TlVertex& b) { return a.y < b.y; });
    o[0] = &v[0], o[1] = &v[1], o[2] = &v[2];
    RasterTarget t = c.target();
    (rgb565 ? raster_fill_generic_565 : raster_fill_generic_555)(t, page, o[0], o[1], o[2], key);
}

std::set<std::pair<i32, i32>> covered(RasterCanvas& c)
{
    std::set<std::pair<i32, i32>> s;
    for (i32 y = 0; y < c.height; ++y)
        for (i32 x = 0; x < c.width; ++x)
            if (c.at(x, y) != 0)
                s.insert({x, y});
    return s;
}

std::set<std::pair<i32, i32>> rect(i32 x0, i32 y0, i32 x1, i32 y1)
{
    std::set<std::pair<i32, i32>> s;
    for (i32 y = y0; y < y1; ++y)
        for (i32 x = x0; x < x1; ++x)
            s.insert({x, y});
    return s;
}

TEST(RasterFill, RowsAndColumnsFollowTheCentreRule)
{
    struct Case {
        const char* what;
        float x0, y0, x1, y1;  // a rectangle drawn as two triangles
        i32 cx0, cy0, cx1, cy1;
    } cases[] = {
        {"quarter offsets", 2.25f, 3.25f, 10.25f, 7.25f, 2, 3, 10, 7},
        {"centres on the edges: top and left in, bottom and right out", 2.5f, 3.5f, 10.5f, 7.5f, 2, 3, 10, 7},
        {"within the slack before a centre", 2.50005f, 3.50005f, 10.50005f, 7.50005f, 2, 3, 10, 7},
        {"just past the slack", 2.5002f, 3.5002f, 10.5002f, 7.5002f, 3, 4, 11, 8},
        {"whole numbers", 2.0f, 10.0f, 6.0f, 12.0f, 2, 10, 6, 12},
        {"no row centre inside", 2.0f, 10.6f, 6.0f, 11.4f, 0, 0, 0, 0},
        {"two row centres inside", 2.0f, 10.4f, 6.0f, 11.6f, 2, 10, 6, 12},
        {"no column centre inside", 2.6f, 3.0f, 3.4f, 9.0f, 0, 0, 0, 0},
    };
    for (const Case& k : cases)
        for (int diagonal = 0; diagonal < 2; ++diagonal) {
            RasterCanvas c(24, 20);
            TlVertex tl = raster_vertex(k.x0, k.y0, 0.5f, kBlueOne), tr = raster_vertex(k.x1, k.y0, 0.5f, kBlueOne);
            TlVertex bl = raster_vertex(k.x0, k.y1, 0.5f, kBlueOne), br = raster_vertex(k.x1, k.y1, 0.5f, kBlueOne);
            // Either diagonal: flat-top and flat-bottom halves, long edges on either side.
            if (diagonal == 0) {
                fill(c, tl, tr, br, 152);
                fill(c, tl, br, bl, 152);
            } else {
                fill(c, tl, tr, bl, 152);
                fill(c, tr, br, bl, 152);
            }
            EXPECT_EQ(covered(c), rect(k.cx0, k.cy0, k.cx1, k.cy1)) << k.what << ", diagonal " << diagonal;
            for (auto [x, y] : covered(c))
                ASSERT_EQ(c.at(x, y), 1) << k.what << " covered twice at " << x << "," << y;
        }
}

TEST(RasterFill, DegenerateTrianglesDrawNothing)
{
    struct Case {
        const char* what;
        TlVertex a, b, c;
    } cases[] = {
        {"no height", raster_vertex(1, 5), raster_vertex(9, 5), raster_vertex(20, 5)},
        {"middle on the long edge", raster_vertex(0, 0), raster_vertex(5, 5), raster_vertex(10, 10)},
        {"a point", raster_vertex(4, 4), raster_vertex(4, 4), raster_vertex(4, 4)},
    };
    for (const Case& k : cases) {
        RasterCanvas c(24, 20);
        fill(c, k.a, k.b, k.c, 152);
        EXPECT_TRUE(covered(c).empty()) << k.what;
    }
}

// A jittered grid, some cells as triangle lists and some as fans, drawn
// additively: every pixel inside is covered exactly once. Vertices lie on a
// quarter-pixel grid, and no edge passes within 0.01 of a pixel centre on a
// row's centre line, where the 0.0001 slack and single precision would make
// the outcome a matter of rounding.
TEST(RasterFill, SharedEdgesCoverEveryPixelExactlyOnce)
{
    constexpr int nx = 9, ny = 7;
    constexpr float x0 = 4.25f, y0 = 3.25f, cw = 13, ch = 11;
    for (u32 seed = 1; seed <= 4; ++seed)
        for (bool rgb565 : {false, true}) {
            RasterMesh<nx, ny> grid;
            ASSERT_TRUE((raster_jittered_mesh<nx, ny>(seed, x0, y0, cw, ch, kBlueOne, grid)));
            RasterCanvas c(140, 90);
            RasterTarget t = c.target();
            DrawFn draw = draw_fn(rgb565);
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    TlVertex tl = grid[j][i], tr = grid[j][i + 1], bl = grid[j + 1][i], br = grid[j + 1][i + 1];
                    if ((i + j) % 2 == 0) {
                        TlVertex list[] = {tl, tr, br, tl, br, bl};
                        draw(t, nullptr, list, 6, 0, kAddNoDepth);
                    } else {
                        TlVertex fan[] = {tr, br, bl, tl};
                        draw(t, nullptr, fan, 4, 1, kAddNoDepth);
                    }
                }
            const i32 cx1 = static_cast<i32>(std::floor(x0 + nx * cw + 0.4999f));
            const i32 cy1 = static_cast<i32>(y0 + ny * ch + 0.4999f);
            for (i32 y = 0; y < c.height; ++y)
                for (i32 x = 0; x < c.width; ++x) {
                    bool inside = x >= 4 && x < cx1 && y >= 3 && y < cy1;
                    ASSERT_EQ(c.at(x, y), inside ? 1 : 0) << "seed " << seed << " at " << x << "," << y;
                }
        }
}

TEST(RasterFill, DepthModesTestAndStoreAsTheKeySays)
{
    struct Case {
        RasterModeKey key;
        u16 stored;  // depth already there; the triangle lies at 0x8000
        bool drawn;
        u16 depth_after;
    } cases[] = {
        {0, 0x8000, true, 0x8000},   // equal depth passes
        {0, 0x7FFF, false, 0x7FFF},  // nearer pixel stays
        {0, 0x9000, true, 0x8000},
        {8, 0x1000, true, 0x8000},   // write only: draws over nearer pixels
        {16, 0x9000, true, 0x9000},  // test only: depth unchanged
        {16, 0x7FFF, false, 0x7FFF},
        {24, 0x0000, true, 0x0000},  // no depth at all
    };
    const float z = 0x8000 / 65535.0f;
    for (const Case& k : cases) {
        RasterCanvas c(16, 16);
        c.clear(0, k.stored);
        fill(c, raster_vertex(0, 0, z, 0xFF808080), raster_vertex(16, 0, z, 0xFF808080),
             raster_vertex(0, 16, z, 0xFF808080), k.key);
        EXPECT_EQ(c.at(2, 2) != 0, k.drawn) << "key " << k.key;
        EXPECT_EQ(c.depth_at(2, 2), k.depth_after) << "key " << k.key;
    }
    // Without depth the depth buffer is not even addressed.
    RasterCanvas c(16, 16);
    RasterTarget t = c.target();
    t.depth = nullptr;
    TlVertex v[] = {raster_vertex(0, 0), raster_vertex(16, 0), raster_vertex(0, 16)};
    raster_draw_polygons_565(t, nullptr, v, 3, 0, RASTER_FLAG_NO_ZTEST | RASTER_FLAG_NO_ZWRITE);
    EXPECT_NE(c.at(2, 2), 0);
}

TEST(RasterFill, DepthRowsFollowTheirOwnPitch)
{
    RasterCanvas c(40, 30);
    std::vector<u16> depth(40 * 30, 0xFFFF);  // rows 40 values apart, unlike the colour rows
    RasterTarget t = c.target();
    t.depth = depth.data();
    t.depth_pitch = 40;
    TlVertex v[] = {raster_vertex(0, 0, 0.25f), raster_vertex(40, 0, 0.25f), raster_vertex(0, 30, 0.25f)};
    raster_draw_polygons_555(t, nullptr, v, 3, 0, 0);
    EXPECT_EQ(depth[20 * 40 + 5], 16383);
    EXPECT_EQ(depth[20 * 40 + 35], 0xFFFF);  // outside the triangle
    EXPECT_NE(c.at(5, 20), 0);
}

TEST(RasterFill, DepthEndsAreExactAndOutOfRangeDepthIsClamped)
{
    struct Case {
        float z;
        u16 depth;
    } cases[] = {{0.0f, 0}, {1.0f, 65535}, {0.5f, 32767}, {1.5f, 65535}, {-0.25f, 0}};
    for (const Case& k : cases) {
        RasterCanvas c(16, 16);
        TlVertex v[] = {raster_vertex(0, 0, k.z), raster_vertex(16, 0, k.z), raster_vertex(0, 16, k.z)};
        RasterTarget t = c.target();
        raster_draw_polygons_555(t, nullptr, v, 3, 0, RASTER_FLAG_NO_ZTEST);
        EXPECT_EQ(c.depth_at(3, 3), k.depth) << k.z;
    }
}

TEST(RasterFill, ZeroTexelsAreSkippedAndTheSpanStillSteps)
{
    // A checkerboard page: u steps one texel per pixel, so zeros alternate.
    std::vector<u16> texels(65536);
    for (u32 i = 0; i < 65536; ++i)
        texels[i] = ((i ^ (i >> 8)) & 1) ? 0x1234 : 0;
    RasterPage page{texels.data(), 2, 0};
    struct Case {
        RasterModeKey key;
        bool zeros_skipped;
    } cases[] = {{4, true}, {0, false}, {128 | 24, true}, {5, true}};
    for (const Case& k : cases) {
        RasterCanvas c(40, 8);
        c.clear(0x5555, 0xFFFF);
        // u from 0 at x = 0 to 40 texels at x = 40; v constant at row 0.5.
        fill(c, raster_vertex(0, 0, 0.5f, 0xFFFFFFFF, 0, 0.5f / 256), raster_vertex(40, 0, 0.5f, 0xFFFFFFFF, 40.0f / 256, 0.5f / 256),
             raster_vertex(0, 8, 0.5f, 0xFFFFFFFF, 0, 0.5f / 256), k.key, &page);
        for (i32 x = 0; x < 20; ++x) {
            bool zero = x % 2 == 0;
            if (zero && k.zeros_skipped) {
                EXPECT_EQ(c.at(x, 1), 0x5555) << "key " << k.key << " x " << x;
                EXPECT_EQ(c.depth_at(x, 1), 0xFFFF) << "key " << k.key << " x " << x;
            } else {
                EXPECT_NE(c.at(x, 1), 0x5555) << "key " << k.key << " x " << x;
            }
        }
    }
}

TEST(RasterFill, TextureCoordinatesWrapAtThePageEdge)
{
    std::vector<u16> texels(65536);
    for (u32 i = 0; i < 65536; ++i)
        texels[i] = static_cast<u16>(i | 1);
    RasterPage page{texels.data(), 2, 0};
    struct Case {
        float u, v;
        u16 texel;
    } cases[] = {
        {0.25f, 0.5f, 128 << 8 | 64 | 1}, {1.25f, 0.5f, 128 << 8 | 64 | 1}, {-1.0f / 256, 0, 255},
        {0, -1.0f / 256, 255 << 8 | 1},    {1.0f, 2.0f, 1},                   {-3.75f, 7.5f, 128 << 8 | 64 | 1},
    };
    for (const Case& k : cases) {
        RasterCanvas c(8, 8);
        fill(c, raster_vertex(0, 0, 0.5f, ~0u, k.u, k.v), raster_vertex(8, 0, 0.5f, ~0u, k.u, k.v),
             raster_vertex(0, 8, 0.5f, ~0u, k.u, k.v), 24, &page);
        EXPECT_EQ(c.at(1, 1), k.texel) << k.u << " " << k.v;
    }
}

TEST(RasterFill, ColouredLightIsHeldForEachSpanAtTheLongEdge)
{
    std::vector<u16> white(65536, 0xFFFF);
    RasterPage page{white.data(), 2, 0};
    // Red falls from left to right; the long edge lies left in one triangle
    // and right in the other.
    for (bool long_edge_left : {true, false}) {
        RasterCanvas c(40, 30);
        TlVertex a = raster_vertex(long_edge_left ? 2 : 38, 1, 0.5f, long_edge_left ? 0xFFFF0000 : 0xFF000000);
        TlVertex b = raster_vertex(long_edge_left ? 38 : 2, 15, 0.5f, long_edge_left ? 0xFF000000 : 0xFFFF0000);
        TlVertex d = raster_vertex(long_edge_left ? 2 : 38, 29, 0.5f, long_edge_left ? 0xFFFF0000 : 0xFF000000);
        fill(c, a, b, d, 263, &page);  // lit, flat, coloured: per-channel light held
        for (i32 y = 2; y < 28; ++y) {
            std::set<u16> row;
            for (i32 x = 0; x < 40; ++x)
                if (c.depth_at(x, y) != 0xFFFF)
                    row.insert(c.at(x, y));
            EXPECT_EQ(row.size(), 1u) << "row " << y;
            // At the long edge red is full in one triangle, none in the other.
            EXPECT_EQ(*row.begin() >> 11, long_edge_left ? 30 : 0) << "row " << y;
        }
        // Without the flat bit the intensity (blue, here 0) is stepped per pixel instead.
        RasterCanvas d2(40, 30);
        fill(d2, a, b, d, 257, &page);
        EXPECT_EQ(d2.at(20, 15), 0);
    }
}

TEST(RasterFill, WorkedValues)
{
    std::vector<u16> white(65536, 0xFFFF), red(65536, 0xF800), green(65536, 0x07E0), blue(65536, 0x001F);
    std::vector<u32> white32(65536, 31u << 27 | 0x7E0F81F);
    struct Case {
        const char* what;
        const std::vector<u16>* page;
        RasterModeKey key;
        u32 diffuse;
        u16 destination;
        u16 result;
    } cases[] = {
        {"white lit by 255", &white, 1, 0xFF0000FF, 0, 0xF7BE},
        {"white lit by 128", &white, 1, 0xFF000080, 0, 0x7BEF},
        {"white under red light", &white, 263, 0xFFFF0000, 0, 30 << 11},
        {"opaque blend writes the lit texel", &white, 61, 0xFFFFFFFF, 0x1234, 0xF7BE},
        {"alpha 0 over white carries", &white, 61, 0x00FFFFFF, 0xFFFF, 0xEF7C},
        {"red over red", &red, 61, 0x00FFFFFF, 0xF800, 0xE000},
        {"green over green", &green, 61, 0x00FFFFFF, 0x07E0, 0x0F40},
        {"blue over blue", &blue, 61, 0x00FFFFFF, 0x001F, 0x003C},
        {"intensity 128, alpha 128", &white, 61, 0x80000080, 0xFFFF, 0xEF9D},
        {"unlit texel under a blend keeps 31/32", &white, 56, 0xFFFFFFFF, 0, 0xF7BE},
        {"unlit opaque texel unchanged", &white, 24, 0x00000000, 0, 0xFFFF},
        {"additive saturates green", &green, 128 | 1 | 24, 0xFF0000FF, 0x07E0, 0x07E0},
    };
    for (const Case& k : cases) {
        RasterCanvas c(8, 8);
        c.clear(k.destination, 0xFFFF);
        RasterPage page{k.page->data(), 2, 0};
        fill(c, raster_vertex(0, 0, 0.5f, k.diffuse), raster_vertex(8, 0, 0.5f, k.diffuse),
             raster_vertex(0, 8, 0.5f, k.diffuse), k.key, &page);
        EXPECT_EQ(c.at(1, 1), k.result) << k.what << std::hex << " got " << c.at(1, 1);
    }
    // Untextured additive: green 40 onto green 40 saturates at 63; black is drawn, not skipped.
    RasterCanvas c(8, 8);
    c.clear(40 << 5, 0xFFFF);
    fill(c, raster_vertex(0, 0, 0.5f, 0xFF00A000), raster_vertex(8, 0, 0.5f, 0xFF00A000),
         raster_vertex(0, 8, 0.5f, 0xFF00A000), 128 | 24);
    EXPECT_EQ(c.at(1, 1), 63 << 5);
    c.clear(0x1234, 0xFFFF);
    fill(c, raster_vertex(0, 0, 0.5f, 0xFF000000), raster_vertex(8, 0, 0.5f, 0xFF000000),
         raster_vertex(0, 8, 0.5f, 0xFF000000), 128);
    EXPECT_EQ(c.at(1, 1), 0x1234);
    EXPECT_EQ(c.depth_at(1, 1), 32767) << "untextured additive writes its depth";
    // Texel alpha 31 over vertex alpha 255 still keeps 1/32 of the destination.
    c.clear(0xFFFF, 0xFFFF);
    RasterPage wide{white32.data(), 4, 0};
    std::vector<u32> black32(65536, 31u << 27);
    RasterPage black{black32.data(), 4, 0};
    fill(c, raster_vertex(0, 0, 0.5f, 0xFF0000FF), raster_vertex(8, 0, 0.5f, 0xFF0000FF),
         raster_vertex(0, 8, 0.5f, 0xFF0000FF), 575 & ~RASTER_KEY_COLOURKEY, &black);
    EXPECT_EQ(c.at(1, 1), 0x0020) << "1/32 of white keeps one step of 6-bit green only";
    c.clear(0x0000, 0xFFFF);
    fill(c, raster_vertex(0, 0, 0.5f, 0xFF0000FF), raster_vertex(8, 0, 0.5f, 0xFF0000FF),
         raster_vertex(0, 8, 0.5f, 0xFF0000FF), 575, &wide);
    EXPECT_EQ(c.at(1, 1), 0xF7BE);
}

// The row rule puts row 0's centre a hair above the top vertex; the
// near-horizontal upper edge, extrapolated to it, lies 293 pixels left of the
// buffer. Nothing is written outside the buffer or the triangle's columns.
TEST(RasterFill, SpanEscapeIsClippedToTheTriangleAndTheBuffer)
{
    for (RasterModeKey key : {0u, 1u, 152u, 24u}) {
        RasterCanvas c(640, 480, 320);
        c.clear(0, 0xFFFF);
        std::vector<u16> texels(65536, 0xFFFF);
        RasterPage page{texels.data(), 2, 0};
        fill(c, raster_vertex(5, 0.50005f, 0.5f, ~0u), raster_vertex(600, 0.50015f, 0.5f, ~0u),
             raster_vertex(300, 200, 0.5f, ~0u), key, key == 152 ? nullptr : &page);
        EXPECT_TRUE(c.guards_intact()) << key;
        for (i32 x = 0; x < 4; ++x)
            EXPECT_EQ(c.at(x, 0), 0) << key << " x " << x;
        EXPECT_NE(c.at(300, 100), 0);
    }
}

TEST(RasterFill, TrianglesOffTheTargetDrawOnlyInsideIt)
{
    const float big = 1e30f;
    struct Case {
        const char* what;
        TlVertex a, b, c;
        bool covers_all;
    } cases[] = {
        {"round the whole screen", raster_vertex(-1000, -500), raster_vertex(3000, -400), raster_vertex(-900, 2000), true},
        {"far left", raster_vertex(-5000, 10), raster_vertex(-4000, 20), raster_vertex(-4500, 30), false},
        {"far below", raster_vertex(10, 5000), raster_vertex(20, 6000), raster_vertex(30, 7000), false},
        {"huge coordinates", raster_vertex(-big, -big), raster_vertex(big, 0), raster_vertex(0, big), false},
        {"huge sliver", raster_vertex(0, 0), raster_vertex(big, 1e-30f), raster_vertex(1, 47), false},
        {"across the right edge", raster_vertex(50, 5), raster_vertex(90, 20), raster_vertex(40, 40), false},
    };
    for (const Case& k : cases)
        for (bool rgb565 : {false, true}) {
            RasterCanvas c(64, 48, 16);
            TlVertex v[] = {k.a, k.b, k.c};
            for (auto& x : v)
                x.diffuse = kBlueOne;
            RasterTarget t = c.target();
            draw_fn(rgb565)(t, nullptr, v, 3, 0, kAddNoDepth);
            EXPECT_TRUE(c.guards_intact()) << k.what;
            if (k.covers_all) {
                EXPECT_EQ(covered(c), rect(0, 0, 64, 48)) << k.what;
            }
            for (auto [x, y] : covered(c))
                ASSERT_EQ(c.at(x, y), 1) << k.what;
        }
}

TEST(RasterFill, PitchesBoundTheColumns)
{
    // No guard band: the buffers hold exactly 64 x 48 values, so a write
    // past a row's pitch on the last row would leave the allocation.
    RasterCanvas c(64, 48, 0);
    RasterTarget t = c.target();
    t.width = 1000;
    TlVertex v[] = {raster_vertex(0, 0, 0.5f, kBlueOne), raster_vertex(900, 0, 0.5f, kBlueOne),
                    raster_vertex(0, 900, 0.5f, kBlueOne)};
    raster_draw_polygons_565(t, nullptr, v, 3, 0, 0);
    EXPECT_NE(c.at(63, 47), 0);
}

}  // namespace
