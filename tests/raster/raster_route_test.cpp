// The call: mode keys, the four roads and the route of every key, triangle
// walks of lists and fans, span globals, and the page's texel width.
#include "raster/raster_route.h"
#include "tests/raster/raster_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// The flag word of a key: the inverse of the key's permutation.
RasterFlags flags_of(RasterModeKey k)
{
    // Undoes raster_mode_key bit by bit: key bits 0-5 stay, key bits 7-8 move up to flag bits 8-9,
    // and key bit 9 moves down to flag bit 6, so flag bit 7 is never set. Example: key 959 (0x3BF)
    // gives 0x3F | 0x300 | 0x40 = 0x37F.
    return (k & 0x3F) | ((k & 0x180) << 1) | ((k & 0x200) >> 3);
}

TEST(RasterKey, FlagWordsGiveTheirKeys)
{
    struct Case {
        RasterFlags flags;
        RasterModeKey key;
    } cases[] = {
        {0x080, 0}, {0x040, 512}, {0x300, 384}, {0x3FF, 959}, {0xFFFFFC00, 0}, {0x001, 1}, {0x100, 128}, {0x200, 256},
    };
    // The table pins single bits: 0x080 maps to nothing, 0x040 to 512, 0x100 to 128 and 0x200 to
    // 256, while 0xFFFFFC00 giving 0 shows that bits 10 and up are ignored.
    for (const Case& c : cases)
        EXPECT_EQ(raster_mode_key(c.flags), c.key) << std::hex << c.flags;
    std::set<RasterModeKey> keys;
    // Over all 1024 ten-bit words, key bit 6 is never set and flags_of round-trips each key.
    // Because flag bit 7 is dropped, exactly 512 distinct keys appear.
    for (RasterFlags f = 0; f < 0x400; ++f) {
        RasterModeKey k = raster_mode_key(f);
        EXPECT_EQ(k & 64, 0u);
        EXPECT_EQ(raster_mode_key(flags_of(k)), k);
        keys.insert(k);
    }
    EXPECT_EQ(keys.size(), 512u);
}

// Snapshots the global per-route counters on construction, so a test can read how many triangles
// took each route since then.
struct Probe {
    u64 before[RASTER_ROUTE_COUNT];
    Probe() { std::copy(std::begin(gRasterRouteCount), std::end(gRasterRouteCount), before); }
    u64 count(RasterRoute r) const { return gRasterRouteCount[r] - before[r]; }
    // The one route every counted triangle took, or -1 when they differ.
    int only() const
    {
        // Returns -1 when no route counted anything and -2 as soon as a second route shows a
        // count; otherwise it returns the single route's index.
        int found = -1;
        for (int r = 0; r < RASTER_ROUTE_COUNT; ++r)
            if (count(static_cast<RasterRoute>(r)) != 0) {
                if (found != -1)
                    return -2;
                found = r;
            }
        return found;
    }
};

// Shared setup: a 64x48 canvas and two 65536-texel pages filled with 0x1234, whose second field (4
// or 2) matches the byte size of their elements.
struct RouteFixture : ::testing::Test {
    RasterCanvas canvas{64, 48};
    std::vector<u32> page32 = std::vector<u32>(65536, 0x1234);
    std::vector<u16> page16 = std::vector<u16>(65536, 0x1234);
    RasterPage wide{page32.data(), 4, 0};
    RasterPage narrow{page16.data(), 2, 0};
    // Every corner lies inside the 64x48 target and every alpha is 0x80, the two things the
    // per-triangle fast-path checks below vary.
    std::vector<TlVertex> tri = {raster_vertex(4.25f, 3.25f, 0.5f, 0x80FFFFFF),
                                 raster_vertex(40.25f, 9.25f, 0.5f, 0x80FFFFFF),
                                 raster_vertex(12.25f, 30.25f, 0.5f, 0x80FFFFFF)};

