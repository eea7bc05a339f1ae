#pragma once
// A level-loading environment: the address space, the level arena, the two
// light lists, sound off and coloured lighting on.
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "render/light.h"
#include "render/render_services.h"
#include "tests/fixtures/map_builder.h"
#include "tests/fixtures/model_builder.h"
#include "tests/fixtures/wad_builder.h"
#include "tests/fixtures/wad_load.h"
#include "world/level.h"
#include "world/map.h"

#include <gtest/gtest.h>

struct LevelTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(addr_space_init());
        ASSERT_NE(mem_level_create(), nullptr);
        light_lists_create();
        gSoundEnabled = 0;
        gRenderFeatures.ColouredLighting = 1;
        level_reset(&gLevel, 0, 0, 0, 0);
    }
    void TearDown() override
    {
        gLevel.loaded = 1;
        level_reset(&gLevel, 0, 0, 0, 0);
        gSoundEnabled = 0;
        gRenderFeatures.ColouredLighting = 1;
        mem_level_destroy();
    }
};
