#pragma once
// Effects without a level: a fresh pool of 200 particles and 100 drops, no
// map and no camera, a seeded random sequence, and a strat record whose
// emitter handles are all empty.
#include "app/app.h"
#include "core/addr_space.h"
#include "core/rand.h"
#include "world/fx.h"
#include "world/map.h"
#include "world/strat.h"

#include <gtest/gtest.h>

#include <vector>

struct FxTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(addr_space_init());
        rand_seed(7);
        map_reset_globals();
        strat_pool_reset();
        gParticleCount = 200;
        gDropCount = 100;
        frame_clock_reset();
        gFrameTicks = 1;
        gFxDirIndex = 0;
        fx_level_init();
        s = Strat{};
        s.emitters[0] = s.emitters[1] = s.emitters[2] = s.emitters[3] = kNoEmitter;
    }
    void TearDown() override { strat_pool_reset(); }

    static std::vector<Particle*> live()
    {
        std::vector<Particle*> out;
        for (Particle* p = gParticleList; p; p = p->next)
            out.push_back(p);
        return out;
    }

    Strat s{};
};