    // Draws the fixture triangle once through the 565 entry, with the key turned back into flags,
    // and reports the one route it took, or -1/-2 as Probe::only does.
    int route(RasterModeKey key, const RasterPage* page, u32 polygon_flag)
    {
        Probe probe;
        RasterTarget t = canvas.target();
        raster_draw_polygons_565(t, page, tri.data(), 3, polygon_flag, flags_of(key));
        return probe.only();
    }
};

// Every key down every road, against the routing tables as written.
TEST_F(RouteFixture, EveryKeyTakesItsRouteOnEveryRoad)
{
    // Membership test for the small key sets below.
    auto in = [](RasterModeKey k, std::initializer_list<RasterModeKey> ks) {
        return std::find(ks.begin(), ks.end(), k) != ks.end();
    };
    for (RasterModeKey k = 0; k < RASTER_KEY_LIMIT; ++k) {
        // Keys with bit 6 set are skipped because raster_mode_key never produces them, as the
        // first test checks.
        if (k & 64)
            continue;
        // Expected route for a textured list (page given, polygon flag 0); any key not listed goes
        // to the generic route.
        int list = RASTER_ROUTE_GENERIC;
        if (k == 1)
            list = RASTER_ROUTE_FAST_LIT;
        else if (k == 5)
            list = RASTER_ROUTE_FAST_LIT_CKEY;
        else if (in(k, {24, 26}))
            list = RASTER_ROUTE_FAST_COPY;
        else if (in(k, {28, 30, 284, 286}))
            list = RASTER_ROUTE_LIST_KEYED_COPY;
        else if (k == 33)
            list = RASTER_ROUTE_FAST_ALPHA;
        else if (k == 37)
            list = RASTER_ROUTE_FAST_ALPHA_CKEY;
        else if (k == 49)
            list = RASTER_ROUTE_FAST_LIT_HALF;  // the fixture's alphas are all 0x80
        else if (k == 53)
            list = RASTER_ROUTE_LIST_BLEND_CKEY;
        else if (in(k, {529, 531, 561, 563}))
            list = RASTER_ROUTE_LIST_TEXEL_ALPHA;
        else if (in(k, {533, 535, 565, 567}))
            list = RASTER_ROUTE_LIST_TEXEL_ALPHA_CKEY;

        // Expected route for a textured fan. A key can name different routes here and in the list
        // table: 533 is LIST_TEXEL_ALPHA_CKEY as a list but FAN_567 as a fan.
        int fan = RASTER_ROUTE_GENERIC;
        if (in(k, {29, 31}))
            fan = RASTER_ROUTE_FAN_29;
        else if (in(k, {61, 63}))
            fan = RASTER_ROUTE_FAN_63;
        else if (in(k, {147, 151}))
            fan = RASTER_ROUTE_FAN_147;
        else if (k == 263)
            fan = RASTER_ROUTE_FAN_263;
        else if (k == 287)
            fan = RASTER_ROUTE_FAN_287;
        else if (k == 319)
            fan = RASTER_ROUTE_FAN_319;
        else if (in(k, {533, 535, 565, 567}))
            fan = RASTER_ROUTE_FAN_567;
        else if (in(k, {541, 543, 573, 575}))
            fan = RASTER_ROUTE_FAN_575;
        else if (k == 799)
            fan = RASTER_ROUTE_FAN_799;

        // Without a page, only keys 1 and 257 get a list fast path, and only 58, 59, 314 and 315
        // get a fan one.
        int plain_list = in(k, {1, 257}) ? RASTER_ROUTE_GOURAUD : RASTER_ROUTE_GENERIC;
        int plain_fan = in(k, {58, 59, 314, 315}) ? RASTER_ROUTE_BLEND : RASTER_ROUTE_GENERIC;

        // ASSERT stops at the first mismatch, so the message names the road and key that failed.
        // Polygon flag 7 is passed on the untextured fan road and is expected to route as a fan,
        // just as 1 does.
        ASSERT_EQ(route(k, &wide, 0), list) << "textured list, key " << k;
        ASSERT_EQ(route(k, &wide, 1), fan) << "textured fan, key " << k;
        ASSERT_EQ(route(k, nullptr, 0), plain_list) << "untextured list, key " << k;
        ASSERT_EQ(route(k, nullptr, 7), plain_fan) << "untextured fan, key " << k;
    }
}

