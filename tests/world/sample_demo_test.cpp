// The attract demos of the data folder are recordings of play: replayed on
// their levels through the pad as the demo mode replays them, every record's
// camera heading is the one the camera has at that tick, and the player
// walks and jumps.
#include "audio/audio_services.h"
#include "tests/fixtures/sample_data_dir.h"
#include "input/demo.h"
#include "render/light.h"
#include "tests/fixtures/sample_level.h"
#include "tests/world/play_level.h"
#include "tests/world/world_fixture.h"
#include "world/world_pad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr i32 kUnit = 4096;

struct SampleDemo : WorldTest {
    void SetUp() override
    {
        WorldTest::SetUp();
        light_lists_create();
        gSoundEnabled = 0;
    }
    void TearDown() override
    {
        demo_reset();
        play_clear_pad();
        plat_set_program_dir(nullptr);
        WorldTest::TearDown();
    }
};

TEST_F(SampleDemo, EachRecordingReplaysThePlayItWasRecordedFrom)
{
    for (const char* name : {"T1L1M001", "T1L2M001", "T1L7M002"}) {
        reset();
        std::string base = std::string(sample_data_dir()) + "/Wads/" + name;
        std::ifstream in(base + ".wad", std::ios::binary);
        std::vector<u8> wad((std::istreambuf_iterator<char>(in)), {});
        ASSERT_TRUE(play_level_start(&wad)) << name;
        std::FILE* f = std::fopen((base + ".DEM").c_str(), "rb");
        ASSERT_NE(f, nullptr) << name;
        DemoRecord* records = nullptr;
        u32 count = demo_read(f, &records);
        std::fclose(f);
        ASSERT_EQ(count, 600u) << name;

        Strat* player = play_placed(SAMPLE_PLAYER);
        ASSERT_NE(player, nullptr);
        const i32 start[3] = {player->pose.pos[0], player->pose.pos[1], player->pose.pos[2]};
        i32 highest = start[1];
        gDemoPlaying = true;
        gDemoRecords = records;
        gDemoCount = count;
        gDemoIndex = 0;
        u32 headings = 0;
        for (u32 i = 0; i < count; ++i) {
            // The heading the record holds is the camera's as the pad reads it.
            EXPECT_EQ(records[i].camera_yaw, static_cast<u16>(gCameraPose.angle[1])) << name << " record " << i;
            headings += records[i].camera_yaw != 0;
            input_update(0);
            input_update_raw_edges();
            play_tick();
            highest = std::max(highest, player->pose.pos[1]);
        }
        EXPECT_GT(headings, 0u) << name << ": the camera turned while it was recorded";
        i64 dx = player->pose.pos[0] - start[0], dz = player->pose.pos[2] - start[2];
        EXPECT_GT(dx * dx + dz * dz, i64{kUnit} * kUnit) << name << ": the player walked";
        EXPECT_GT(highest, start[1] + kUnit / 4) << name << ": the player jumped";
    }
}

}  // namespace
