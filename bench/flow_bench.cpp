// A whole play frame of the sample level, as the main loop runs it: the
// game mode's frame (input, the heads-up display, two ticks of strats and
// particles at 30 frames a second) and the software draw and present of the
// world at 640 x 480, on the headless back end, one core.
#include "app/app.h"
#include "core/addr_space.h"
#include "core/frame_clock.h"
#include "core/mem_pools.h"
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
#include <filesystem>
#include <string>

namespace {

// The program's start-up as far as the play mode needs it; false when a
// step fails.
bool start(const std::string& work)
{
    setenv("XDG_RUNTIME_DIR", work.c_str(), 1);
    setenv("XDG_DATA_HOME", work.c_str(), 1);
    setenv("OSTREVANE_REGISTRY", (work + "/registry.txt").c_str(), 1);
    headless_window_reset();
    headless_input_reset();
    headless_display_reset();
    headless_clock_manual(1000000);
    if (!addr_space_init() || !app_create_window() || !disp_enumerate() || !disp_open_startup())
        return false;
    if (!input_init([](u32) {}))
        return false;
    mem_frame_create();
    gMessageFilterOn = 1;
    gAppActive = 1;
    plat_set_program_dir(OSTREVANE_DATA_DIR);
    gCamera = new Camera{0, 0, 0, 0, 0, 0, 0.01f, 5.0f, 60.0f, 0, 0};
    light_lists_create();
    gShell = {app_shutdown, [] { return gShutdownDone != 0; }, app_reset_frame_clock, gApp.keys, gApp.joy_state};
    gGameFlow.mode_init();
    level_load_default_anims();
    gGameMode = MODE_PLAY;
    Zvk.DB = {1, 1, 1, 0};
    gGameFlow.mode_enter();
    return gMap != nullptr && gScreenMetrics.width == 640 && gScreenMetrics.height == 480;
}

void BM_SamplePlayFrame(benchmark::State& state)
{
    std::string work = std::filesystem::temp_directory_path() / ("ostrevane-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    if (!start(work)) {
        state.SkipWithError("the sample level did not start at 640 x 480");
    } else {
        // Which device draws: the software rasterizer unless the settings chose another.
        state.SetLabel(std::string(gDisplayChoice.device->name) + ", " + gDisplayChoice.format->name);
        for (auto _ : state) {
            gFrameTicks = 2;
            mem_frame_reset();
            gRender.otable_clear();
            gGameFlow.mode_frame();
            gRender.screen_draw_overlays();
            if (!app_draw_and_present())
                state.SkipWithError("the frame did not draw");
        }
        // Without a camera strat the frame would only be cleared to black.
        if (!gCameraStrat)
            state.SkipWithError("no camera: the world was not drawn");
    }
    app_shutdown();
    plat_window_destroy(plat_main_window());
    disp_free_drivers();
    delete gCamera;
    gCamera = nullptr;
    std::filesystem::remove_all(work);
}

}  // namespace

BENCHMARK(BM_SamplePlayFrame)->Unit(benchmark::kMillisecond);
