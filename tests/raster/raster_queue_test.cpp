// Bands: the row window, and a frame list drawn on several threads against
// the same calls drawn at once on one, on every road and both layouts.
#include "bench/large_scene.h"
#include "core/work_pool.h"
#include "raster/raster_fast.h"
#include "raster/raster_queue.h"
#include "raster/raster_route.h"
#include "tests/raster/raster_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

enum PageKind { PAGE_NONE, PAGE_NARROW, PAGE_WIDE };

struct SceneDraw {
    RasterFlags flags;
    PageKind page;
    u32 polygon_flag;
    std::vector<TlVertex> v;
};

struct Scene {
    std::string name;
    i32 width, height;
    std::vector<SceneDraw> draws;
};

// The flag word of a key: the inverse of the key's permutation.
RasterFlags flags_of(RasterModeKey k)
{
    return (k & 0x3F) | ((k & 0x180) << 1) | ((k & 0x200) >> 3);
}

// Calls down every road: the fast paths (keys 1, 5, 33, 37, 49 at alpha
// 0x80, 24, 26), the fixed-key list loops (30, 49, 53, 529, 533), textured fans,
// untextured lists and fans, and keys only the generic filler draws;
// corners on the target and off it.
Scene mixed_scene()
{
    struct Road {
        RasterModeKey key;
        PageKind page;
        u32 polygon_flag;
    } roads[] = {
        {1, PAGE_NARROW, 0},   {5, PAGE_NARROW, 0},   {33, PAGE_NARROW, 0},  {37, PAGE_NARROW, 0},
        {49, PAGE_NARROW, 0},  {24, PAGE_NARROW, 0},  {26, PAGE_NARROW, 0},  {53, PAGE_NARROW, 0},
        {529, PAGE_WIDE, 0},   {533, PAGE_WIDE, 0},   {29, PAGE_NARROW, 1},  {63, PAGE_NARROW, 1},
        {147, PAGE_NARROW, 1}, {575, PAGE_WIDE, 1},   {1, PAGE_NONE, 0},     {58, PAGE_NONE, 1},
        {3, PAGE_NARROW, 0},   {130, PAGE_NONE, 0},   {263, PAGE_NARROW, 1}, {0, PAGE_NONE, 1},
        {287, PAGE_NARROW, 1}, {319, PAGE_NARROW, 1}, {567, PAGE_WIDE, 1},   {799, PAGE_WIDE, 1},
        {30, PAGE_NARROW, 0},
    };
    Scene s{"mixed", 160, 120, {}};
    std::mt19937 rng(33);
    auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (int i = 0; i < 720; ++i) {
        const Road& r = roads[static_cast<size_t>(i) % std::size(roads)];
        const bool inside = rng() & 1;
        const float margin = inside ? 0.0f : 40.0f;
        const int count = 3 + static_cast<int>(rng() % 4);
        SceneDraw d{flags_of(r.key), r.page, r.polygon_flag, {}};
        const float cx = in(-margin, s.width + margin), cy = in(-margin, s.height + margin);
        const bool alpha_half = rng() & 1;
        for (int k = 0; k < count; ++k) {
            float x = cx + in(-30, 30), y = cy + in(-30, 30);
            if (inside) {
                x = std::clamp(x, 0.0f, static_cast<float>(s.width));
                y = std::clamp(y, 0.0f, static_cast<float>(s.height));
            }
            const u32 alpha = alpha_half ? 0x80u : rng() & 0xFF;
            d.v.push_back(raster_vertex(x, y, in(0, 1), alpha << 24 | (rng() & 0xFFFFFF), in(0, 2), in(0, 2)));
        }
        s.draws.push_back(d);
    }
    return s;
}

// The benchmark's large triangles, lit (the fast path) or blended.
Scene large_scene(bool front_to_back, RasterFlags flags, const char* name)
{
    Scene s{name, 640, 480, {}};
    for (const LargeTriangle& t : large_triangles(front_to_back)) {
        SceneDraw d{flags, PAGE_NARROW, 0, {}};
        for (int k = 0; k < 3; ++k)
            d.v.push_back(raster_vertex(t.x[k], t.y[k], t.z, (t.diffuse & 0xFFFFFF) | 0x80000000u, t.u[k], t.v[k]));
        s.draws.push_back(d);
    }
    return s;
}

