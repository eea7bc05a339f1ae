// Levels that load cleanly and then misbehave in play: variants of the
// sample level (tests/fixtures/sample_variants.h) started as the play mode
// starts them and played headless.
#include "audio/audio_services.h"
#include "render/light.h"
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
            u64 h = 1469598103934665603ull;
            for (Strat* s = strat_at(gStratList); s; s = strat_at(s->next)) {
                u8 bytes[sizeof(Pose)];
                std::memcpy(bytes, &s->pose, sizeof bytes);
                for (u8 b : bytes)
                    h = (h ^ b) * 1099511628211ull;
            }
            out.push_back(h);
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

}  // namespace
