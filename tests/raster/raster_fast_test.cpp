// The fast paths: values sampled at pixel centres, their own edge rule,
// watertight meshes, the per-pixel rules of each filler, the set-up's edge
// cases, and agreement with the generic filler inside triangles of constant
// attributes.
#include "raster/raster_fast.h"
#include "raster/raster_route.h"
#include "tests/raster/raster_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using DrawFn = void (*)(const RasterTarget&, const RasterPage*, const TlVertex*, i32, u32, RasterFlags);
DrawFn draw_fn(bool rgb565)
{
    return rgb565 ? DrawFn{raster_draw_polygons_565} : DrawFn{raster_draw_polygons_555};
}

// The flag word of a key.
RasterFlags flags_of(RasterModeKey k)
{
    return (k & 0x3F) | ((k & 0x180) << 1) | ((k & 0x200) >> 3);
}

// Per channel c * w >> 5 of a pixel, as the layout's fields hold them.
u32 scale(u32 p, u32 w, bool rgb565)
{
    const u32 r = rgb565 ? 0xF800 : 0x7C00, g = rgb565 ? 0x07E0 : 0x03E0, b = 0x1F;
    return ((((p & r) * w) >> 5) & r) | ((((p & g) * w) >> 5) & g) | ((((p & b) * w) >> 5) & b);
}

struct FastFixture : ::testing::Test {
    std::vector<u16> page = std::vector<u16>(65536);
    RasterPage narrow{page.data(), 2, 0};
    FastFixture()
    {
        std::mt19937 rng(21);
        for (u16& t : page)
            t = static_cast<u16>(rng() % 0xFFFE + 1);  // neither 0 nor 0xFFFF
    }
    // One count per covering triangle, each drawn alone with the copy key.
    void count(RasterCanvas& counts, const std::vector<TlVertex>& list, bool rgb565 = true)
    {
        RasterCanvas one(counts.width, counts.height);
        for (size_t i = 0; i + 2 < list.size(); i += 3) {
            one.clear(0, 0xFFFF);
            RasterTarget t = one.target();
            draw_fn(rgb565)(t, &narrow, &list[i], 3, 0, flags_of(26));
            for (i32 y = 0; y < counts.height; ++y)
                for (i32 x = 0; x < counts.width; ++x)
                    counts.at(x, y) += one.at(x, y) != 0;
        }
    }
};

// Per channel (t * i + d * a) >> 5, for weights that sum to at most 32.
u32 blend(u32 t, u32 i, u32 d, u32 a, bool rgb565)
{
    u32 out = 0;
    for (u32 field : {rgb565 ? 0xF800u : 0x7C00u, rgb565 ? 0x07E0u : 0x03E0u, 0x1Fu})
        out |= (((t & field) * i + (d & field) * a) >> 5) & field;
    return out;
}

// Vertices on planes that put every pixel centre well inside a texel, a
// light step and a depth step: u * 256 = x, v * 256 = y, intensity 2x,
// 255 - alpha = 2y, depth 256y + 64.3. So the pixel at column c, row r
// reads texel (c, r), is lit by c / 4, weighs the destination by r / 4 and
// lies at depth 256r + 192, whatever triangle it belongs to.
TlVertex on_planes(float x, float y)
{
    const u32 blue = static_cast<u32>(2 * x), weight = static_cast<u32>(2 * y);
    return raster_vertex(x, y, (256.0f * y + 64.3f) / 65535.0f, (255 - weight) << 24 | blue, x / 256.0f, y / 256.0f);
}

