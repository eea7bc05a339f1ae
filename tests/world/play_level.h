#pragma once
// The play mode's level start and one tick of play, headless: what the
// sample level test, the hostile-level tests and the play fuzz target run.
// The default animations come from the data folder the build writes next to
// the program (sample_data_dir()), found as the program finds it.
#include "core/frame_clock.h"
#include "tests/fixtures/sample_data_dir.h"
#include "core/rand.h"
#include "input/pad.h"
#include "platform/plat_files.h"
#include "render/render_services.h"
#include "tests/fixtures/level_play.h"
#include "world/fx.h"
#include "world/level.h"
#include "world/map.h"
#include "world/strat.h"
#include "world/textbox.h"
#include "world/vm.h"

#include <cstring>
#include <vector>

// Loads the level (`wad`'s bytes, or the data folder's level through the
// resolver when null) and starts it; false when the load fails.
inline bool play_level_start(const std::vector<u8>* wad)
{
    plat_set_program_dir(sample_data_dir());
    return level_play_start(wad);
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
