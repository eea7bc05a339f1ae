// One rendered frame on the software device (RGB 565, 640 x 480), on 1, 2,
// 4 and 8 threads (wall time): the sample level as the camera strat sees it after a second of
// play, and a large generated level of floor cells and pillars seen across
// its width.
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "core/reg_store.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "game/game_services.h"
#include "platform/headless/plat_display_headless.h"
#include "platform/plat_display_backend.h"
#include "render/light.h"
#include "render/render_services.h"
#include "tests/fixtures/map_builder.h"
#include "tests/fixtures/model_builder.h"
#include "tests/fixtures/sample_level.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/world/play_level.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// The screen size, used both for the headless driver and for the mode that is opened.
constexpr u32 kWidth = 640, kHeight = 480;
// Span of one map cell in position units: pieces sit at multiples of it, and the camera's
// distances are counted in it.
constexpr i32 kUnit = 4096;

// The headless software display, the pools and the lists a level needs.
bool open_screen(const TempDir& dir, i32 threads)
{
    // Points the store and the log at the temporary folder and drops any pixel layout override, so
    // each run starts from its own empty store.
    setenv("OSTREVANE_REGISTRY", dir.file("registry.txt").c_str(), 1);
    setenv("OSTREVANE_LOG_DIR", dir.path.c_str(), 1);
    unsetenv("OSTREVANE_PIXEL_LAYOUT");
    headless_display_reset();
    // Pools are created frame, level, heap; close_screen destroys them in the reverse order.
    if (!addr_space_init() || !mem_frame_create() || !mem_level_create() || !mem_heap_create())
        return false;
    light_lists_create();
    gSoundEnabled = 0;
    gWorldNear = 0.05f;
    // Static because gCamera keeps the pointer after this function returns.
    static Camera camera{0, 0, 0, 0, 0, 0, 0.05f, 16.0f, 1.0f, 0, 0};
    gCamera = &camera;
    headless_display_set_drivers({headless_software_driver(kWidth, kHeight)});
    if (!disp_enumerate())
        return false;
    // The default driver (null guid) and the software device are chosen by their text forms.
    std::string driver = reg_guid_text(nullptr), device = reg_guid_text(&kPlatSoftwareDeviceGuid);
    // The thread count is set only around the open and put back to 1 afterwards.
    gSoftThreads = threads;
    const bool open = disp_open_choice(driver.c_str(), device.c_str(), 16, 16, {kWidth, kHeight}, {kWidth, kHeight});
    gSoftThreads = 1;
    return open;
}

void close_screen()
{
    // The level is reset while the pools still exist.
    if (gLevel.loaded)
        level_reset(&gLevel, 0, 0, 0, 0);
    disp_free_drivers();
    mem_heap_destroy();
    mem_level_destroy();
    mem_frame_destroy();
}

void frames(benchmark::State& state)
{
    gGameMode = MODE_PLAY;
    for (auto _ : state) {
        // Each frame starts from empty frame memory and cleared tables, so every iteration draws
        // the same work; a failed frame marks the benchmark as errored, but the loop keeps
        // running.
        mem_frame_reset();
        gRender.otable_clear();
        gRender.render_clear();
        if (!gRender.render_frame())
            state.SkipWithError("the frame was not drawn");
    }
    gGameMode = 0;
}

