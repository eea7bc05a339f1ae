// The sample level of the data folder run headless for 300 ticks: the
// player rides the platform, walks with the stick into the wall past the
// pickup, jumps and lands; the camera follows; the same run twice gives the
// same poses. The pad words are set directly, as the virtual pad would set
// them.
#include "app/app.h"
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "core/rand.h"
#include "input/pad.h"
#include "platform/plat_files.h"
#include "render/light.h"
#include "render/render_services.h"
#include "tests/fixtures/sample_level.h"
#include "tests/world/play_level.h"
#include "tests/world/world_fixture.h"
#include "world/collide_record.h"
#include "world/fx.h"
#include "world/level.h"
#include "world/map.h"
#include "world/strat.h"
#include "world/textbox.h"
#include "world/vm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr i32 kUnit = 4096;
constexpr int kTicks = 300;
constexpr int kRideUntil = 60;   // no input: the platform carries the player
constexpr int kWalkUntil = 170;  // the stick pushes toward +x
constexpr int kJumpAt = 200;

struct Sample : WorldTest {
    void SetUp() override
    {
        WorldTest::SetUp();
        light_lists_create();
        gSoundEnabled = 0;
        load();
    }
    void TearDown() override
    {
        play_clear_pad();
        plat_set_program_dir(nullptr);
        WorldTest::TearDown();
    }

    // The level start of the play mode, on the data folder's level.
    void load()
    {
        ASSERT_TRUE(play_level_start(nullptr));
        ASSERT_EQ(gDefaultAnimCount, 1u);
    }

    // One tick of play, with the pad the test scripts for tick t.
    void tick(int t)
    {
        play_clear_pad();
        if (t >= kRideUntil && t < kWalkUntil) {
            gPadStickMagnitude = 181;
            // Camera-relative: the stick angle that points along +x.
            gPadStickDirection = static_cast<u16>((1024 - gCameraPose.angle[1]) & 4095);
        }
        if (t == kJumpAt)
            gMenuPressed = kSampleJumpButton;
        play_tick();
    }

    std::vector<u64> run()
    {
        std::vector<u64> out;
        for (int t = 0; t < kTicks; ++t) {
            tick(t);
            out.push_back(play_pose_digest());
        }
        return out;
    }
};

TEST_F(Sample, PlayerRidesWalksIntoTheWallJumpsAndLands)
{
    Strat* player = play_placed(SAMPLE_PLAYER);
    Strat* camera = play_placed(SAMPLE_CAMERA);
    Strat* platform = play_placed(SAMPLE_PLATFORM);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(play_placed(SAMPLE_PICKUP), nullptr);

    const i32 startX = player->pose.pos[0];
    i32 lowest = player->pose.pos[1], highest = lowest, maxX = startX;
    bool onPlatform = false;
    i32 rideEndX = 0, wallX[2] = {0, 0};
    for (int t = 0; t < kTicks; ++t) {
        tick(t);
        i32 y = player->pose.pos[1];
        lowest = std::min(lowest, y);
        if (t > kJumpAt)
            highest = std::max(highest, y);
        maxX = std::max(maxX, player->pose.pos[0]);
        const CollisionRecord* c = strat_collision(player);
        if (t < kRideUntil && c && (c->contactFlags & COLL_STRAT_FLOOR) && c->floorStrat == strat_index(platform))
            onPlatform = true;
        if (t == kRideUntil - 1)
            rideEndX = player->pose.pos[0];
        if (t == kWalkUntil - 20)
            wallX[0] = player->pose.pos[0];
        if (t == kWalkUntil - 1)
            wallX[1] = player->pose.pos[0];
        if (t == 0) {
            EXPECT_EQ(gTextBox.state, 1) << "the caption is up";
            EXPECT_EQ(gTextBox.lineCount, 2);
        }
        // The camera follows three units up and six back, a tick behind at
        // most (it reads the player before collision and carrying move it).
        if (t >= 2) {
            EXPECT_NEAR(camera->pose.pos[0], player->pose.pos[0], kUnit / 8) << t;
            EXPECT_NEAR(camera->pose.pos[1], player->pose.pos[1] + 3 * kUnit, kUnit / 4) << t;
            EXPECT_NEAR(camera->pose.pos[2], player->pose.pos[2] - 6 * kUnit, kUnit / 8) << t;
            EXPECT_NEAR(gCameraAimPoint[0], player->pose.pos[0], kUnit / 8) << t;
        }
    }

    EXPECT_TRUE(onPlatform) << "the player stood on the platform";
    EXPECT_GT(rideEndX, startX + kUnit / 2) << "and rode it without input";
    EXPECT_GT(maxX, rideEndX + kUnit) << "the stick walked it on";
    EXPECT_LT(maxX, static_cast<i32>(kSampleWallX * kUnit)) << "the wall stopped it";
    EXPECT_EQ(wallX[0], wallX[1]) << "pressed against the wall it stays put";
    EXPECT_GE(lowest, -kUnit / 4) << "it never fell through the floor";
    EXPECT_GT(highest, kUnit / 2) << "it jumped";
    EXPECT_EQ(player->pose.pos[1], 0) << "and landed on the floor";
    EXPECT_EQ(play_placed(SAMPLE_PICKUP), nullptr) << "walking past the pickup collected it";
    EXPECT_NE(gParticleList, nullptr);
    for (const std::string& l : gTraceLines)
        EXPECT_EQ(l.find("update pass ran"), std::string::npos) << "its scripts never meet the pass budget";
}

TEST_F(Sample, WeatherFindsTheFloorBelowItsDrops)
{
    struct Case {
        float x, y, z;
        i32 height;
    };
    const Case cases[] = {
        {3.5f, 2.0f, 2.5f, 0},            // over a floor piece
        {3.5f, -0.5f, 2.5f, 0},           // the probe starts a unit up
        {3.5f, -2.0f, 2.5f, kFxNoFloor},  // too far below
        {-0.5f, 2.0f, 2.5f, kFxNoFloor},  // off the grid
        {8.5f, 2.0f, 2.5f, kFxNoFloor},
    };
    for (const Case& c : cases) {
        i32 p[3] = {static_cast<i32>(c.x * kUnit), static_cast<i32>(c.y * kUnit), static_cast<i32>(c.z * kUnit)};
        FloorHit hit;
        fx_floor_below(p, &hit);
        EXPECT_EQ(hit.height, c.height) << c.x << " " << c.y;
        if (c.height == 0) {
            EXPECT_EQ(hit.surfaceType, 1u);
        }
    }
    // Drops round the camera's aim point find that floor and splash on it.
    for (int t = 0; t < 5; ++t)
        tick(t);
    gCameraAimPoint[0] = gCameraAimPoint[2] = 4 * kUnit;
    fx_drops_clear();
    fx_drops_update();
    int overFloor = 0;
    for (u32 i = 0; i < gDropCount; ++i)
        overFloor += gDrops[i].groundY == 0;
    EXPECT_GT(overFloor, 0);
    int splashed = 0;
    for (int t = 0; t < 40; ++t) {
        fx_drops_update();
        for (u32 i = 0; i < gDropCount; ++i)
            splashed += gDrops[i].active && gDrops[i].vy == 64 && gDrops[i].y == 16;
    }
    EXPECT_GT(splashed, 0);
}

TEST_F(Sample, TheSameRunTwiceGivesTheSamePoses)
{
    std::vector<u64> first = run();
    load();
    std::vector<u64> second = run();
    EXPECT_EQ(first, second);
    EXPECT_NE(first.front(), first.back()) << "something moved";
}

}  // namespace
