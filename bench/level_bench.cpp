// Loading a large generated level wad from a file: thousands of map pieces
// and level models, a strat block of models and animation sets.
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "render/light.h"
#include "tests/fixtures/wad_samples.h"
#include "world/level.h"

#include <benchmark/benchmark.h>

#include <cstdio>

static void BM_LevelLoadLargeWad(benchmark::State& state)
{
    addr_space_init();
    mem_level_create();
    light_lists_create();
    std::vector<u8> wad = wad_large(static_cast<u32>(state.range(0)), static_cast<u32>(state.range(1)), 24, 200).data();
    std::FILE* f = std::tmpfile();
    std::fwrite(wad.data(), 1, wad.size(), f);
    for (auto _ : state) {
        std::rewind(f);
        level_reset(&gLevel, 0, 0, 0, 0);
        if (!level_load_stream(&gLevel, f))
            state.SkipWithError("the wad did not load");
    }
    std::fclose(f);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(wad.size()));
    state.counters["wad_MB"] = static_cast<double>(wad.size()) / (1 << 20);
    mem_level_destroy();
}
BENCHMARK(BM_LevelLoadLargeWad)->Args({4000, 1000})->Args({16000, 4000})->Unit(benchmark::kMillisecond);
