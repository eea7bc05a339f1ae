// The headless sound device: pulls only when asked, fails when told to.
#include "platform/headless/headless_audio.h"
#include "platform/plat_audio.h"

#include <gtest/gtest.h>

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
}