TEST_F(RouteFixture, PerTriangleChoicesFollowTheVertices)
{
    // Key 49 keeps its fast path only when every alpha is exactly 0x80; any other alpha sends it
    // to LIST_BLEND, and a corner off the target sends it to GENERIC. For keys 61 and 63 as fans,
    // 0xF8 or 0xFF on all corners gives FAN_29, while 0xF9 on one corner or 0xF7 on all gives
    // FAN_63.
    struct Case {
        RasterModeKey key;
        u32 polygon_flag;
        u32 alphas[3];
        float x0;  // the first corner's x; the target is 64 wide
        int route;
    } cases[] = {
        {49, 0, {0x80, 0x80, 0x80}, 4.25f, RASTER_ROUTE_FAST_LIT_HALF},
        {49, 0, {0x80, 0x80, 0x81}, 4.25f, RASTER_ROUTE_LIST_BLEND},
        {49, 0, {0x80, 0x80, 0x7F}, 4.25f, RASTER_ROUTE_LIST_BLEND},
        {49, 0, {0x90, 0x90, 0x90}, 4.25f, RASTER_ROUTE_LIST_BLEND},
        {49, 0, {0x80, 0x80, 0x80}, -3.0f, RASTER_ROUTE_GENERIC},
        // Fast paths take only corners on the target, edges included.
        {1, 0, {0xFF, 0xFF, 0xFF}, 0.0f, RASTER_ROUTE_FAST_LIT},
        {1, 0, {0xFF, 0xFF, 0xFF}, -0.0001f, RASTER_ROUTE_GENERIC},
        {1, 0, {0xFF, 0xFF, 0xFF}, 64.0f, RASTER_ROUTE_FAST_LIT},
        {5, 0, {0xFF, 0xFF, 0xFF}, 64.0001f, RASTER_ROUTE_GENERIC},
        {26, 0, {0xFF, 0xFF, 0xFF}, 70.0f, RASTER_ROUTE_GENERIC},
        {61, 1, {0xF8, 0xF8, 0xF8}, 4.25f, RASTER_ROUTE_FAN_29},
        {63, 1, {0xFF, 0xFF, 0xFF}, 4.25f, RASTER_ROUTE_FAN_29},
        {61, 1, {0xF8, 0xF8, 0xF9}, 4.25f, RASTER_ROUTE_FAN_63},
        {63, 1, {0xF7, 0xF7, 0xF7}, 4.25f, RASTER_ROUTE_FAN_63},
        // Loops drawn through the clipping walk take any triangle.
        {53, 0, {0x80, 0x80, 0x80}, -30.0f, RASTER_ROUTE_LIST_BLEND_CKEY},
    };
    for (const Case& c : cases) {
        // The fixture's triangle is reused, so each case rewrites all three alphas (the top byte
        // of diffuse) and x0.
        for (int i = 0; i < 3; ++i)
            tri[i].diffuse = c.alphas[i] << 24 | 0xFFFFFF;
        tri[0].x = c.x0;
        EXPECT_EQ(route(c.key, &wide, c.polygon_flag), c.route) << "key " << c.key << " x " << c.x0;
    }
}

TEST_F(RouteFixture, ListsTakeWholeTriplesAndFansTakeCountLessTwo)
{
    std::vector<TlVertex> v;
    // Seven vertices spread across the canvas; each case draws a prefix of them.
    for (int i = 0; i < 7; ++i)
        v.push_back(raster_vertex(4.25f + 3 * i, 3.25f + (i % 3) * 10, 0.5f));
    // A list draws count / 3 whole triangles, rounded down (7 and 6 give 2, 5 gives 1). A fan
    // draws count - 2. Counts below 3, including zero and negative ones, draw nothing.
    struct Case {
        i32 count;
        u32 polygon_flag;
        u64 triangles;
    } cases[] = {
        {7, 0, 2}, {6, 0, 2}, {5, 0, 1}, {3, 0, 1}, {2, 0, 0}, {0, 0, 0}, {-1, 0, 0},
        {5, 1, 3}, {3, 1, 1}, {2, 1, 0}, {0, 1, 0}, {-1, 1, 0},
    };
    for (const Case& c : cases)
        for (const RasterPage* page : {static_cast<const RasterPage*>(&narrow), static_cast<const RasterPage*>(nullptr)}) {
            Probe probe;
            RasterTarget t = canvas.target();
            raster_draw_polygons_555(t, page, v.data(), c.count, c.polygon_flag, RASTER_FLAG_LIT);
            // Sums across every route, so the check counts the triangles walked regardless of
            // which path drew them.
            u64 total = 0;
            for (int r = 0; r < RASTER_ROUTE_COUNT; ++r)
                total += probe.count(static_cast<RasterRoute>(r));
            EXPECT_EQ(total, c.triangles) << "count " << c.count << " fan " << c.polygon_flag;
        }
}

