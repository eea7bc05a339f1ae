#pragma once
// The play mode's level start and one tick of play, headless: what the
// sample level test, the hostile-level tests and the play fuzz target run.
// The default animations come from the data folder the build writes next to
// the program (OSTREVANE_DATA_DIR), found as the program finds it.
#include "core/frame_clock.h"
#include "core/rand.h"
#include "input/pad.h"
#include "platform/plat_files.h"
#include "render/render_services.h"
#include "tests/fixtures/wad_load.h"
#include "world/fx.h"
#include "world/level.h"
#include "world/map.h"
#include "world/strat.h"
#include "world/textbox.h"
#include "world/vm.h"

#include <cstring>
#include <vector>

inline void play_clear_pad()
{
    gPadStickMagnitude = 0;
    gPadStickDirection = 0;
    gMenuPressed = 0;
}

// Loads the level (`wad`'s bytes, or the data folder's level through the
// resolver when null) and starts it; false when the load fails.
inline bool play_level_start(const std::vector<u8>* wad)
{
    rand_seed(1);
    play_clear_pad();
    vm_clear_globals();
    plat_set_program_dir(OSTREVANE_DATA_DIR);
    level_load_default_anims();
    level_reset(&gLevel, 0, 0, 0, 0);
    if (!(wad ? wad_load_bytes(*wad) : level_load_wad(&gLevel)))
        return false;
    strat_pool_init(gMap);
    strat_camera_reset();
    textbox_reset_all();
    fx_level_init();
    // The world frame sets the draw range from the start region.
    gDrawRange = 16 * 4096;
    return true;
}

// One tick of play, with the pad words as the caller left them.
inline void play_tick()
{
    ++gTickTotal;
    strat_update_all();
    fx_update_particles();
    strat_camera_to_listener();
    textbox_update_all();
}

// The strat placed by the map's placement `i`, or null when it is gone.
inline Strat* play_placed(u32 i)
{
    u32 addr = gMap->placements + i * static_cast<u32>(sizeof(MapStrat));
    for (Strat* s = strat_at(gStratList); s; s = strat_at(s->next)) {
        if (s->placement == addr)
            return s;
    }
    return nullptr;
}

// A digest (FNV-1a) of every active strat's pose.
inline u64 play_pose_digest()
{
    u64 h = 1469598103934665603ull;
    for (Strat* s = strat_at(gStratList); s; s = strat_at(s->next)) {
        u8 bytes[sizeof(Pose)];
        std::memcpy(bytes, &s->pose, sizeof bytes);
        for (u8 b : bytes)
            h = (h ^ b) * 1099511628211ull;
    }
    return h;
}