TEST_F(FastFixture, ValuesAreSampledAtPixelCentres)
{
    std::mt19937 rng(22);
    auto half = [&](u32 limit) { return static_cast<float>(rng() % (limit * 2 + 1)) / 2; };
    for (bool rgb565 : {false, true})
        for (RasterModeKey key : {1u, 5u, 24u, 26u, 33u, 37u, 49u}) {
            for (int run = 0; run < 20; ++run) {
                std::vector<TlVertex> tri = {on_planes(half(64), half(48)), on_planes(half(64), half(48)),
                                             on_planes(half(64), half(48))};
                if (key == 49)
                    for (TlVertex& v : tri)
                        v.diffuse = 0x80000000 | (v.diffuse & 0xFFFFFF);
                RasterCanvas covered(64, 48), c(64, 48);
                covered.clear(0, 0);
                count(covered, tri, rgb565);
                for (i32 y = 0; y < 48; ++y)
                    for (i32 x = 0; x < 64; ++x) {
                        c.at(x, y) = static_cast<u16>(rng());
                        c.depth_at(x, y) = static_cast<u16>(256 * y + 191 + rng() % 3);  // fails, equal, passes
                    }
                RasterCanvas before = c;
                RasterTarget t = c.target();
                const u64 generic = gRasterRouteCount[RASTER_ROUTE_GENERIC];
                draw_fn(rgb565)(t, &narrow, tri.data(), 3, 0, flags_of(key));
                ASSERT_EQ(gRasterRouteCount[RASTER_ROUTE_GENERIC], generic);
                for (i32 y = 0; y < 48; ++y)
                    for (i32 x = 0; x < 64; ++x) {
                        const u32 d = before.at(x, y), stored = before.depth_at(x, y), z = 256 * y + 192;
                        const u32 t = page[(y << 8) | x], i = x >> 2, a = y >> 2;
                        const bool depth = key != 24 && key != 26, passes = !depth || z <= stored;
                        u32 colour = d, depth_after = stored;
                        if (covered.at(x, y) && passes) {
                            switch (key) {
                            case 1:
                            case 5:
                                colour = scale(t, i, rgb565);
                                break;
                            case 24:
                            case 26:
                                colour = t;
                                break;
                            case 33:
                            case 37:
                                colour = blend(t, i, d, a, rgb565);
                                break;
                            case 49: {
                                const u32 halves = rgb565 ? 0xF7DE : 0x7BDE;
                                colour = (scale(t & halves, i, rgb565) + ((d & halves) >> 1)) & 0xFFFF;
                                break;
                            }
                            }
                            if (depth && key != 49)
                                depth_after = z;
                        }
                        ASSERT_EQ(c.at(x, y), colour) << "key " << key << " at " << x << "," << y;
                        ASSERT_EQ(c.depth_at(x, y), depth_after) << "key " << key << " at " << x << "," << y;
                    }
                ASSERT_TRUE(c.guards_intact());
            }
        }
}

// A quad with corners on pixel centres' boundaries: the fast paths leave
// out the centres on its top and left edges and take those on its bottom
// and right, one pixel right and down of what the generic filler draws.
TEST_F(FastFixture, HalfIntegerQuadsShowTheFastEdgeRule)
{
    for (bool rgb565 : {false, true}) {
        const std::vector<TlVertex> quad = {raster_vertex(2.5f, 3.5f), raster_vertex(10.5f, 3.5f),
                                            raster_vertex(10.5f, 9.5f), raster_vertex(2.5f, 3.5f),
                                            raster_vertex(10.5f, 9.5f), raster_vertex(2.5f, 9.5f)};
        RasterCanvas fast(16, 16), generic(16, 16);
        fast.clear(0, 0);
        count(fast, quad, rgb565);
        RasterTarget t = generic.target();
        draw_fn(rgb565)(t, &narrow, quad.data(), 6, 0, flags_of(30));  // no fast path
        for (i32 y = 0; y < 16; ++y)
            for (i32 x = 0; x < 16; ++x) {
                ASSERT_EQ(fast.at(x, y), x >= 3 && x <= 10 && y >= 4 && y <= 9) << x << "," << y;
                ASSERT_EQ(generic.at(x, y) != 0, x >= 2 && x <= 9 && y >= 3 && y <= 8) << x << "," << y;
            }
    }
}

// A jittered mesh over the whole target: every pixel exactly once, from
// column 0 and row 0 to the last column and row, nothing outside.
TEST_F(FastFixture, SharedEdgesCoverTheWholeTargetExactlyOnce)
{
    constexpr int nx = 4, ny = 4;
    for (u32 seed = 1; seed <= 3; ++seed) {
        RasterMesh<nx, ny> grid;
        ASSERT_TRUE((raster_jittered_mesh<nx, ny>(seed, 0, 0, 16, 12, 0xFFFFFFFF, grid)));
        std::vector<TlVertex> list;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                TlVertex tl = grid[j][i], tr = grid[j][i + 1], bl = grid[j + 1][i], br = grid[j + 1][i + 1];
                if ((i + j) % 2 == 0)
                    list.insert(list.end(), {tl, tr, br, tl, br, bl});
                else
                    list.insert(list.end(), {tr, bl, tl, tr, br, bl});
            }
        RasterCanvas c(64, 48);
        c.clear(0, 0);
        count(c, list, seed % 2);
        for (i32 y = 0; y < 48; ++y)
            for (i32 x = 0; x < 64; ++x)
                ASSERT_EQ(c.at(x, y), 1) << "seed " << seed << " at " << x << "," << y;
        ASSERT_TRUE(c.guards_intact());
    }
}

