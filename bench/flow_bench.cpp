// Whole frames of the sample game's screens as the main loop runs them: the
// game mode's frame (input, the heads-up display, two ticks of strats and
// particles at 30 frames a second) and the software draw and present at
// 640 x 480 in either pixel layout, on the headless back end, one core: the
// title, the map select and a level.
#include "app/app.h"
#include "tests/fixtures/sample_data_dir.h"
#include "tests/fixtures/temp_dir.h"
#include "core/addr_space.h"
#include "core/frame_clock.h"
#include "core/mem_pools.h"
#include "core/reg_store.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "game/game_services.h"
#include "input/input_devices.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_input.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/plat_display_headless.h"
#include "platform/plat_files.h"
#include "render/light.h"
#include "render/render_services.h"
#include "world/level.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// The software rasterizer, whatever else the machine offers: the figures
// are the engine's own.
void choose_software_device()
{
    for (ListNode* d = gDisplayDrivers.first; d; d = d->next)
        for (ListNode* v = reinterpret_cast<DisplayDriver*>(d)->devices.first; v; v = v->next) {
            auto* device = reinterpret_cast<RenderDevice*>(v);
            if (device->caps[CAP_SOFTWARE_DEVICE]) {
                reg_set_string("D3DDevice", reg_guid_text(device->guid));
                return;
            }
        }
}

// The program's start-up as far as the mode needs it, then the mode
// entered; false when a step fails.
bool start(const std::string& work, i32 mode, bool rgb555)
{
    setenv("XDG_RUNTIME_DIR", work.c_str(), 1);
    setenv("XDG_DATA_HOME", work.c_str(), 1);
    setenv("OSTREVANE_REGISTRY", (work + "/registry.txt").c_str(), 1);
    setenv("OSTREVANE_LOG_DIR", work.c_str(), 1);
    headless_window_reset();
    headless_input_reset();
    headless_display_reset();
    headless_clock_manual(1000000);
    // The previous run's shut-down is not this one's.
    gShutdownDone = 0;
    if (rgb555)
        setenv("OSTREVANE_PIXEL_LAYOUT", "555", 1);
    else
        unsetenv("OSTREVANE_PIXEL_LAYOUT");
    if (!addr_space_init() || !app_create_window() || !disp_enumerate())
        return false;
    choose_software_device();
    if (!disp_open_startup())
        return false;
    if (!input_init([](u32) {}))
        return false;
    mem_frame_create();
    gMessageFilterOn = 1;
    gAppActive = 1;
    plat_set_program_dir(sample_data_dir());
    gCamera = new Camera{0, 0, 0, 0, 0, 0, 0.01f, 5.0f, 60.0f, 0, 0};
    light_lists_create();
    gShell = {app_shutdown, [] { return gShutdownDone != 0; }, app_reset_frame_clock, gApp.keys, gApp.joy_state};
    gGameFlow.mode_init();
    level_load_default_anims();
    gGameMode = mode;
    Zvk.DB = {1, 1, 1, 0};
    gGameFlow.mode_enter();
    return gMap != nullptr && gScreenMetrics.width == 640 && gScreenMetrics.height == 480;
}

// Arguments: the mode, and 1 for RGB 555 (else 565).
void BM_SampleScreenFrame(benchmark::State& state)
{
    i32 mode = static_cast<i32>(state.range(0));
    bool rgb555 = state.range(1) != 0;
    TempDir work;
    if (work.path.empty() || !start(work.path, mode, rgb555)) {
        state.SkipWithError("the screen did not start at 640 x 480");
    } else {
        std::string label = mode == MODE_TITLE ? "title" : mode == MODE_MAP_SELECT ? "map select" : "level";
        label.append(", ").append(gDisplayChoice.device->name).append(rgb555 ? ", 555" : ", 565");
        state.SetLabel(label);
        for (auto _ : state) {
            gFrameTicks = 2;
            mem_frame_reset();
            gRender.otable_clear();
            gGameFlow.mode_frame();
            gRender.screen_draw_overlays();
            if (!app_draw_and_present())
                state.SkipWithError("the frame did not draw");
        }
        state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        if (gGameMode != mode)
            state.SkipWithError("the screen left its mode while timed");
        // Without a camera strat the frame would only be cleared to black.
        else if (mode != MODE_MAP_SELECT && !gCameraStrat)
            state.SkipWithError("no camera: the world was not drawn");
    }
    app_shutdown();
    plat_window_destroy(plat_main_window());
    disp_free_drivers();
    delete gCamera;
    gCamera = nullptr;
}

}  // namespace

BENCHMARK(BM_SampleScreenFrame)
    ->ArgsProduct({{MODE_TITLE, MODE_MAP_SELECT, MODE_PLAY}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
