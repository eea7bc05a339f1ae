// The software rasterizer on seeded 640 x 480 scenes, both builds: model-like
// textured lists, a full-screen sky, overlay fans, additive and blended
// effects, untextured drawing, large lit triangles front to back and back
// to front (bench/large_scene.h); each scene also with every triangle forced
// through the generic filler, against which the fast paths and the
// specialised loops are measured. Each iteration clears the frame first;
// the clear is measured on its own.
#include "bench/large_scene.h"
#include "core/work_pool.h"
#include "raster/raster.h"
#include "raster/raster_fast.h"
#include "raster/raster_queue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr i32 kWidth = 640, kHeight = 480;

struct Batch {
    std::vector<TlVertex> v;
    u32 polygon_flag;
    RasterFlags flags;
    bool wide_page;  // 32-bit texels
    bool textured;
};

struct Scene {
    std::vector<Batch> batches;
    u64 triangles = 0;
    u64 pixels = 0;  // covered pixels, counted once
};

struct Pages {
    std::vector<u16> narrow = std::vector<u16>(65536);
    std::vector<u32> wide = std::vector<u32>(65536);
    Pages()
    {
        std::mt19937 rng(3);
        for (auto& t : narrow)
            t = rng() % 10 == 0 ? 0 : static_cast<u16>(rng());
        for (auto& t : wide)
            t = rng() % 10 == 0 ? 0 : (rng() & 0xF8000000) | (rng() & 0x7E0F81F);
    }
};
const Pages gPages;

struct Frame {
    std::vector<u16> colour = std::vector<u16>(kWidth * kHeight);
    std::vector<u16> depth = std::vector<u16>(kWidth * kHeight);
    RasterTarget target() { return {colour.data(), depth.data(), kWidth, kWidth, kWidth, kHeight}; }
    void clear()
    {
        std::fill(colour.begin(), colour.end(), 0);
        std::fill(depth.begin(), depth.end(), 0xFFFF);
    }
};

RasterPage page_of(const Batch& b)
{
    return b.wide_page ? RasterPage{gPages.wide.data(), 4, 0} : RasterPage{gPages.narrow.data(), 2, 0};
}

void draw(bool rgb565, Frame& f, const Batch& b)
{
    RasterTarget t = f.target();
    RasterPage page = page_of(b);
    const RasterPage* p = b.textured ? &page : nullptr;
    if (rgb565)
        raster_draw_polygons_565(t, p, b.v.data(), static_cast<i32>(b.v.size()), b.polygon_flag, b.flags);
    else
        raster_draw_polygons_555(t, p, b.v.data(), static_cast<i32>(b.v.size()), b.polygon_flag, b.flags);
}

// Pixels covered, triangle by triangle, with an opaque untextured draw.
void count(Scene& s)
{
    Frame f;
    for (const Batch& b : s.batches) {
        i32 n = static_cast<i32>(b.v.size());
        i32 tris = b.polygon_flag ? std::max(n - 2, 0) : n / 3;
        s.triangles += tris;
        for (i32 i = 0; i < tris; ++i) {
            TlVertex tri[3] = {b.polygon_flag ? b.v[0] : b.v[3 * i], b.v[b.polygon_flag ? i + 1 : 3 * i + 1],
                               b.v[b.polygon_flag ? i + 2 : 3 * i + 2]};
            f.clear();
            RasterTarget t = f.target();
            raster_draw_polygons_565(t, nullptr, tri, 3, 0, RASTER_FLAG_NO_ZTEST | RASTER_FLAG_NO_ZWRITE);
            s.pixels += std::count_if(f.colour.begin(), f.colour.end(), [](u16 c) { return c != 0; });
        }
    }
}