// One pixel inside a triangle of constant attributes, filler by filler.
TEST_F(FastFixture, EachFillerKeepsItsPixelRules)
{
    struct Case {
        const char* what;
        RasterModeKey key;
        u32 diffuse;
        float z;
        u16 texel;
        u16 dest;
        u16 stored;
        u16 colour_after;  // RGB 565
        u16 depth_after;
    } cases[] = {
        {"full light keeps 31/32", 1, 0xFFFFFFFF, 0.5f, 0xFFFF, 0x1234, 0xFFFF, 0xF7BE, 0x7FFF},
        {"intensity 128 halves", 1, 0xFF000080, 0.5f, 0xFFFF, 0x1234, 0xFFFF, 0x7BEF, 0x7FFF},
        {"equal depth passes", 1, 0xFFFFFFFF, 0.5f, 0xFFFF, 0x1234, 0x7FFF, 0xF7BE, 0x7FFF},
        {"nearer stored depth fails", 1, 0xFFFFFFFF, 0.5f, 0xFFFF, 0x1234, 0x7FFE, 0x1234, 0x7FFE},
        {"texel 0 drawn without the key", 1, 0xFFFFFFFF, 0.5f, 0, 0x1234, 0xFFFF, 0, 0x7FFF},
        {"texel 0 skipped with the key", 5, 0xFFFFFFFF, 0.5f, 0, 0x1234, 0xFFFF, 0x1234, 0xFFFF},
        {"depth 0 at z 0", 5, 0xFFFFFFFF, 0.0f, 0xFFFF, 0x1234, 0x0000, 0xF7BE, 0x0000},
        {"depth 65535 at z 1", 5, 0xFFFFFFFF, 1.0f, 0xFFFF, 0x1234, 0xFFFF, 0xF7BE, 0xFFFF},
        {"alpha 255 is the lit texel", 33, 0xFFFFFFFF, 0.5f, 0xFFFF, 0xFFFF, 0xFFFF, 0xF7BE, 0x7FFF},
        {"alpha 0 dark keeps 31/32 of the destination", 33, 0x00000000, 0.5f, 0xFFFF, 0xFFFF, 0xFFFF, 0xF7BE, 0x7FFF},
        {"alpha texel 0 skipped with the key", 37, 0x80FFFFFF, 0.5f, 0, 0x1234, 0xFFFF, 0x1234, 0xFFFF},
        {"half: never stores depth", 49, 0x80000080, 0.5f, 0xFFFF, 0xFFFF, 0xFFFF, 0xF7DE, 0xFFFF},
        {"half: tests depth", 49, 0x80000080, 0.5f, 0xFFFF, 0xFFFF, 0x7FFE, 0xFFFF, 0x7FFE},
        {"copy: texel 0 drawn, depth ignored", 26, 0xFFFFFFFF, 0.5f, 0, 0x1234, 0x0000, 0, 0x0000},
        {"copy: texel unchanged", 24, 0x00000000, 0.5f, 0xABCD, 0x1234, 0x0000, 0xABCD, 0x0000},
    };
    std::vector<u16> flat(65536);
    RasterPage p{flat.data(), 2, 0};
    for (const Case& c : cases) {
        std::fill(flat.begin(), flat.end(), c.texel);
        RasterCanvas canvas(32, 32);
        canvas.at(10, 10) = c.dest;
        canvas.depth_at(10, 10) = c.stored;
        const std::vector<TlVertex> tri = {raster_vertex(1, 1, c.z, c.diffuse), raster_vertex(30, 2, c.z, c.diffuse),
                                           raster_vertex(4, 30, c.z, c.diffuse)};
        RasterTarget t = canvas.target();
        raster_draw_polygons_565(t, &p, tri.data(), 3, 0, flags_of(c.key));
        EXPECT_EQ(canvas.at(10, 10), c.colour_after) << c.what;
        EXPECT_EQ(canvas.depth_at(10, 10), c.depth_after) << c.what;
    }
}

