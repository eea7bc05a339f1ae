// The SDL sound device on SDL's dummy audio driver: it opens once, pulls
// stereo blocks through the fill function, and opens again after a close.
#include "platform/plat_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
std::atomic<u32> sFrames;
std::atomic<u32> sPulls;

void count_fill(i16* out, u32 frames)
{
    for (u32 i = 0; i < frames * 2; ++i)
        out[i] = 0;
    sFrames += frames;
    ++sPulls;
}

TEST(PlatAudioSdl, OpensPullsAndReopens)
{
    using Clock = std::chrono::steady_clock;
    for (int round = 0; round < 2; ++round) {
        sFrames = 0;
        sPulls = 0;
        ASSERT_TRUE(plat_audio_open(44100, count_fill));
        EXPECT_FALSE(plat_audio_open(44100, count_fill)) << "one device at a time";
        // The device's own pace on this machine as it is now; only a device
        // that never pulls reaches the minute.
        const Clock::time_point opened = Clock::now();
        while (sPulls < 3 && Clock::now() - opened < std::chrono::minutes(1))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const Clock::duration three_pulls = Clock::now() - opened;
        plat_audio_close();
        EXPECT_GE(sPulls.load(), 3u);
        EXPECT_GT(sFrames.load(), 0u);
        u32 after = sFrames;
        // As long again as three pulls took: a device still open pulls meanwhile.
        std::this_thread::sleep_for(std::max<Clock::duration>(three_pulls, std::chrono::milliseconds(50)));
        EXPECT_EQ(sFrames.load(), after) << "nothing pulled after the close";
    }
    EXPECT_FALSE(plat_audio_open(0, count_fill));
    EXPECT_FALSE(plat_audio_open(44100, nullptr));
}
}