struct Gen {
    std::mt19937 rng;
    explicit Gen(u32 seed) : rng(seed) {}
    float in(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    u32 diffuse(u32 alpha) { return alpha << 24 | (rng() & 0xFFFFFF) | 0x404040; }
    TlVertex at(float x, float y, u32 alpha)
    {
        return {std::clamp(x, 0.0f, float(kWidth)), std::clamp(y, 0.0f, float(kHeight)), in(0, 1), 1, diffuse(alpha), 0,
                in(0, 2), in(0, 2)};
    }
    // A quad as a fan of four, side between lo and hi pixels.
    std::vector<TlVertex> quad(float lo, float hi, u32 alpha)
    {
        float w = in(lo, hi), h = in(lo, hi), x = in(0, kWidth - w), y = in(0, kHeight - h);
        return {at(x, y, alpha), at(x + w, y, alpha), at(x + w, y + h, alpha), at(x, y + h, alpha)};
    }
};

// 5,000 lit textured triangles of 20-200 pixels in lists of 50, keys 5 and 1.
Scene models()
{
    Scene s;
    Gen g(1);
    for (int b = 0; b < 100; ++b) {
        Batch batch{{}, 0, b % 2 ? RasterFlags{RASTER_FLAG_LIT} : RasterFlags{RASTER_FLAG_LIT | RASTER_FLAG_COLOURKEY}, false,
                    true};
        for (int i = 0; i < 50; ++i) {
            float x = g.in(10, kWidth - 30), y = g.in(10, kHeight - 30);
            float size = std::sqrt(g.in(40, 400));
            batch.v.push_back(g.at(x, y, 255));
            batch.v.push_back(g.at(x + size * g.in(0.5f, 1.5f), y + size * g.in(-0.3f, 0.3f), 255));
            batch.v.push_back(g.at(x + size * g.in(-0.3f, 0.5f), y + size * g.in(0.5f, 1.5f), 255));
        }
        s.batches.push_back(batch);
    }
    return s;
}

Scene sky()
{
    Gen g(2);
    Batch b{{g.at(0, 0, 255), g.at(kWidth, 0, 255), g.at(kWidth, kHeight, 255), g.at(0, 0, 255),
             g.at(kWidth, kHeight, 255), g.at(0, kHeight, 255)},
            0, RASTER_FLAG_FLAT | RASTER_FLAG_NO_ZTEST | RASTER_FLAG_NO_ZWRITE, false, true};
    return {{b}};
}

// 300 overlay quads over the overlay's flag words.
Scene overlay()
{
    const struct {
        RasterFlags flags;
        bool wide, textured;
    } kinds[] = {{0x21F, false, true}, {0x23F, false, true}, {0x01D, false, true}, {0x03F, false, true},
                 {0x25F, true, true},  {0x07F, true, true},  {0x03A, false, false}};
    Scene s;
    Gen g(3);
    for (int i = 0; i < 300; ++i) {
        auto k = kinds[i % 7];
        s.batches.push_back({g.quad(16, 64, 96 + g.rng() % 160), 1, k.flags, k.wide, k.textured});
    }
    return s;
}

// 500 effect quads: blended (keys 35, 39) and additive (key 147).
Scene effects()
{
    const RasterFlags kinds[] = {0x023, 0x027, 0x113};
    Scene s;
    Gen g(4);
    for (int i = 0; i < 500; ++i)
        s.batches.push_back({g.quad(8, 40, g.rng() % 256), 1, kinds[i % 3], false, true});
    return s;
}

// Gouraud lists (key 1) and blended fans (key 58).
Scene untextured()
{
    Scene s;
    Gen g(5);
    for (int b = 0; b < 20; ++b) {
        Batch batch{{}, 0, RASTER_FLAG_LIT, false, false};
        for (int i = 0; i < 50; ++i) {
            float x = g.in(10, kWidth - 40), y = g.in(10, kHeight - 40), size = std::sqrt(g.in(100, 1000));
            batch.v.push_back(g.at(x, y, 255));
            batch.v.push_back(g.at(x + size, y + size * g.in(-0.3f, 0.3f), 255));
            batch.v.push_back(g.at(x + size * g.in(-0.3f, 0.5f), y + size, 255));
        }
        s.batches.push_back(batch);
    }
    for (int i = 0; i < 100; ++i)
        s.batches.push_back({g.quad(16, 64, g.rng() % 256), 1, 0x03A, false, false});
    return s;
}

// The large triangles, lit and depth tested (key 1), in lists of 50.
Scene large(bool front_to_back)
{
    Scene s;
    const std::vector<LargeTriangle> tris = large_triangles(front_to_back);
    for (size_t i = 0; i < tris.size(); ++i) {
        if (i % 50 == 0)
            s.batches.push_back({{}, 0, RASTER_FLAG_LIT, false, true});
        const LargeTriangle& t = tris[i];
        for (int k = 0; k < 3; ++k)
            s.batches.back().v.push_back({t.x[k], t.y[k], t.z, 1, t.diffuse, 0, t.u[k], t.v[k]});
    }
    return s;
}

const Scene& scene(int which)
{
    static Scene scenes[] = {models(), sky(), overlay(), effects(), untextured(), large(true), large(false)};
    static bool counted = false;
    if (!counted) {
        for (Scene& s : scenes)
            count(s);
        counted = true;
    }
    return scenes[which];
}

void report(benchmark::State& state, const Scene& s)
{
    state.counters["triangles/s"] = benchmark::Counter(double(s.triangles), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["Mpixels/s"] = benchmark::Counter(double(s.pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Scene(benchmark::State& state, int which, bool rgb565)
{
    const Scene& s = scene(which);
    Frame f;
    for (auto _ : state) {
        f.clear();
        for (const Batch& b : s.batches)
            draw(rgb565, f, b);
        benchmark::DoNotOptimize(f.colour.data());
    }
    report(state, s);
}

// A scene with the fast fillers on their portable scalar path, as on a
// machine without a vector unit.
void BM_SceneScalar(benchmark::State& state, int which, bool rgb565)
{
    const bool vector = gRasterFastVector;
    gRasterFastVector = false;
    BM_Scene(state, which, rgb565);
    gRasterFastVector = vector;
}

// A scene with every triangle handed to the generic filler directly: the
// baseline the fast paths and the specialised loops are measured against,
// on the same geometry.
void BM_SceneGeneric(benchmark::State& state, int which, bool rgb565)
{
    const Scene& s = scene(which);
    Frame f;
    for (auto _ : state) {
        f.clear();
        RasterTarget t = f.target();
        for (const Batch& b : s.batches) {
            RasterPage page = page_of(b);
            RasterModeKey key = raster_mode_key(b.flags);
            const size_t n = b.v.size();
            for (size_t i = 0; i + 2 < n; i += b.polygon_flag ? 1 : 3) {
                const TlVertex* o[3] = {&b.v[b.polygon_flag ? 0 : i], &b.v[i + 1], &b.v[i + 2]};
                std::sort(o, o + 3, [](const TlVertex* a, const TlVertex* c) { return a->y < c->y; });
                (rgb565 ? raster_fill_generic_565 : raster_fill_generic_555)(t, b.textured ? &page : nullptr, o[0],
                                                                               o[1], o[2], key);
            }
        }
        benchmark::DoNotOptimize(f.colour.data());
    }
    report(state, s);
}

// The work pool open on `threads` threads for one benchmark, and the band
// threshold as shipped or forced to 0 (every flush on every thread).
struct BandThreads {
    double saved = gRasterBandWork;
    BandThreads(i32 threads, bool forced)
    {
        work_pool_open(threads);
        if (forced)
            gRasterBandWork = 0.0;
    }
    ~BandThreads()
    {
        gRasterBandWork = saved;
        work_pool_close();
    }
};

void record(RasterQueue& q, const Scene& s, bool rgb565, const RasterTarget& t)
{
    for (const Batch& b : s.batches) {
        RasterPage page = page_of(b);
        raster_queue_push(q, rgb565, t, b.textured ? &page : nullptr, b.v.data(), static_cast<i32>(b.v.size()),
                          b.polygon_flag, b.flags);
    }
}

void run_bands(benchmark::State& state, const Scene& s, bool rgb565)
{
    Frame f;
    RasterQueue q;
    record(q, s, rgb565, f.target());
    state.counters["work"] = raster_queue_work(q, INFINITY);
    q = RasterQueue{};
    for (auto _ : state) {
        f.clear();
        record(q, s, rgb565, f.target());
        raster_queue_flush(q);
        benchmark::DoNotOptimize(f.colour.data());
    }
}

// A scene recorded in a frame list and drawn on a pool of `threads` threads
// with the shipped threshold (wall time): the recording (vertex copies) is
// measured with it.
void BM_SceneBands(benchmark::State& state, int which, bool rgb565, i32 threads)
{
    const BandThreads pool(threads, false);
    run_bands(state, scene(which), rgb565);
    report(state, scene(which));
}

// The first triangles of a scene of triangle lists.
Scene first_triangles(const Scene& whole, size_t triangles)
{
    Scene s;
    for (const Batch& b : whole.batches) {
        if (triangles == 0)
            break;
        Batch part = b;
        part.v.resize(std::min(part.v.size(), triangles * 3));
        triangles -= part.v.size() / 3;
        s.batches.push_back(part);
    }
    return s;
}

// Where bands start to pay: the first triangles of the small models
// (costly pixels, many set-ups) and of the large triangles front to back
// (the cheapest pixels: most fail the depth test eight at a time), always
// split over every thread, against one thread. The smallest work per
// thread at which 2 and 8 threads beat 1 in both sets bounds
// gRasterBandWork from below.
void BM_BandSplit(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const i32 threads = static_cast<i32>(state.range(2));
    const BandThreads pool(threads, true);
    run_bands(state, first_triangles(scene(which), static_cast<size_t>(state.range(1))), true);
    state.counters["work/thread"] = state.counters["work"] / threads;
}

void BM_Clear(benchmark::State& state)
{
    Frame f;
    for (auto _ : state) {
        f.clear();
        benchmark::DoNotOptimize(f.colour.data());
    }
}

BENCHMARK(BM_Clear);
BENCHMARK_CAPTURE(BM_Scene, models_555, 0, false);
BENCHMARK_CAPTURE(BM_SceneGeneric, models_generic_555, 0, false);
BENCHMARK_CAPTURE(BM_Scene, models_565, 0, true);
BENCHMARK_CAPTURE(BM_SceneGeneric, models_generic_565, 0, true);
BENCHMARK_CAPTURE(BM_Scene, sky_555, 1, false);
BENCHMARK_CAPTURE(BM_SceneGeneric, sky_generic_555, 1, false);
BENCHMARK_CAPTURE(BM_Scene, sky_565, 1, true);
BENCHMARK_CAPTURE(BM_SceneGeneric, sky_generic_565, 1, true);
BENCHMARK_CAPTURE(BM_Scene, overlay_555, 2, false);
BENCHMARK_CAPTURE(BM_SceneGeneric, overlay_generic_555, 2, false);
BENCHMARK_CAPTURE(BM_Scene, overlay_565, 2, true);
BENCHMARK_CAPTURE(BM_SceneGeneric, overlay_generic_565, 2, true);
BENCHMARK_CAPTURE(BM_Scene, effects_555, 3, false);
BENCHMARK_CAPTURE(BM_SceneGeneric, effects_generic_555, 3, false);
BENCHMARK_CAPTURE(BM_Scene, effects_565, 3, true);
BENCHMARK_CAPTURE(BM_SceneGeneric, effects_generic_565, 3, true);
BENCHMARK_CAPTURE(BM_Scene, untextured_555, 4, false);
BENCHMARK_CAPTURE(BM_SceneGeneric, untextured_generic_555, 4, false);
BENCHMARK_CAPTURE(BM_Scene, untextured_565, 4, true);
BENCHMARK_CAPTURE(BM_SceneGeneric, untextured_generic_565, 4, true);
BENCHMARK_CAPTURE(BM_Scene, large_front_to_back_555, 5, false);
BENCHMARK_CAPTURE(BM_SceneGeneric, large_front_to_back_generic_555, 5, false);
BENCHMARK_CAPTURE(BM_SceneScalar, models_scalar_565, 0, true);
BENCHMARK_CAPTURE(BM_Scene, large_front_to_back_565, 5, true);
BENCHMARK_CAPTURE(BM_SceneScalar, large_front_to_back_scalar_565, 5, true);
BENCHMARK_CAPTURE(BM_SceneGeneric, large_front_to_back_generic_565, 5, true);
BENCHMARK_CAPTURE(BM_Scene, large_back_to_front_555, 6, false);
BENCHMARK_CAPTURE(BM_SceneGeneric, large_back_to_front_generic_555, 6, false);
BENCHMARK_CAPTURE(BM_Scene, large_back_to_front_565, 6, true);
BENCHMARK_CAPTURE(BM_SceneScalar, large_back_to_front_scalar_565, 6, true);
BENCHMARK_CAPTURE(BM_SceneGeneric, large_back_to_front_generic_565, 6, true);
// Every scene on 1, 2, 4 and 8 threads.
#define SCENE_BANDS(name, which)                                                                 \
    BENCHMARK_CAPTURE(BM_SceneBands, name##_bands1_565, which, true, 1)->UseRealTime(); \
    BENCHMARK_CAPTURE(BM_SceneBands, name##_bands2_565, which, true, 2)->UseRealTime(); \
    BENCHMARK_CAPTURE(BM_SceneBands, name##_bands4_565, which, true, 4)->UseRealTime(); \
    BENCHMARK_CAPTURE(BM_SceneBands, name##_bands8_565, which, true, 8)->UseRealTime()
SCENE_BANDS(models, 0);
SCENE_BANDS(sky, 1);
SCENE_BANDS(overlay, 2);
SCENE_BANDS(effects, 3);
SCENE_BANDS(untextured, 4);
SCENE_BANDS(large_front_to_back, 5);
SCENE_BANDS(large_back_to_front, 6);
BENCHMARK(BM_BandSplit)
    ->ArgsProduct({{0}, {5, 10, 20, 40, 80, 160, 320, 640, 1280, 2560, 5000}, {1, 2, 8}})
    ->ArgsProduct({{5}, {1, 2, 4, 8, 16, 32, 64, 200}, {1, 2, 8}})
    ->ArgNames({"scene", "triangles", "threads"})
    ->UseRealTime();

}  // namespace
