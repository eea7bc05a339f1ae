// Levels that load cleanly and then misbehave in play: variants of the
// sample level (tests/fixtures/sample_variants.h) started as the play mode
// starts them and played headless.
#include "audio/audio_services.h"
#include "render/light.h"
#include "tests/fixtures/sample_level.h"
#include "tests/fixtures/sample_variants.h"
#include "tests/world/play_level.h"
#include "tests/world/world_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct HostileLevel : WorldTest {
    void SetUp() override
    {
        WorldTest::SetUp();
        light_lists_create();
        gSoundEnabled = 0;
    }
    void TearDown() override
    {
        gVmRunBudget = kVmRunBudget;
        gStratPassBudget = kStratPassBudget;
        play_clear_pad();
        plat_set_program_dir(nullptr);
        WorldTest::TearDown();
    }

    void start(const Bytes& wad) { ASSERT_TRUE(play_level_start(&wad.data)); }

    // Plays `ticks` ticks with the stick pushed from tick 10 on; a digest of
    // every active strat's pose after each.
    static std::vector<u64> play(int ticks)
    {
        std::vector<u64> out;
        for (int t = 0; t < ticks; ++t) {
            play_clear_pad();
            if (t >= 10) {
                gPadStickMagnitude = 181;
                gPadStickDirection = static_cast<u16>(t * 37);
            }
            play_tick();
            out.push_back(play_pose_digest());
        }
        return out;
    }

    // The weather's ground probe over the whole grid and round it.
    static std::vector<i32> probe_grid()
    {
        std::vector<i32> out;
        for (i32 z = -1; z <= 9; ++z) {
            for (i32 x = -1; x <= 9; ++x) {
                i32 p[3] = {x * 4096 + 1500, 4096, z * 4096 + 2500};
                FloorHit hit;
                fx_floor_below(p, &hit);
                out.push_back(hit.height);
            }
        }
        return out;
    }
};

// A piece's yaw word from the file may be anything: collision, the ground
// slope, carrying and the weather's ground probe turn it as its 12-bit
// angle, so a level plays exactly as with that angle.
TEST_F(HostileLevel, PieceYawWordsPlayAsTheirTwelveBitAngles)
{
    for (u32 yaw : {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000FFFu}) {
        SCOPED_TRACE(yaw);
        reset();
        start(sample_level_piece_yaw(yaw & 0xFFF));
        std::vector<i32> probes = probe_grid();
        std::vector<u64> poses = play(120);
        reset();
        start(sample_level_piece_yaw(yaw));
        EXPECT_EQ(probe_grid(), probes);
        EXPECT_EQ(play(120), poses);
    }
}

// Three strats whose scripts never yield, at the head of the list: each
// tick ends at the pass budget, yet the sample's own strats keep running,
// so the player still walks with the stick and the camera follows.
TEST_F(HostileLevel, RunawayScriptsDoNotStopTheLevel)
{
    gVmRunBudget = 1000;
    gStratPassBudget = 2500;
    start(sample_level_runaway(3));
    Strat* player = play_placed(SAMPLE_PLAYER);
    ASSERT_NE(player, nullptr);
    const i32 x0 = player->pose.pos[0], z0 = player->pose.pos[2];
    gTraceLines.clear();
    play(200);
    int passTraces = 0;
    for (const std::string& l : gTraceLines)
        passTraces += l.find("update pass ran") != std::string::npos;
    EXPECT_GT(passTraces, 50);
    EXPECT_LE(passTraces, 200) << "at most one a tick";
    EXPECT_TRUE(player->pose.pos[0] != x0 || player->pose.pos[2] != z0) << "the player walked";
    EXPECT_NEAR(gCameraAimPoint[0], player->pose.pos[0], 4096);
}

}  // namespace