struct Pages {
    std::vector<u16> narrow = std::vector<u16>(65536);
    std::vector<u32> wide = std::vector<u32>(65536);
    RasterPage narrow_page{narrow.data(), 2, 0};
    RasterPage wide_page{wide.data(), 4, 0};
    Pages()
    {
        std::mt19937 rng(7);
        for (u16& t : narrow)
            t = (rng() % 8 == 0) ? 0 : static_cast<u16>(rng());
        for (u32& t : wide)
            t = (rng() % 8 == 0) ? 0 : static_cast<u32>(rng());
    }
    const RasterPage* of(PageKind k) const { return k == PAGE_NONE ? nullptr : k == PAGE_WIDE ? &wide_page : &narrow_page; }
};

using Entry = void (*)(const RasterTarget&, const RasterPage*, const TlVertex*, i32, u32, RasterFlags);

// Every call drawn at once into a fresh canvas, the target narrowed to rows.
RasterCanvas draw_direct(const Scene& s, const Pages& pages, bool rgb565, i32 row_lo, i32 row_hi)
{
    RasterCanvas c(s.width, s.height);
    const Entry draw = rgb565 ? Entry{raster_draw_polygons_565} : Entry{raster_draw_polygons_555};
    RasterTarget t = c.target();
    t.row_lo = row_lo;
    t.row_hi = row_hi;
    for (const SceneDraw& d : s.draws)
        draw(t, pages.of(d.page), d.v.data(), static_cast<i32>(d.v.size()), d.polygon_flag, d.flags);
    return c;
}

// The work pool open on some threads for a test, and the band threshold:
// 0 puts every flush on every thread.
struct BandThreads {
    double saved = gRasterBandWork;
    BandThreads(i32 threads, double band_work)
    {
        work_pool_open(threads);
        gRasterBandWork = band_work;
    }
    ~BandThreads()
    {
        gRasterBandWork = saved;
        work_pool_close();
    }
};

void record(RasterQueue& q, const Scene& s, const Pages& pages, bool rgb565, const RasterTarget& t)
{
    for (const SceneDraw& d : s.draws)
        raster_queue_push(q, rgb565, t, pages.of(d.page), d.v.data(), static_cast<i32>(d.v.size()), d.polygon_flag,
                          d.flags);
}

// The scene recorded and flushed on the open pool; the threads the flush
// shared it among in `threads`.
RasterCanvas draw_queued(const Scene& s, const Pages& pages, bool rgb565, i32* threads = nullptr)
{
    RasterCanvas c(s.width, s.height);
    RasterQueue q;
    record(q, s, pages, rgb565, c.target());
    const i32 shared = raster_queue_flush(q);
    if (threads)
        *threads = shared;
    EXPECT_TRUE(q.draws.empty() && q.vertices.empty());
    return c;
}

// The first row whose colour or depth differs, or -1.
i32 first_differing_row(const RasterCanvas& a, const RasterCanvas& b)
{
    for (i32 y = -a.guard; y < a.height + a.guard; ++y)
        for (i32 x = -a.guard; x < a.width + a.guard; ++x) {
            const size_t i = a.index(x, y);
            if (a.colour[i] != b.colour[i] || a.depth[i] != b.depth[i])
                return y;
        }
    return -1;
}

struct PathCase {
    const char* name;
    bool rgb565;
    bool vector;
};
constexpr PathCase kPaths[] = {
    {"555 vector", false, true}, {"565 vector", true, true}, {"555 scalar", false, false}, {"565 scalar", true, false}};

struct VectorSetting {
    bool saved = gRasterFastVector;
    explicit VectorSetting(bool on) { gRasterFastVector = on; }
    ~VectorSetting() { gRasterFastVector = saved; }
};