TEST_F(FastFixture, CopyIsTheSameInBothLayoutsAndWrapsThePage)
{
    RasterCanvas a(40, 40), b(40, 40);
    // u * 256 runs from 300: the first column reads texel 44 of its row.
    const std::vector<TlVertex> tri = {raster_vertex(0, 0, 0.5f, 0, 300.0f / 256, 0),
                                       raster_vertex(40, 0, 0.5f, 0, 340.0f / 256, 0),
                                       raster_vertex(0, 40, 0.5f, 0, 300.0f / 256, 40.0f / 256)};
    RasterTarget ta = a.target(), tb = b.target();
    raster_draw_polygons_555(ta, &narrow, tri.data(), 3, 0, flags_of(26));
    raster_draw_polygons_565(tb, &narrow, tri.data(), 3, 0, flags_of(26));
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.at(0, 0), page[44]);
    EXPECT_EQ(a.at(5, 7), page[7 * 256 + 49]);
}

// A triangle 65,000 pixels wide, about as wide as the fast paths' 16.16
// columns allow, with v falling by 1/65536 texel a pixel, so that v's low
// bits carry at almost every pixel of a span, and u held 3/65536 texel
// below texel column 1, so that any of those carries reaching u shows.
// Column c reads texel column 0 and texel row floor(100.95 - (c + 0.5) / 65536).
TEST_F(FastFixture, TheWidestSpansKeepTheirTexels)
{
    constexpr i32 kWidth = 65000, kHeight = 3;
    constexpr double kV0 = 100.95;
    const float u = static_cast<float>((1.0 - 3.0 / 65536) / 256);
    const float v_left = static_cast<float>(kV0 / 256), v_right = static_cast<float>((kV0 - kWidth / 65536.0) / 256);
    const std::vector<TlVertex> tri = {raster_vertex(0, 0, 0.5f, 0xFFFFFFFF, u, v_left),
                                       raster_vertex(kWidth, 0, 0.5f, 0xFFFFFFFF, u, v_right),
                                       raster_vertex(0, kHeight, 0.5f, 0xFFFFFFFF, u, v_left)};
    for (bool rgb565 : {false, true})
        for (RasterModeKey key : {26u, 1u}) {
            RasterCanvas covered(kWidth, kHeight, 1), c(kWidth, kHeight, 1);
            RasterTarget tc = covered.target(), t = c.target();
            const u64 generic = gRasterRouteCount[RASTER_ROUTE_GENERIC];
            draw_fn(rgb565)(tc, &narrow, tri.data(), 3, 0, flags_of(26));
            draw_fn(rgb565)(t, &narrow, tri.data(), 3, 0, flags_of(key));
            ASSERT_EQ(gRasterRouteCount[RASTER_ROUTE_GENERIC], generic);
            i32 checked = 0;
            for (i32 y = 0; y < kHeight; ++y)
                for (i32 x = 0; x < kWidth; ++x) {
                    const double v = kV0 - (x + 0.5) / 65536.0;
                    if (covered.at(x, y) == 0 || std::fabs(v - std::round(v)) < 0.002)
                        continue;
                    const u32 texel = page[(static_cast<u32>(std::floor(v)) & 255) << 8];
                    ASSERT_EQ(c.at(x, y), key == 26 ? texel : scale(texel, 31, rgb565))
                        << "key " << key << " at " << x << "," << y;
                    ++checked;
                }
            EXPECT_GT(checked, 90000);
            EXPECT_TRUE(c.guards_intact());
        }
}

TEST(FastSetup, RowCountsAndSides)
{
    struct Case {
        float y[3];
        i32 upper, lower;
    } cases[] = {
        // Rows from the floor of y + 0.5.
        {{3.6f, 3.8f, 4.4f}, -1, -1},  // one row: nothing
        {{3.2f, 3.4f, 9.7f}, -1, 6},   // top and middle in one row: the lower half only
        {{3.2f, 9.6f, 9.7f}, 6, -1},   // middle and bottom in one row: the upper half only
        {{3.2f, 5.6f, 9.7f}, 2, 3},
    };
    for (const Case& c : cases) {
        FastVertex v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = raster_fast_vertex(raster_vertex(static_cast<float>(5 + 7 * i * i), c.y[i]));
        raster_setup_lit(&v[0], &v[1], &v[2]);
        EXPECT_EQ(gFastUpperRows, c.upper) << c.y[1];
        EXPECT_EQ(gFastLowerRows, c.lower) << c.y[1];
    }
    // Equal ys keep argument order; the side follows the middle vertex.
    FastVertex v[3] = {raster_fast_vertex(raster_vertex(20, 2)), raster_fast_vertex(raster_vertex(10, 2)),
                       raster_fast_vertex(raster_vertex(15, 12))};
    raster_setup_copy(&v[0], &v[1], &v[2]);
    EXPECT_EQ(gFastUpperRows, -1);
    EXPECT_EQ(gFastFirstRow, 3);
    EXPECT_EQ(gFastSide, 1u);  // middle (10, 2) left of the long edge from (20, 2)
    EXPECT_EQ(gFastLongEdge.x >> 16, 20u);  // top: (20, 2), the long edge on the right
}

