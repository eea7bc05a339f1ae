// Scene frames at 640 x 480 through the renderer on the two devices side by
// side: the software rasterizer (RGB 565) and the OpenGL device on the
// headless back end's EGL context (llvmpipe where there is no GPU). A frame
// is the clear, the queued scene flushed through the ordering table, and
// the frame in memory afterwards (the GL device reads it back), as present
// and screenshots need it. Without a GL context the GL run is skipped.
// Scenes: 1,500 mixed quads, 5,000 small lit textured triangles opaque and
// alpha-blended, and the large lit triangles front to back and back to
// front (bench/large_scene.h). The software device runs on 1, 2, 4 and 8
// threads (gSoftThreads, bands); llvmpipe's threads follow LP_NUM_THREADS.
#include "bench/large_scene.h"
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "core/rd_reader.h"
#include "core/reg_store.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "platform/gl/plat_gl.h"
#include "platform/headless/plat_display_headless.h"
#include "platform/plat_display_backend.h"
#include "render/otable.h"
#include "render/prim.h"
#include "render/render_frame.h"
#include "render/texbank.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/wad_builder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr u32 kWidth = 640, kHeight = 480;

struct Quad {
    float x0, y0, x1, y1, z;
    u32 colour;
    PrimFlags flags;
    bool textured;
};

// 1,500 quads: textured, Gouraud-shaded and alpha-blended thirds.
std::vector<Quad> make_scene()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(0.0f, kWidth - 96.0f), y(0.0f, kHeight - 96.0f), size(16.0f, 96.0f),
        z(0.1f, 0.9f);
    std::vector<Quad> out;
    for (u32 i = 0; i < 1500; ++i) {
        float x0 = x(rng), y0 = y(rng), s = size(rng);
        u32 kind = i % 3;
        PrimFlags flags = kind == 0 ? PRIM_MONO : kind == 2 ? (1u << PRIM_BLEND_SHIFT) | (1u << PRIM_ALPHA_SHIFT) : 0;
        u32 bits = static_cast<u32>(rng());
        u32 colour = kind == 2 ? 0x80000000u | (bits & 0xFFFFFF) : bits | 0xFF000000u;
        out.push_back(Quad{x0, y0, x0 + s, y0 + s, z(rng), colour, flags, kind == 0});
    }
    return out;
}

Bytes make_bank()
{
    std::mt19937 rng(3);
    std::vector<u16> texels(256 * 256);
    for (u16& t : texels)
        t = static_cast<u16>(rng() & 0x7FFF);
    TextBankBuilder t;
    t.page_texels(1, 256, 256, texels).texture(0, 0, -1, 0, 255, 0, 255);
    return t.build();
}

void queue(const std::vector<Quad>& scene)
{
    for (const Quad& q : scene) {
        OrderingTableNode* n = otable_alloc_node(4);
        if (!n)
            return;
        auto* v = addr_ptr<TlVertex>(n->vertices);
        const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
        const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i)
            v[i] = TlVertex{xs[i], ys[i], q.z, 1.0f, i < 2 ? q.colour : q.colour ^ 0x00FFFF00u, 0, us[i], vs[i]};
        n->flags = q.flags | PRIM_FAN;
        n->page = q.textured ? 0 : -1;
        otable_push(n, 0, otable_bucket(q.z));
    }
}

// The large triangles, lit and depth tested, in their order: one bucket
// draws last what it took first, so they go in backwards.
void queue_large(const std::vector<LargeTriangle>& scene)
{
    for (auto t = scene.rbegin(); t != scene.rend(); ++t) {
        OrderingTableNode* n = otable_alloc_node(3);
        if (!n)
            return;
        auto* v = addr_ptr<TlVertex>(n->vertices);
        for (int k = 0; k < 3; ++k)
            v[k] = TlVertex{t->x[k], t->y[k], t->z, 1.0f, t->diffuse, 0, t->u[k], t->v[k]};
        n->flags = PRIM_LIT | PRIM_MONO;
        n->page = 0;
        otable_push(n, 0, 0);
    }
}

// 5,000 lit textured triangles of 20-200 pixels at depths of their own;
// blended: alpha 0x80 with the alpha-weighted blend.
void queue_models(bool blended)
{
    std::mt19937 rng(1);
    auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (int i = 0; i < 5000; ++i) {
        OrderingTableNode* n = otable_alloc_node(3);
        if (!n)
            return;
        auto* v = addr_ptr<TlVertex>(n->vertices);
        const float x = in(10, kWidth - 40), y = in(10, kHeight - 40), size = std::sqrt(in(100, 1000));
        const float xs[3] = {x, x + size, x + size * in(-0.3f, 0.5f)};
        const float ys[3] = {y, y + size * in(-0.3f, 0.3f), y + size};
        const float z = in(0.1f, 0.9f);
        for (int k = 0; k < 3; ++k) {
            const u32 colour = (blended ? 0x80000000u : 0xFF000000u) | (static_cast<u32>(rng()) & 0xFFFFFF) | 0x404040;
            v[k] = TlVertex{xs[k], ys[k], z, 1.0f, colour, 0, in(0, 2), in(0, 2)};
        }
        n->flags = PRIM_LIT | PRIM_MONO | (blended ? (1u << PRIM_BLEND_SHIFT) | (1u << PRIM_ALPHA_SHIFT) : 0u);
        n->page = 0;
        otable_push(n, 0, otable_bucket(z));
    }
}