TEST_F(RouteFixture, FanTrianglesAreVertexZeroWithEachFollowingPair)
{
    // A fan of 5 over disjoint strips: each triangle (0, i+1, i+2) covers
    // its own columns, so the drawn columns show which triangles ran.
    RasterCanvas c(80, 40);
    std::vector<TlVertex> v = {raster_vertex(0.25f, 0.25f, 0.5f, 0xFF000008),
                               raster_vertex(0.25f, 30.25f, 0.5f, 0xFF000008),
                               raster_vertex(20.25f, 30.25f, 0.5f, 0xFF000008),
                               raster_vertex(40.25f, 30.25f, 0.5f, 0xFF000008),
                               raster_vertex(60.25f, 30.25f, 0.5f, 0xFF000008)};
    RasterTarget t = c.target();
    // Additive blending with depth test and depth write off means that a pixel drawn twice would
    // add twice. A column reading 1 therefore shows exactly one triangle covered it.
    raster_draw_polygons_565(t, nullptr, v.data(), 5, 1, RASTER_FLAG_ADD | RASTER_FLAG_NO_ZTEST | RASTER_FLAG_NO_ZWRITE);
    // Row 29 crosses all three: columns 0-19, 20-38 and 39-58, each once.
    for (i32 x = 0; x < 59; ++x)
        EXPECT_EQ(c.at(x, 29), 1) << x;
    // Column 59 stays unwritten on row 29, which bounds the coverage on the right.
    EXPECT_EQ(c.at(59, 29), 0);
}

TEST_F(RouteFixture, SpanGlobalsAreWrittenOnlyByTexturedLists)
{
    // A local whose address marks each span pointer as unwritten; the pitches get 7 for the same
    // reason.
    u16 sentinel;
    auto reset = [&] {
        gSpanColourBuffer = &sentinel;
        gSpanDepthBuffer = &sentinel;
        gSpanTexels = &sentinel;
        gSpanColourPitch = gSpanDepthPitch = 7;
    };
    auto untouched = [&] {
        return gSpanColourBuffer == &sentinel && gSpanDepthBuffer == &sentinel && gSpanTexels == &sentinel &&
               gSpanColourPitch == 7 && gSpanDepthPitch == 7;
    };
    RasterFrame frame = canvas.frame();
    RasterTarget t = canvas.target();
    reset();
    // A textured fan and an untextured list, each with three vertices, leave every span global as
    // reset.
    raster_draw_polygons_555(&frame, t.depth, &narrow, t.colour_pitch, t.depth_pitch, tri.data(), 3, 1, nullptr, 1);
    EXPECT_TRUE(untouched()) << "textured fan";
    raster_draw_polygons_555(&frame, t.depth, nullptr, t.colour_pitch, t.depth_pitch, tri.data(), 3, 0, nullptr, 1);
    EXPECT_TRUE(untouched()) << "untextured list";
    // A textured list sets the span globals even with a vertex count of 0, when no triangle is
    // drawn. They get the target's buffers, the 16-bit page's texels, and each pitch doubled, the
    // byte size of a 16-bit pixel.
    raster_draw_polygons_555(&frame, t.depth, &narrow, t.colour_pitch, t.depth_pitch, tri.data(), 0, 0, nullptr, 1);
    EXPECT_EQ(gSpanColourBuffer, t.colour);
    EXPECT_EQ(gSpanDepthBuffer, t.depth);
    EXPECT_EQ(gSpanTexels, page16.data());
    EXPECT_EQ(gSpanColourPitch, static_cast<u32>(t.colour_pitch) * 2);
    EXPECT_EQ(gSpanDepthPitch, static_cast<u32>(t.depth_pitch) * 2);
}

