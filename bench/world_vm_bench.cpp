// The script machine on the reference loop and a tight arithmetic and
// branching loop, one world
// tick with a full pool of simple strats, one with a full pool of runaway
// scripts, and the sample level played from its start. The last two run
// with the update pass's budget off (as before it existed) and on.
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "platform/plat_debug.h"
#include "render/light.h"
#include "tests/fixtures/script_asm.h"
#include "tests/world/play_level.h"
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

// The reference loop, as a Lua loop would be written
//   for i = 1, N do x = x + i; if x > L then x = x - L end end
// with i in local 0 and x in local 1: add, compare, conditional subtract,
// increment, branch; 20 instructions a pass when it subtracts, 16 when not.
// Items are the instructions each run reports.
void BM_VmReferenceLoop(benchmark::State& state)
{
    constexpr i32 kLimit = 5000;
    ScriptAssembler a;
    a.label("start").push(0).setLocal(0).push(0).setLocal(1);
    a.label("top").local(1).local(0).op(73).setLocal(1);
    a.local(1).push(kLimit).op(83).to(20, "next");
    a.local(1).push(kLimit).op(74).setLocal(1);
    a.label("next").local(0).push(1).op(73).setLocal(0);
    a.local(0).push(static_cast<i32>(kPasses)).op(79).to(21, "top");
    a.to(43, "start");
    set_up_level(a, 1);
    Strat* s = spawn_at(gStratCode, 2);
    i64 instructions = 0;
    for (auto _ : state) {
        s->runFlags &= ~RUN_YIELD;
        instructions += vm_run(s);
    }
    state.SetItemsProcessed(instructions);
    state.counters["passes"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPasses, benchmark::Counter::kIsRate);
    tear_down_level();
}
BENCHMARK(BM_VmReferenceLoop);

// Script variables of every kind a script reads most: strat fields,
// collision, computed distances and flags, pad and game-wide words; then
// two addresses and a store. Items are variable accesses.
constexpr i16 kReadVars[] = {34, 35, 36, 37, 38, 14, 15, 16, 45, 5, 107, 31, 42, 160, 189, 242};
constexpr i64 kVarAccesses = std::size(kReadVars) + 3;

void BM_VmVariables(benchmark::State& state)
{
    ScriptAssembler a;
    a.label("top").push(0);
    for (i16 n : kReadVars)
        a.var(n).op(73);
    a.setLocal(0);
    a.varAddr(34).varAddr(160).op(73).setLocal(1);
    a.local(0).setVar(187);
    a.to(43, "top");
    set_up_level(a, 1);
    Strat* s = spawn_at(gStratCode, 2);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            s->runFlags &= ~RUN_YIELD;
            vm_run(s);
        }
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()) * 1000 * kVarAccesses);
    tear_down_level();
}
BENCHMARK(BM_VmVariables);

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

// Second argument: 0 runs without a pass budget, 1 with the one in force.
void set_pass_budget(const benchmark::State& state)
{
    gStratPassBudget = state.range(1) ? kStratPassBudget : 0xFFFFFFFF;
}

// Every strat of a full pool loops without yielding, each run stopped by the
// run budget. 12,306 is the largest limit whose pool fits its slot.
void BM_RunawayPoolTick(benchmark::State& state)
{
    ScriptAssembler a;
    a.label("top").local(0).push(1).op(73).setLocal(0).jump("top");
    set_up_level(a, static_cast<u32>(state.range(0)));
    while (spawn_at(gStratCode, 2)) {
    }
    plat_debug_set_hook([](const char*) {});
    set_pass_budget(state);
    for (auto _ : state)
        strat_update_all();
    plat_debug_set_hook(nullptr);
    gStratPassBudget = kStratPassBudget;
    state.counters["strats"] = static_cast<double>(gStratCount);
    tear_down_level();
}
BENCHMARK(BM_RunawayPoolTick)
    ->Args({170, 0})
    ->Args({170, 1})
    ->Args({970, 1})
    ->Args({12306, 1})
    ->Unit(benchmark::kMillisecond);

// The sample level's first 300 ticks, as its test plays them without input.
void BM_SampleLevel300Ticks(benchmark::State& state)
{
    addr_space_init();
    mem_level_create();
    mem_heap_create();
    light_lists_create();
    gSoundEnabled = 0;
    set_pass_budget(state);
    for (auto _ : state) {
        state.PauseTiming();
        play_level_start(nullptr);
        state.ResumeTiming();
        for (int t = 0; t < 300; ++t)
            play_tick();
    }
    gStratPassBudget = kStratPassBudget;
    gLevel.loaded = 1;
    level_reset(&gLevel, 0, 0, 0, 0);
    mem_heap_destroy();
    mem_level_destroy();
}
BENCHMARK(BM_SampleLevel300Ticks)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