// A window draws its rows as the whole draw does and leaves every other
// row untouched, on every road.
TEST(RasterRowWindow, DrawsOnlyItsRowsAndThoseAsTheWholeDraw)
{
    const Pages pages;
    const Scene s = mixed_scene();
    struct Window {
        i32 lo, hi;
    } windows[] = {{0, 1}, {37, 38}, {13, 71}, {119, 120}, {-50, 30}, {90, 400}, {60, 60}};
    for (const PathCase& p : kPaths) {
        VectorSetting vector(p.vector);
        const RasterCanvas whole = draw_direct(s, pages, p.rgb565, 0, INT32_MAX);
        const RasterCanvas clear(s.width, s.height);
        for (const Window& w : windows) {
            const RasterCanvas part = draw_direct(s, pages, p.rgb565, w.lo, w.hi);
            for (i32 y = -part.guard; y < part.height + part.guard; ++y) {
                const RasterCanvas& expect = (y >= w.lo && y < w.hi) ? whole : clear;
                for (i32 x = -part.guard; x < part.width + part.guard; ++x) {
                    const size_t i = part.index(x, y);
                    ASSERT_EQ(part.colour[i], expect.colour[i]) << p.name << " window " << w.lo << ".." << w.hi
                                                                << " at " << x << "," << y;
                    ASSERT_EQ(part.depth[i], expect.depth[i]) << p.name << " window " << w.lo << ".." << w.hi
                                                              << " at " << x << "," << y;
                }
            }
        }
    }
}

// The mixed scene takes every route, so that the tests below see each one.
TEST(RasterQueue, MixedSceneTakesEveryRoute)
{
    const Pages pages;
    u64 before[RASTER_ROUTE_COUNT];
    std::copy(std::begin(gRasterRouteCount), std::end(gRasterRouteCount), before);
    draw_direct(mixed_scene(), pages, true, 0, INT32_MAX);
    for (int r = 0; r < RASTER_ROUTE_COUNT; ++r)
        EXPECT_GT(gRasterRouteCount[r] - before[r], 0u) << "route " << r;
}

// The frame list on N threads gives the pixels of each call drawn at once,
// frame after frame on the same threads.
TEST(RasterQueue, BandsOnEveryThreadCountMatchOneThread)
{
    const Pages pages;
    const Scene scenes[] = {mixed_scene(), large_scene(true, RASTER_FLAG_LIT, "large front to back"),
                            large_scene(false, RASTER_FLAG_LIT, "large back to front"),
                            large_scene(false, RASTER_FLAG_LIT | RASTER_FLAG_BLEND, "large blended")};
    for (i32 threads : {1, 2, 3, 8, kWorkPoolMaxThreads}) {
        const BandThreads pool(threads, 0.0);
        for (const Scene& s : scenes)
            for (const PathCase& p : kPaths) {
                VectorSetting vector(p.vector);
                const RasterCanvas one = draw_direct(s, pages, p.rgb565, 0, INT32_MAX);
                ASSERT_TRUE(one.guards_intact());
                for (int frame = 0; frame < 3; ++frame) {
                    i32 shared = 0;
                    const RasterCanvas banded = draw_queued(s, pages, p.rgb565, &shared);
                    EXPECT_EQ(shared, std::min(threads, s.height));
                    EXPECT_EQ(first_differing_row(banded, one), -1)
                        << s.name << ", " << p.name << ", " << threads << " threads, frame " << frame;
                }
            }
    }
}

