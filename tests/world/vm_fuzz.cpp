// Random script code in a small level: three strats run it for a bounded
// number of ticks. Input: four set-up bytes (special strats, collision,
// start offsets), then code words whose opcodes are folded into 0..447 so
// that most reach a handler and some stay out of range.
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "platform/plat_debug.h"
#include "tests/fixtures/script_asm.h"
#include "tests/fuzz/fuzz_replay.h"
#include "world/fx.h"
#include "world/level.h"
#include "world/map.h"
#include "world/strat.h"
#include "world/textbox.h"
#include "world/vm.h"

#include <cstring>
#include <vector>

namespace {

// Fuzz target that builds a small level in the level arena from its input and runs three strats
// over random script code. The code words keep their upper half, and their low half is reduced mod
// 448 so that most opcodes hit a handler. Byte 0 picks which strats become player, camera and
// register1 (bits 0 to 2), gives each strat flags 0x40000 | 0x8000 (bits 3 to 5), and sets the
// trigger shift (bits 0 and 1). Bytes 1 to 3 pick the start words. Each input runs kTicks ticks of
// strat, particle, camera and text updates, then the level is torn down. The seed hook writes
// assembled scripts in the same layout.
constexpr int kTicks = 8;

template <class T>
T* take(u32 count)
{
    // Zeroed so every field the engine reads that is not set below starts at 0.
    void* p = mem_level_alloc(count * sizeof(T));
    std::memset(p, 0, count * sizeof(T));
    return static_cast<T*>(p);
}

void set_up_level(const u8* words, u32 count)
{
    // The arena and heap are created on first use and only reset on later inputs.
    if (!gLevelArena.base)
        mem_level_create();
    mem_level_reset();
    if (!gBlockHeap)
        mem_heap_create();
    vm_clear_globals();
    u32* code = take<u32>(count);
    std::memcpy(code, words, 4 * count);
    for (u32 i = 0; i < count; ++i)
        code[i] = (code[i] & 0xFFFF0000u) | ((code[i] & 0xFFFF) % 448);
    gStratCode = addr_of(code);
    gStratCodeSize = 4 * count;
    MapRecord* map = take<MapRecord>(1);
    Waypoint* w = take<Waypoint>(2);
    // The two waypoints link to each other in both directions.
    w[0].next = addr_of(&w[1]);
    w[1].prev = addr_of(&w[0]);
    map->waypoints = addr_of(w);
    map->waypoint_count = 2;
    MapRegion* r = take<MapRegion>(1);
    map->regions = addr_of(r);
    map->region_count = 1;
    map->strat_limit = 6;
    gMap = map;
    strat_pool_init(map);
    // Particles, emitters, weather, trails and the text boxes for the
    // effect and text commands.
    gParticleCount = 200;
    gDropCount = 100;
    fx_level_init();
    textbox_reset_all();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Eight bytes is the minimum: four setup bytes and one code word.
    if (size < 8 || !addr_space_init())
        return 0;
    // Traces are discarded so that runs do not print.
    plat_debug_set_hook([](const char*) {});
    gVmRunBudget = 500;
    // Only whole words after the setup bytes count; any trailing bytes are ignored.
    u32 count = static_cast<u32>((size - 4) / 4);
    set_up_level(data + 4, count);
    u8 setup = data[0];
    Strat* strats[3] = {};
    for (int i = 0; i < 3; ++i) {
        // The modulus keeps every start inside the code.
        u32 start = data[1 + i] % count;
        u32 flags = (setup & (1u << (3 + i))) ? 0x40000u | 0x8000u : 0;
        SpawnRequest req{nullptr, 0, 2, flags, 2, 0, 0};
        strats[i] = strat_spawn(req, Pose{}, gStratCode + 4 * start, 4, 0);
        if (strats[i]) {
            strats[i]->wpCurrent = strats[i]->wpHead = gMap->waypoints;
            // The trigger's first field is 2 << (setup & 3), so 2, 4, 8 or 16, and its target is
            // the word at half the start offset.
            if (auto* t = addr_ptr<TriggerSlot>(strats[i]->triggers))
                *t = {2u << (setup & 3), 8192, gStratCode + 4 * (start / 2), 4096};
        }
    }
    playerstrat = (setup & 1) ? strats[0] : nullptr;
    gCameraStrat = (setup & 2) ? strats[1] : nullptr;
    gStratRegister1 = (setup & 4) ? strats[2] : nullptr;
    // Strat 2 is always the camera target, whatever the setup bits say.
    gCameraTargetStrat = strats[2];
    for (int t = 0; t < kTicks; ++t) {
        strat_update_all();
        fx_update_particles();
        strat_camera_to_listener();
        textbox_update_all();
    }
    // The pool and map globals are cleared so the next input starts from an empty world.
    strat_pool_reset();
    map_reset_globals();
    plat_debug_set_hook(nullptr);
    return 0;
}

static void add_script(void (*add)(const uint8_t*, size_t), u8 setup, ScriptAssembler& a)
{
    std::vector<u32> words = a.finish();
    // The setup byte, then start words 0, 3 and 5.
    std::vector<u8> bytes = {setup, 0, 3, 5};
    bytes.resize(4 + 4 * words.size());
    std::memcpy(bytes.data() + 4, words.data(), 4 * words.size());
    add(bytes.data(), bytes.size());
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    ScriptAssembler loop;
    // Adds 1.0 to global 0, divides it by 3.0 into local 1, and loops while the result is below 7.
    loop.label("top").globalAddr(0).op(71).global(0).push(12288).op(76).setLocal(1).local(1).push(7).op(79);
    loop.to(21, "top").op(43, -1);
    add_script(add, 0x3F, loop);

    ScriptAssembler spawns;
    // Spawns a copy of itself with 224, then moves in the list, waits, writes a variable and
    // removes itself.
    spawns.label("top").push(1).pushCodeAddr("top").spawn(224, 1, 2, 0, 0x8000, 0).op(244).wait(1);
    spawns.varAddr(36).push(4096).op(77).op(7, 45).op(7, 249).setVar(249).remove();
    add_script(add, 0x07, spawns);

    ScriptAssembler sw;
    // Switches on local 0 with a two-entry table whose case "a" returns from a subroutine it never
    // called.
    sw.local(0).label("sw").switchOn("table").skip(2).push(100000).op(176).jump("sw");
    sw.label("a").op(11, 203).op(71).op(16, -8).ret();
    sw.caseTable("table", {{0, "a"}, {70000, "sw"}}, "sw");
    add_script(add, 0x01, sw);
}