enum Scene { QUADS, LARGE_FRONT_TO_BACK, LARGE_BACK_TO_FRONT, MODELS, MODELS_BLENDED };

// Opens the device, loads the bank, draws frames, closes everything.
void run(benchmark::State& state, bool gl, Scene which = QUADS, i32 threads = 1)
{
    if (gl && !plat_gl_available()) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    TempDir dir;
    setenv("OSTREVANE_REGISTRY", dir.file("registry.txt").c_str(), 1);
    setenv("OSTREVANE_LOG_DIR", dir.path.c_str(), 1);
    unsetenv("OSTREVANE_PIXEL_LAYOUT");
    headless_display_reset();
    addr_space_init();
    mem_frame_create();
    mem_level_create();
    otable_setup(0, 1, 0.01f, 5.0f);
    headless_display_set_drivers({gl ? headless_gl_driver(kWidth, kHeight) : headless_software_driver(kWidth, kHeight)});
    std::string driver = reg_guid_text(nullptr);
    std::string device = reg_guid_text(gl ? &kPlatGlDeviceGuid : &kPlatSoftwareDeviceGuid);
    gSoftThreads = threads;
    const bool open = disp_enumerate() &&
                      disp_open_choice(driver.c_str(), device.c_str(), 16, 16, {kWidth, kHeight}, {kWidth, kHeight});
    gSoftThreads = 1;
    if (!open || prim_software() == gl) {
        state.SkipWithError("the device did not open");
    } else {
        texbank_clear();
        Bytes bank = make_bank();
        ByteReader r;
        rd_init_memory(&r, bank.data.data(), bank.size());
        texbank_load_file(&r, static_cast<u32>(bank.size()));
        texbank_parse();
        render_reset_states();
        const std::vector<Quad> scene = make_scene();
        const std::vector<LargeTriangle> large = large_triangles(which == LARGE_FRONT_TO_BACK);
        for (auto _ : state) {
            mem_frame_reset();
            otable_clear();
            render_clear();
            if (which == QUADS)
                queue(scene);
            else if (which == MODELS || which == MODELS_BLENDED)
                queue_models(which == MODELS_BLENDED);
            else
                queue_large(large);
            render_frame();
            PlatLock lock{};
            if (plat_surface_lock(gRenderTarget, true, &lock) == PLAT_OK) {
                benchmark::DoNotOptimize(lock.bits[0]);
                plat_surface_unlock(gRenderTarget);
            }
        }
        state.counters["primitives"] = static_cast<double>(which == QUADS                                ? scene.size()
                                                           : which == MODELS || which == MODELS_BLENDED ? 5000
                                                                                                        : large.size());
        texbank_free();
        texbank_clear();
    }
    otable_clear();
    disp_free_drivers();
    mem_level_destroy();
    mem_frame_destroy();
    unsetenv("OSTREVANE_REGISTRY");
    unsetenv("OSTREVANE_LOG_DIR");
}

void BM_SceneFrame_Software(benchmark::State& state)
{
    run(state, false);
}
void BM_SceneFrame_Gl(benchmark::State& state)
{
    run(state, true);
}
BENCHMARK(BM_SceneFrame_Software)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrame_Gl)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, large_front_to_back_software, false, LARGE_FRONT_TO_BACK)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, large_front_to_back_gl, true, LARGE_FRONT_TO_BACK)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, large_back_to_front_software, false, LARGE_BACK_TO_FRONT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, large_back_to_front_gl, true, LARGE_BACK_TO_FRONT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, models_software, false, MODELS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, models_gl, true, MODELS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, models_blended_software, false, MODELS_BLENDED)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, models_blended_gl, true, MODELS_BLENDED)->Unit(benchmark::kMillisecond);
// The software device on 2, 4 and 8 threads.
#define SOFTWARE_THREADS(name, which)                                                                          \
    BENCHMARK_CAPTURE(run, name##_software_2, false, which, 2)->Unit(benchmark::kMillisecond)->UseRealTime(); \
    BENCHMARK_CAPTURE(run, name##_software_4, false, which, 4)->Unit(benchmark::kMillisecond)->UseRealTime(); \
    BENCHMARK_CAPTURE(run, name##_software_8, false, which, 8)->Unit(benchmark::kMillisecond)->UseRealTime()
SOFTWARE_THREADS(quads, QUADS);
SOFTWARE_THREADS(models, MODELS);
SOFTWARE_THREADS(models_blended, MODELS_BLENDED);
SOFTWARE_THREADS(large_front_to_back, LARGE_FRONT_TO_BACK);
SOFTWARE_THREADS(large_back_to_front, LARGE_BACK_TO_FRONT);

} // namespace