// An n x n level: a floor quad in every cell and a pillar in every fourth
// cell of every fourth row, seen from the middle of one edge.
std::vector<u8> large_level(u32 n)
{
    ModelBuilder floor;
    // A unit square on y = 0 running from z 0 to -1, split into two triangles that share vertex 0;
    // only the first triangle carries POLY_BATCH_START.
    floor.vertex(0, 0, 0).vertex(1, 0, 0).vertex(1, 0, -1).vertex(0, 0, -1);
    floor.triangle(0, 1, 2, 0, POLY_BATCH_START).triangle(0, 2, 3, 0);
    ModelBuilder pillar;
    for (int i = 0; i < 8; ++i)
        pillar.vertex(i & 1 ? 0.75f : 0.25f, i & 2 ? 2.0f : 0.0f, i & 4 ? -0.25f : -0.75f);
    const u16 faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // Each of the six quads is split as a fan from its first corner, with POLY_BATCH_START on the
    // first triangle of each face.
    for (const auto& f : faces)
        pillar.triangle(f[0], f[1], f[2], 1, POLY_BATCH_START).triangle(f[0], f[2], f[3], 1);

    MapBuilder map;
    map.width = map.depth = n;
    map.strat_limit = 16;
    // Pieces total n squared floors plus one pillar wherever both cx and cz are multiples of 4: 64
    // cells gives 4096 + 256 = 4352.
    for (u32 cz = 0; cz < n; ++cz)
        for (u32 cx = 0; cx < n; ++cx) {
            auto piece = MapBuilder::piece_in_cell(cx, cz, 0, 4);
            piece.position = {cx * kUnit, 0, cz * kUnit};
            map.pieces.push_back(piece);
            if (cx % 4 == 0 && cz % 4 == 0) {
                auto p = MapBuilder::piece_in_cell(cx, cz, 1, 8);
                p.position = piece.position;
                map.pieces.push_back(p);
            }
        }
    MapBuilder::Region start;
    start.words[8] = 0x8;
    start.distances = {16u * kUnit, 48u * kUnit, 16u * kUnit, 48u * kUnit};
    start.ambient = {64, 64, 64, 0};
    map.regions.push_back(start);

    StratBlockBuilder block;
    block.code = Bytes{}.zeros(64);
    TextBankBuilder textures;
    textures.texture(0x0001, 0, 0, 0x60, 0xA0, 0x60, 255).texture(0x0001, 0, 0, 0xA0, 0x60, 0x40, 255);
    WadBuilder wad;
    wad.chunk("WFPC", wfpc_chunk(0)).chunk("TEXT", textures.build());
    wad.chunk("TRAK", trak_chunk({floor, pillar})).chunk("STPC", block.build()).chunk("MAP ", map.build(0));
    // The wad is ended before its bytes are taken.
    wad.end();
    return wad.data();
}

void BM_RenderSampleLevelFrame(benchmark::State& state)
{
    TempDir dir;
    if (!open_screen(dir, static_cast<i32>(state.range(0)))) {
        state.SkipWithError("no display");
        return;
    }
    std::vector<u8> wad = sample_level_wad().data;
    if (!play_level_start(&wad)) {
        state.SkipWithError("the level did not load");
        close_screen();
        return;
    }
    gGameMode = MODE_PLAY;
    // Sixty play ticks run before timing; visibility is then updated once, outside the timed loop.
    for (int t = 0; t < 60; ++t)
        play_tick();
    gRender.zone_update_visibility();
    frames(state);
    close_screen();
}
BENCHMARK(BM_RenderSampleLevelFrame)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RenderLargeLevelFrame(benchmark::State& state)
{
    TempDir dir;
    // range(0) is the cell count and range(1) the thread count, taken from the product of
    // arguments below.
    if (!open_screen(dir, static_cast<i32>(state.range(1)))) {
        state.SkipWithError("no display");
        return;
    }
    u32 n = static_cast<u32>(state.range(0));
    std::vector<u8> wad = large_level(n);
    if (!play_level_start(&wad)) {
        state.SkipWithError("the level did not load");
        close_screen();
        return;
    }
    gGameMode = MODE_PLAY;
    gCameraPose = Pose{};
    // The camera sits at the middle of the edge at z = 0 along x, three cells up and two cells
    // behind it, aimed a third of the way in; for 64 cells x = 131072 and the aim z = 262144 / 3 =
    // 87381.
    gCameraPose.pos[0] = static_cast<i32>(n * kUnit / 2);
    gCameraPose.pos[1] = 3 * kUnit;
    gCameraPose.pos[2] = -2 * kUnit;
    gCameraAimPoint[0] = gCameraPose.pos[0];
    gCameraAimPoint[1] = 0;
    gCameraAimPoint[2] = static_cast<i32>(n * kUnit / 3);
    gRender.zone_update_visibility();
    frames(state);
    // Reported after the frames, from the loaded map, or 0 when none is loaded.
    state.counters["pieces"] = static_cast<double>(gMap ? gMap->piece_count : 0);
    close_screen();
}
// Eight runs, one for every pair of cells and threads, timed in wall time because the frame is
// spread over threads.
BENCHMARK(BM_RenderLargeLevelFrame)
    ->ArgsProduct({{64, 128}, {1, 2, 4, 8}})
    ->ArgNames({"cells", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
