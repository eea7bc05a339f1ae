// Fuzz target: whole level wads through the loader, as read from a file.
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "render/light.h"
#include "tests/fixtures/model_builder.h"
#include "tests/fixtures/wad_load.h"
#include "tests/fixtures/wad_samples.h"
#include "tests/fuzz/fuzz_replay.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = addr_space_init() && mem_level_create() != nullptr;
    if (!ready)
        return 0;
    if (!gMapLightList)
        light_lists_create();
    level_reset(&gLevel, 0, 0, 0, 0);
    wad_load_bytes(std::vector<u8>(data, data + size));
    // Unload as the next level would, so nothing stays pointing into the arena.
    gLevel.loaded = 1;
    level_reset(&gLevel, 0, 0, 0, 0);
    return 0;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    auto give = [&](const std::vector<u8>& b) { add(b.data(), b.size()); };
    give(wad_every_chunk().data());
    give(WadBuilder{}.end().data());
    give(wad_large(16, 2, 5, 2).data());
    WadBuilder bad = wad_every_chunk();
    bad.set_chunk_size(3, 7);
    give(bad.data());
    give(WadBuilder{}.chunk("LGHT", LightsBuilder{}.unknown(9).directional(1, 2, 3, 0, 0, 1).build()).end().data());
}