TEST_F(RouteFixture, TheCallersVerticesAreOnlyRead)
{
    // Four vertices on a list give one triangle plus a leftover vertex. Each key, including 0 for
    // the generic route, must leave all four unchanged byte for byte.
    std::vector<TlVertex> v = tri;
    v.push_back(raster_vertex(1, 1));
    for (RasterModeKey k : {1u, 5u, 24u, 26u, 33u, 37u, 49u, 53u, 529u, 0u}) {
        std::vector<TlVertex> before = v;
        RasterTarget t = canvas.target();
        raster_draw_polygons_555(t, &wide, v.data(), 4, 0, flags_of(k));
        EXPECT_EQ(std::memcmp(before.data(), v.data(), v.size() * sizeof(TlVertex)), 0) << k;
    }
}

TEST_F(RouteFixture, TexelAlphaOnA16BitPageDrawsWithThe16BitRules)
{
    // The 16-bit page is exactly 128 KiB: a 32-bit read would run past it.
    RasterCanvas expect(64, 48);
    RasterTarget te = expect.target();
    // Reference image: the same draw with the texel-alpha flag cleared.
    raster_draw_polygons_565(te, &narrow, tri.data(), 3, 0, flags_of(529) & ~RASTER_FLAG_TEXEL_ALPHA);
    for (u32 polygon_flag : {0u, 1u}) {
        canvas.clear(0, 0xFFFF);
        RasterTarget t = canvas.target();
        Probe probe;
        // With a 16-bit page, the texel-alpha key must not take its 32-bit path. Debug builds stop
        // with a message containing "32-bit"; release builds fall back to the generic route and
        // draw exactly the reference image, for lists and fans alike.
        EXPECT_DEBUG_DEATH(raster_draw_polygons_565(t, &narrow, tri.data(), 3, polygon_flag, flags_of(529)), "32-bit");
#ifdef NDEBUG
        EXPECT_EQ(probe.only(), RASTER_ROUTE_GENERIC);
        EXPECT_EQ(canvas.colour, expect.colour);
#endif
    }
}

TEST_F(RouteFixture, NonFiniteTrianglesAreDropped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each of x, y, z, u and v of vertex 1 is set in turn to NaN, +inf and -inf.
    for (int field = 0; field < 5; ++field)
        for (float bad : {nan, inf, -inf}) {
            std::vector<TlVertex> v = tri;
            float* f[] = {&v[1].x, &v[1].y, &v[1].z, &v[1].u, &v[1].v};
            *f[field] = bad;
            canvas.clear(0, 0xFFFF);
            Probe probe;
            RasterTarget t = canvas.target();
            raster_draw_polygons_555(t, &narrow, v.data(), 3, 0, RASTER_FLAG_LIT);
            // No route is counted and every colour pixel is still 0 or the canvas guard value, so
            // the triangle was dropped before any pixel was written.
            EXPECT_EQ(probe.only(), -1) << field;
            EXPECT_TRUE(std::all_of(canvas.colour.begin(), canvas.colour.end(),
                                    [](u16 c) { return c == 0 || c == RASTER_GUARD_VALUE; }));
        }
    // Untextured calls do not read u and v, so garbage there draws.
    std::vector<TlVertex> v = tri;
    v[0].u = nan;
    Probe probe;
    RasterTarget t = canvas.target();
    // Without a page, the NaN in u is not looked at, so the triangle still draws through the
    // Gouraud route.
    raster_draw_polygons_555(t, nullptr, v.data(), 3, 0, RASTER_FLAG_LIT);
    EXPECT_EQ(probe.only(), RASTER_ROUTE_GOURAUD);
}

}  // namespace