// The fast paths' corners must lie on the target and inside the pitches of
// the buffers they use; the copy keys use no depth buffer.
TEST(FastRoute, NarrowPitchesKeepTrianglesOffTheFastPaths)
{
    std::vector<u16> texels(65536, 1);
    RasterPage page{texels.data(), 2, 0};
    RasterCanvas c(64, 48);
    const std::vector<TlVertex> tri = {raster_vertex(1, 1), raster_vertex(60, 2), raster_vertex(4, 40)};
    struct Case {
        RasterModeKey key;
        i32 depth_pitch;
        RasterRoute route;
    } cases[] = {
        {1, 64, RASTER_ROUTE_FAST_LIT},
        {1, 59, RASTER_ROUTE_GENERIC},
        {26, 0, RASTER_ROUTE_FAST_COPY},
    };
    for (const Case& k : cases) {
        RasterTarget t = c.target();
        t.depth_pitch = k.depth_pitch;
        u64 before = gRasterRouteCount[k.route];
        raster_draw_polygons_565(t, &page, tri.data(), 3, 0, flags_of(k.key));
        EXPECT_EQ(gRasterRouteCount[k.route], before + 1) << k.key << " " << k.depth_pitch;
    }
}

// Inside a triangle whose attributes are the same at every corner, a fast
// path writes what the generic filler writes: only edges and rounding
// differ between them. The alpha fillers sum both products before
// dropping the remainder, where the generic blend sums two truncated
// products: a channel may come out one above. (The half filler halves the
// destination where the generic blend weighs it 15/32: the two differ by
// design.)
TEST_F(FastFixture, InsideConstantTrianglesTheGenericFillerAgrees)
{
    std::mt19937 rng(23);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (bool rgb565 : {false, true})
        for (RasterModeKey key : {1u, 5u, 24u, 26u, 33u, 37u})
            for (int run = 0; run < 30; ++run) {
                // Intensity up to alpha: the two weights sum to at most 32.
                const u32 alpha = rng() & 255;
                const u32 diffuse = alpha << 24 | (rng() & 0xFFFF00) | (rng() % (alpha + 1));
                // Depth and texel coordinates half-way between steps: the
                // two families round them differently.
                const float z = (static_cast<float>(rng() % 65535) + 0.5f) / 65535.0f;
                const float u = (static_cast<float>(rng() % 1024) + 0.5f) / 256.0f - 2.0f;
                const float v = (static_cast<float>(rng() % 1024) + 0.5f) / 256.0f - 2.0f;
                TlVertex tri[3];
                for (TlVertex& p : tri)
                    p = raster_vertex(uniform(0, 48), uniform(0, 40), z, diffuse, u, v);
                RasterCanvas fast(48, 40), generic(48, 40);
                for (i32 y = 0; y < 40; ++y)
                    for (i32 x = 0; x < 48; ++x) {
                        fast.at(x, y) = generic.at(x, y) = static_cast<u16>(rng());
                        fast.depth_at(x, y) = generic.depth_at(x, y) = static_cast<u16>(rng());
                    }
                RasterTarget tf = fast.target(), tg = generic.target();
                draw_fn(rgb565)(tf, &narrow, tri, 3, 0, flags_of(key));
                TlVertex o[3] = {tri[0], tri[1], tri[2]};
                std::stable_sort(o, o + 3, [](const TlVertex& a, const TlVertex& b) { return a.y < b.y; });
                (rgb565 ? raster_fill_generic_565 : raster_fill_generic_555)(tg, &narrow, &o[0], &o[1], &o[2], key);
                // Interior: the pixel's centre at least a pixel from every edge.
                auto interior = [&](float cx, float cy) {
                    for (int e = 0; e < 3; ++e) {
                        const TlVertex &p = tri[e], &q = tri[(e + 1) % 3], &r = tri[(e + 2) % 3];
                        const double ex = q.x - p.x, ey = q.y - p.y, len = std::hypot(ex, ey);
                        const double side = ex * (cy - p.y) - ey * (cx - p.x);
                        const double other = ex * (r.y - p.y) - ey * (r.x - p.x);
                        if (len == 0 || side * other <= 0 || std::abs(side) / len < 1.0)
                            return false;
                    }
                    return true;
                };
                for (i32 y = 0; y < 40; ++y)
                    for (i32 x = 0; x < 48; ++x)
                        if (interior(x + 0.5f, y + 0.5f)) {
                            const u32 f = fast.at(x, y), g = generic.at(x, y);
                            bool same = f == g;
                            if (key == 33 || key == 37) {
                                same = true;
                                for (u32 field : {rgb565 ? 0xF800u : 0x7C00u, rgb565 ? 0x07E0u : 0x03E0u, 0x1Fu}) {
                                    const u32 one = field & (0u - field), fc = f & field, gc = g & field;
                                    same = same && (fc == gc || fc == gc + one);
                                }
                            }
                            ASSERT_TRUE(same) << "key " << key << " at " << x << "," << y << ": " << f << " " << g;
                            ASSERT_EQ(fast.depth_at(x, y), generic.depth_at(x, y)) << "key " << key;
                        }
            }
}

}  // namespace

