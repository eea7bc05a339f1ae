// Fuzz target: a level wad loaded beside the sample data folder's default
// animations and, when it loads, played headless for a fixed number of
// ticks with a scripted pad: scripts with collision, effects and weather,
// the camera and the text boxes, as the play mode runs them.
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "platform/plat_debug.h"
#include "render/light.h"
#include "tests/fixtures/sample_level.h"
#include "tests/fixtures/sample_variants.h"
#include "tests/fuzz/fuzz_replay.h"
#include "tests/world/play_level.h"

#include <vector>

namespace {

constexpr int kTicks = 90;
constexpr int kWalkFrom = 20, kWalkUntil = 60, kJumpAt = 70;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = addr_space_init() && mem_level_create() != nullptr && mem_heap_create() != nullptr;
    if (!ready)
        return 0;
    if (!gMapLightList)
        light_lists_create();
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
    give(sample_level_runaway(3));
    give(sample_level_spawner(0x80000000u));
}