// A flush takes a thread for each share of its work, as many as the pool
// has at most: a light frame stays on the caller alone.
TEST(RasterQueue, WorkDecidesTheThreads)
{
    const Pages pages;
    const Scene s = large_scene(true, RASTER_FLAG_LIT, "large front to back");
    RasterCanvas c(s.width, s.height);
    RasterQueue q;
    record(q, s, pages, true, c.target());
    const double work = raster_queue_work(q, INFINITY);
    q = RasterQueue{};
    struct Case {
        i32 pool;
        double share;  // of the scene's work
        i32 threads;
    } cases[] = {{8, 2.0, 1}, {8, 0.99, 1}, {8, 0.5, 2}, {8, 0.34, 2}, {8, 0.33, 3},
                 {8, 0.01, 8}, {3, 0.01, 3}, {1, 0.01, 1}, {8, 0.0, 8}};
    for (const Case& k : cases) {
        const BandThreads pool(k.pool, work * k.share);
        i32 shared = 0;
        draw_queued(s, pages, true, &shared);
        EXPECT_EQ(shared, k.threads) << k.pool << " threads, work " << work << ", a thread's share " << k.share;
    }
}

// The estimate: the pixels a triangle covers, at most its box on the
// target, and a charge for each triangle the entry would walk.
TEST(RasterQueue, WorkCountsCoveredPixelsAndTriangles)
{
    RasterCanvas c(100, 100);
    auto work = [&](std::vector<TlVertex> v, u32 polygon_flag) {
        RasterQueue q;
        raster_queue_push(q, true, c.target(), nullptr, v.data(), static_cast<i32>(v.size()), polygon_flag, 0);
        return raster_queue_work(q, INFINITY);
    };
    const double charge = work({raster_vertex(5, 5), raster_vertex(5, 5), raster_vertex(5, 5)}, 0);
    EXPECT_GT(charge, 0.0) << "an empty triangle still costs its set-up";
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        std::vector<TlVertex> v;
        u32 polygon_flag;
        double pixels;  // beside the charges
        int triangles;
    } cases[] = {
        {"right triangle", {raster_vertex(0, 0), raster_vertex(20, 0), raster_vertex(0, 10)}, 0, 100, 1},
        {"two triples and a leftover", {raster_vertex(0, 0), raster_vertex(20, 0), raster_vertex(0, 10),
                                        raster_vertex(0, 0), raster_vertex(10, 0), raster_vertex(0, 10),
                                        raster_vertex(1, 1)}, 0, 150, 2},
        {"fan of a square", {raster_vertex(0, 0), raster_vertex(10, 0), raster_vertex(10, 10), raster_vertex(0, 10)},
         1, 100, 2},
        {"half off the target", {raster_vertex(-200, 0), raster_vertex(100, 0), raster_vertex(-200, 10)}, 0, 1000, 1},
        {"far beyond the target", {raster_vertex(-1e30f, -1e30f), raster_vertex(1e30f, -1e30f),
                                   raster_vertex(0, 1e30f)}, 0, 10000, 1},
        {"wholly off the target", {raster_vertex(200, 0), raster_vertex(300, 0), raster_vertex(200, 50)}, 0, 0, 1},
        {"NaN corner", {raster_vertex(nan, 0), raster_vertex(50, 0), raster_vertex(0, 50)}, 0, 0, 1},
    };
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(work(k.v, k.polygon_flag), k.pixels + k.triangles * charge) << k.name;
}

TEST(RasterQueue, CopiesTheVerticesAndDropsWhatTheEntryIgnores)
{
    RasterCanvas c(32, 32);
    RasterQueue q;
    std::vector<TlVertex> v = {raster_vertex(1, 1), raster_vertex(30, 2), raster_vertex(5, 30)};
    raster_queue_push(q, true, c.target(), nullptr, v.data(), 3, 0, RASTER_FLAG_NO_ZTEST);
    raster_queue_push(q, true, c.target(), nullptr, nullptr, 3, 0, 0);
    raster_queue_push(q, true, c.target(), nullptr, v.data(), 2, 0, 0);
    ASSERT_EQ(q.draws.size(), 1u);
    v[1].x = 2;  // a change after the push is not seen
    const RasterCanvas before = c;
    const BandThreads pool(4, 0.0);
    raster_queue_flush(q);
    EXPECT_NE(first_differing_row(c, before), -1);
    EXPECT_NE(c.at(20, 5), before.colour[before.index(20, 5)]);
    EXPECT_TRUE(c.guards_intact());
}

}  // namespace
