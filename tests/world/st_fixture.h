#pragma once
// A strat for command tests: one strat with four locals, two trigger
// slots, a full collision record and a two-entry sphere table, running a
// script that halts; game-flow state at its level-start values; the
// service calls recorded.
#include "core/rand.h"
#include "game/game_services.h"
#include "game/mode.h"
#include "game/save.h"
#include "tests/world/service_recorder.h"
#include "tests/world/world_fixture.h"
#include "world/strat_cmd.h"
#include "world/vm_ops.h"
#include "world/world_services.h"

#include <cstring>
#include <vector>

class StratCmdTest : public WorldTest {
protected:
    ServiceRecorder recorder;

    void SetUp() override
    {
        WorldTest::SetUp();
        recorder_reset();
        rand_seed(1);
        mode_reset();
        gGameMode = MODE_PLAY;
        save_reset_progress();
        Zvk = {};
        gModeMusicTrack = 0;
        gHiddenFeatures = 0;
        hud_letterbox_reset();
        gLevelCounter = 0;
        gRegionStep = 0;
        gReturnToMapSelect = 0;
        gStartRegion = nullptr;
        gCheckpointRegion = 0;
        ScriptAssembler a;
        a.halt();
        load(a);
        pool();
        s_ = make();
    }

    Strat* make(const Pose& pose = {}, u32 extra = 2)
    {
        SpawnRequest r{nullptr, 0, 2, CREATE_FULL_COLLISION, extra, 0, 0};
        return strat_spawn(r, pose, gStratCode, 4, 0);
    }

    // Pushes the arguments in order, runs the command on `s` and returns
    // what it left on the stack, in push order.
    std::vector<i32> call(VmHandler h, std::vector<i32> args = {}, Strat* s = nullptr)
    {
        s = s ? s : s_;
        for (i32 v : args)
            st_push(s, v);
        h(s);
        std::vector<i32> out(static_cast<size_t>(s->stackDepth > 0 ? s->stackDepth : 0));
        for (size_t i = out.size(); i-- > 0;)
            out[i] = st_pop(s);
        return out;
    }

    // The one value a command pushed.
    i32 result(VmHandler h, std::vector<i32> args = {}, Strat* s = nullptr)
    {
        std::vector<i32> out = call(h, std::move(args), s);
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? 0 : out[0];
    }

    // Waypoints in one chain, positions (x, 0, z) in whole units.
    Waypoint* chain(const std::vector<std::pair<i32, i32>>& xz)
    {
        u32 n = static_cast<u32>(xz.size());
        Waypoint* w = static_cast<Waypoint*>(alloc(n * sizeof(Waypoint)));
        map_->waypoints = addr_of(w);
        map_->waypoint_count = n;
        for (u32 i = 0; i < n; ++i) {
            w[i].position[0] = static_cast<u32>(xz[i].first * 4096);
            w[i].position[2] = static_cast<u32>(xz[i].second * 4096);
            w[i].next = i + 1 < n ? addr_of(&w[i + 1]) : 0;
            w[i].prev = i > 0 ? addr_of(&w[i - 1]) : 0;
        }
        s_->wpHead = s_->wpCurrent = addr_of(&w[0]);
        s_->wpTail = addr_of(&w[n - 1]);
        return w;
    }

    // A strat of the fixture's kind running `a` for one tick (the fixture's
    // own strat is halted).
    Strat* run_script(ScriptAssembler& a)
    {
        s_->runFlags |= RUN_HALT;
        load(a);
        Strat* t = make();
        strat_update_all();
        return t;
    }

    std::vector<std::string> calls() const { return gServiceCalls; }

    Strat* s_ = nullptr;
};