// The vector span loop against the portable scalar one: overlapping
// triangles of every fast key with depth, both layouts, over a random frame
// and depth buffer, with colour-key texels, light and weights at their
// extremes (clamped next to a vertex, blend sums that wrap), spans from one
// pixel to the whole width. Both leave the same pixels.
TEST_F(FastFixture, TheVectorLoopDrawsTheScalarLoopsPixels)
{
    const bool vector = gRasterFastVector;
    if (!vector)
        GTEST_SKIP() << "no vector unit";
    std::vector<u16> keyed = page;
    for (size_t i = 0; i < keyed.size(); i += 7)
        keyed[i] = 0;
    const RasterPage keyed_page{keyed.data(), 2, 0};
    std::mt19937 rng(23);
    auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto extreme = [&] { return rng() % 3 == 0 ? (rng() % 2 ? 0xFFu : 0u) : rng() & 0xFF; };
    constexpr i32 kW = 128, kH = 96;
    for (bool rgb565 : {false, true})
        for (RasterModeKey key : {1u, 5u, 33u, 37u, 49u}) {
            std::vector<TlVertex> list;
            for (int i = 0; i < 80; ++i) {
                const float size = i % 10 == 0 ? kW : in(1, 60), x = in(0, kW - size), y = in(0, kH - size * 0.75f);
                const float xs[3] = {x, x + size, x + in(0, size)}, ys[3] = {y + in(0, 4), y + in(0, size * 0.75f), y + size * 0.75f};
                for (int k = 0; k < 3; ++k) {
                    const u32 alpha = key == 49 ? 0x80 : extreme();
                    list.push_back(raster_vertex(std::min(xs[k], float(kW)), std::min(ys[k], float(kH)), in(0, 1), alpha << 24 | (rng() & 0xFFFF00) | extreme(),
                                                 in(0, 4), in(0, 4)));
                }
            }
            RasterCanvas scalar(kW, kH);
            for (i32 y = 0; y < kH; ++y)
                for (i32 x = 0; x < kW; ++x) {
                    scalar.at(x, y) = static_cast<u16>(rng());
                    scalar.depth_at(x, y) = static_cast<u16>(rng());
                }
            RasterCanvas vectored = scalar;
            const u64 generic = gRasterRouteCount[RASTER_ROUTE_GENERIC];
            gRasterFastVector = false;
            draw_fn(rgb565)(scalar.target(), &keyed_page, list.data(), static_cast<i32>(list.size()), 0, flags_of(key));
            gRasterFastVector = true;
            draw_fn(rgb565)(vectored.target(), &keyed_page, list.data(), static_cast<i32>(list.size()), 0, flags_of(key));
            ASSERT_EQ(gRasterRouteCount[RASTER_ROUTE_GENERIC], generic);
            EXPECT_EQ(scalar.colour, vectored.colour) << "key " << key << (rgb565 ? " 565" : " 555");
            EXPECT_EQ(scalar.depth, vectored.depth) << "key " << key << (rgb565 ? " 565" : " 555");
            EXPECT_TRUE(vectored.guards_intact());
        }
    gRasterFastVector = vector;
}
