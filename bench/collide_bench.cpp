// One world tick of a level full of colliding strats: a large grid of floor
// pieces with walls among them, solid platforms among the strats, and every
// other strat moving and testing walls and floor each tick.
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "render/light.h"
#include "tests/fixtures/collision_models.h"
#include "tests/fixtures/map_builder.h"
#include "tests/fixtures/script_asm.h"
#include "tests/fixtures/wad_builder.h"
#include "tests/fixtures/wad_load.h"
#include "world/level.h"
#include "world/map.h"
#include "world/strat.h"
#include "world/vm.h"

#include <benchmark/benchmark.h>

namespace {

// Side of one grid cell in world units; piece positions and strat spawn points are multiples or
// fractions of it.
constexpr i32 kUnit = 4096;

// A side x side grid, a floor in every cell and a wall in every fourth.
bool load_grid_level(u32 side, u32 limit)
{
    addr_space_init();
    mem_level_create();
    mem_heap_create();
    light_lists_create();
    gSoundEnabled = 0;
    vm_clear_globals();
    std::vector<ModelBuilder> models = {collision_floor_model(), collision_wall_model()};
    MapBuilder map;
    map.width = map.depth = side;
    map.strat_limit = limit;
    for (u32 cz = 0; cz < side; ++cz) {
        for (u32 cx = 0; cx < side; ++cx) {
            // Model 0 is the floor and model 1 the wall, so cells where cx + cz is a multiple of 4
            // get both: cell (1, 3) gets two pieces, cell (1, 2) one.
            for (u32 m = 0; m < ((cx + cz) % 4 == 0 ? 2u : 1u); ++m) {
                auto piece = MapBuilder::piece_in_cell(cx, cz, m, static_cast<u32>(models[m].vertices.size()));
                piece.position = {cx * kUnit, 0, cz * kUnit};
                map.pieces.push_back(piece);
            }
        }
    }
    StratBlockBuilder block;
    block.models = {collision_platform_model()};
    // code_offset is read right after this build, so the script is assembled at that offset; the
    // block is built again for the STPC chunk once the words are appended.
    block.build();
    // Walk a little along x each tick.
    ScriptAssembler a(block.code_offset);
    a.label("top").var(34).push(300).op(73).setVar(34).to(43, "top");
    // Both labels branch back to themselves, so no strat ever runs off the end of its code.
    a.label("idle").to(43, "idle");
    for (u32 w : a.finish())
        block.code.u32_(w);
    TextBankBuilder textures;
    textures.flat = 1;
    WadBuilder wad;
    wad.chunk("WFPC", wfpc_chunk(0)).chunk("TEXT", textures.build()).chunk("TRAK", trak_chunk(models));
    wad.chunk("STPC", block.build()).chunk("MAP ", map.build(0)).end();
    level_reset(&gLevel, 0, 0, 0, 0);
    if (!wad_load_bytes(wad.data()))
        return false;
    strat_pool_init(gMap);
    u32 script = gStratCode + block.code_offset;
    // Spawning stops only when strat_spawn returns null, so the number of strats is set by the
    // pool rather than by the grid.
    for (u32 i = 0;; ++i) {
        Pose p{};
        // Multipliers 7 and 13 scatter strats over the cells: with side 64, i = 3 lands in cell
        // (21, 39), at x = 21 * 4096 + 1024 = 87040 and z = 39 * 4096 + 1365 = 161109.
        p.pos[0] = static_cast<i32>((i * 7 % side) * kUnit + kUnit / 4);
        p.pos[1] = kUnit / 8;
        p.pos[2] = static_cast<i32>((i * 13 % side) * kUnit + kUnit / 3);
        SpawnRequest r{nullptr, 0, 0, CREATE_FULL_COLLISION, 0, 0, 0};
        Strat* s = strat_spawn(r, p, script, 2, 0);
        if (!s)
            break;
        // Every eighth strat (i = 0, 8, 16, ...) becomes a solid platform parked on the idle loop;
        // the rest walk and test floor and walls.
        if (i % 8 == 0) {
            s->model = gStratCode + block.model_offsets[0];
            s->stateFlags |= STATE_HAS_FACES;
            s->boundingRadius = 2 * kUnit;
            // Script words are 4 bytes, so a label's word index is scaled to a byte address.
            s->pc = script + 4 * a.index("idle");
        } else {
            s->runFlags |= RUN_FLOOR_TEST | RUN_WALL_TEST;
            s->stateFlags |= STATE_CARRIED;
        }
        // Strat 1 is a walker, since 1 % 8 is not 0.
        if (i == 1)
            playerstrat = s;
    }
    return true;
}

void tear_down_level()
{
    // playerstrat points into the strat pool, so it is cleared before the level and its pools go.
    playerstrat = nullptr;
    level_reset(&gLevel, 0, 0, 0, 0);
    gMap = nullptr;
    mem_heap_destroy();
    mem_level_destroy();
}

void BM_CollideTickFullPool(benchmark::State& state)
{
    if (!load_grid_level(static_cast<u32>(state.range(0)), static_cast<u32>(state.range(1)))) {
        state.SkipWithError("the level did not load");
        return;
    }
    for (auto _ : state)
        strat_update_all();
    state.SetItemsProcessed(static_cast<i64>(state.iterations()));
    state.counters["strats"] = static_cast<double>(gStratCount);
    state.counters["pieces"] = static_cast<double>(gMap->piece_count);
    tear_down_level();
}
// Arguments are the grid side and the strat limit.
BENCHMARK(BM_CollideTickFullPool)->Args({64, 170})->Args({128, 970});

}  // namespace
