// The script machine on a tight arithmetic and branching loop, and one
// world tick with a full pool of simple strats.
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "tests/fixtures/script_asm.h"
#include "world/map.h"
#include "world/strat.h"
#include "world/vm.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

void set_up_level(ScriptAssembler& a, u32 limit)
{
    addr_space_init();
    mem_level_create();
    mem_heap_create();
    vm_clear_globals();
    std::vector<u32> words = a.finish();
    u32* code = static_cast<u32*>(mem_level_alloc(4 * static_cast<u32>(words.size())));
    std::memcpy(code, words.data(), 4 * words.size());
    gStratCode = addr_of(code);
    gStratCodeSize = 4 * static_cast<u32>(words.size());
    auto* map = static_cast<MapRecord*>(mem_level_alloc(sizeof(MapRecord)));
    std::memset(map, 0, sizeof *map);
    map->strat_limit = limit;
    gMap = map;
    strat_pool_init(map);
}

void tear_down_level()
{
    gMap = nullptr;
    gStratCode = gStratCodeSize = 0;
    mem_heap_destroy();
    mem_level_destroy();
}

Strat* spawn_at(u32 script, u32 locals)
{
    SpawnRequest r{nullptr, 0, 0, 0, 0, 0, 0};
    return strat_spawn(r, Pose{}, script, locals, 0);
}

// 13 instructions a pass: a counter, a 20.12 multiply and divide, a compare
// and a branch; the run yields after 10,000 passes.
constexpr u32 kPasses = 10000;
constexpr u32 kLoopInstructions = 13;

void BM_VmArithmeticLoop(benchmark::State& state)
{
    ScriptAssembler a;
    a.label("start").push(0).setLocal(0);
    a.label("top").local(0).push(1).op(73).setLocal(0);
    a.local(1).push(6144).op(75).push(12288).op(76).setLocal(1);
    a.local(0).push(static_cast<i32>(kPasses)).op(79).to(21, "top");
    a.to(43, "start");
    set_up_level(a, 1);
    Strat* s = spawn_at(gStratCode, 2);
    for (auto _ : state) {
        s->runFlags &= ~RUN_YIELD;
        vm_run(s);
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * kPasses * kLoopInstructions);
    tear_down_level();
}
BENCHMARK(BM_VmArithmeticLoop);

// Every strat of the pool moves, turns, counts and yields each tick.
void BM_StratUpdateAllFullPool(benchmark::State& state)
{
    ScriptAssembler a;
    a.label("top").varAddr(34).op(71).push(4096).op(100);
    a.globalAddr(0).op(71).local(0).push(1).op(73).setLocal(0);
    a.to(43, "top");
    u32 limit = static_cast<u32>(state.range(0));
    set_up_level(a, limit);
    while (spawn_at(gStratCode, 2)) {
    }
    for (auto _ : state)
        strat_update_all();
    state.SetItemsProcessed(static_cast<i64>(state.iterations()));
    state.counters["strats"] = static_cast<double>(gStratCount);
    tear_down_level();
}
BENCHMARK(BM_StratUpdateAllFullPool)->Arg(170)->Arg(970);

}  // namespace
