// The headless sound device: pulls only when asked, fails when told to, and
// fades out before a close.
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_clock.h"
#include "platform/plat_audio.h"
#include "platform/plat_fade.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {
u32 sPulled;

void fill(i16* out, u32 frames)
{
    for (u32 i = 0; i < frames; ++i)
        out[2 * i] = out[2 * i + 1] = i16(i);
    sPulled += frames;
}

TEST(PlatAudioHeadless, PullsOnlyWhatTheTestAsksFor)
{
    i16 buf[8];
    sPulled = 0;
    EXPECT_FALSE(headless_audio_pull(buf, 4));
    ASSERT_TRUE(plat_audio_open(44100, fill));
    EXPECT_TRUE(headless_audio_is_open());
    EXPECT_FALSE(plat_audio_open(44100, fill)) << "one device at a time";
    EXPECT_TRUE(headless_audio_pull(buf, 4));
    EXPECT_EQ(sPulled, 4u);
    EXPECT_EQ(buf[6], 3);
    plat_audio_close();
    EXPECT_FALSE(headless_audio_pull(buf, 4));
    headless_audio_fail_open(true);
    EXPECT_FALSE(plat_audio_open(44100, fill));
    headless_audio_fail_open(false);
    EXPECT_EQ(sPulled, 4u);
}

void loud(i16* out, u32 frames)
{
    for (u32 i = 0; i < 2 * frames; ++i)
        out[i] = 30000;
    sPulled += frames;
}

std::vector<i16> sHeard;

void pull_block(void*)
{
    i16 block[64 * 2];
    if (headless_audio_pull(block, 64))
        sHeard.insert(sHeard.end(), block, block + 128);
}

// The device is pulled 64 frames at every sleep of the fade's wait: it
// hears the level fall to silence by the fade's own steps, and the fill is
// not asked for anything once the fade has ended.
TEST(PlatAudioHeadless, FadeOutFallsToSilenceAndStopsFilling)
{
    headless_clock_manual(0);
    sPulled = 0;
    sHeard.clear();
    ASSERT_TRUE(plat_audio_open(44100, loud));
    pull_block(nullptr);
    headless_clock_set_sleep_hook(pull_block, nullptr);
    plat_audio_fade_out();
    headless_clock_set_sleep_hook(nullptr, nullptr);
    const u32 fade = plat_fade_frames(44100);
    ASSERT_GE(sHeard.size(), 2 * (64 + fade + 64));
    EXPECT_EQ(sHeard[2 * 63], 30000);
    for (size_t i = 2 * 64; i < sHeard.size(); ++i)
        EXPECT_LE(std::abs(sHeard[i] - sHeard[i - 2]), 30000 / int(fade) + 1) << i;
    EXPECT_EQ(sHeard[2 * (64 + fade - 1)], 0);
    EXPECT_EQ(sHeard.back(), 0);
    EXPECT_EQ(sPulled, 64 * ((64 + fade + 63) / 64)) << "the fill stops with the fade";
    u32 pulled = sPulled;
    pull_block(nullptr);
    EXPECT_EQ(sPulled, pulled);
    EXPECT_EQ(sHeard.back(), 0);
    plat_audio_close();
    headless_clock_system();
}
}
