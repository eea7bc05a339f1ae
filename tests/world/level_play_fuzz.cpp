// Fuzz target: a level wad loaded beside the sample data folder's default
// animations and, when it loads, played headless for a fixed number of
// ticks with a scripted pad: scripts with collision, effects and weather,
// the camera and the text boxes, as the play mode runs them. Every tick is
// also drawn on the software device at a small size, so the renderer reads
// whatever the level holds.
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "core/reg_store.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "game/game_services.h"
#include "platform/headless/plat_display_headless.h"
#include "platform/plat_debug.h"
#include "platform/plat_display_backend.h"
#include "render/light.h"
#include "render/render_services.h"
#include "tests/fixtures/sample_level.h"
#include "tests/fixtures/sample_variants.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fuzz/fuzz_replay.h"
#include "tests/world/play_level.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kTicks = 90;
constexpr int kWalkFrom = 20, kWalkUntil = 60, kJumpAt = 70;
// The smallest mode the display offers.
constexpr u32 kScreenW = 320, kScreenH = 200;

// The pools, the light lists, a camera, and the headless software display,
// with a settings store of the run's own.
bool ready()
{
    static TempDir dir;
    setenv("OSTREVANE_REGISTRY", dir.file("registry.txt").c_str(), 1);
    unsetenv("OSTREVANE_PIXEL_LAYOUT");
    if (!addr_space_init() || !mem_level_create() || !mem_heap_create() || !mem_frame_create())
        return false;
    if (!gMapLightList)
        light_lists_create();
    static Camera camera{0, 0, 0, 0, 0, 0, 0.05f, 16.0f, 1.0f, 0, 0};
    gCamera = &camera;
    gWorldNear = 0.05f;
    // The world frame draws the level in the play mode.
    gGameMode = MODE_PLAY;
    headless_display_reset();
    headless_display_set_drivers({headless_software_driver(kScreenW, kScreenH)});
    if (!disp_enumerate())
        return false;
    std::string driver = reg_guid_text(nullptr), device = reg_guid_text(&kPlatSoftwareDeviceGuid);
    return disp_open_choice(driver.c_str(), device.c_str(), 16, 16, {kScreenW, kScreenH}, {kScreenW, kScreenH});
}

// One frame as the main loop draws it.
void draw()
{
    mem_frame_reset();
    gRender.otable_clear();
    gRender.render_clear();
    gRender.render_frame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ok = ready();
    if (!ok)
        return 0;
    gSoundEnabled = 0;
    plat_debug_set_hook([](const char*) {});
    // Scripts that never yield would otherwise take most of the run.
    gVmRunBudget = 5000;
    std::vector<u8> wad(data, data + size);
    if (play_level_start(&wad)) {
        for (int t = 0; t < kTicks; ++t) {
            play_clear_pad();
            if (t >= kWalkFrom && t < kWalkUntil) {
                gPadStickMagnitude = 181;
                gPadStickDirection = static_cast<u16>(t * 97);
            }
            if (t == kJumpAt)
                gMenuPressed = kSampleJumpButton;
            play_tick();
            draw();
        }
    }
    // Unload as the next level would, so nothing stays pointing into the arena.
    play_clear_pad();
    gLevel.loaded = 1;
    level_reset(&gLevel, 0, 0, 0, 0);
    plat_debug_set_hook(nullptr);
    return 0;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    auto give = [&](const Bytes& b) { add(b.data.data(), b.size()); };
    give(sample_level_wad());
    give(sample_level_piece_yaw(0x80000000u));
    give(sample_level_piece_yaw(0x7FFFFFFFu));
    give(sample_level_piece_at(0x7FFFFFFFu, 0x80000000u, 0x80000000u));
    give(sample_level_runaway(3));
    give(sample_level_spawner(0x80000000u));
}
