// The demo recording of the level last loaded, named after its wad.
#include "input/demo.h"
#include "input/pad.h"
#include "world/level.h"

#include <cstdio>
#include <cstring>

void demo_load(bool playing)
{
    // No false edges on entry.
    pad_clear_edges();
    demo_reset();
    if (!playing)
        return;
    gDemoPlaying = true;
    // Named after the level's wad: "T1L1M001.wad" plays "T1L1M001.DEM".
    char name[32];
    if (!level_wad_name(&gLevel, name, sizeof name)) {
        gDemoLeft = 0;
        return;
    }
    std::memcpy(std::strrchr(name, '.'), ".DEM", sizeof ".DEM");
    if (std::FILE* f = level_open_wad_file(name)) {
        gDemoCount = demo_read(f, &gDemoRecords);
        std::fclose(f);
    }
    gDemoLeft = static_cast<i32>(gDemoCount);
}
