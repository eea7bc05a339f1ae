// The SDL sound device on SDL's dummy audio driver: it opens once, pulls
// stereo blocks through the fill function, and opens again after a close.
#include "platform/plat_audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <thread>

namespace {
std::atomic<u32> sFrames;

void count_fill(i16* out, u32 frames)
{
    for (u32 i = 0; i < frames * 2; ++i)
        out[i] = 0;
    sFrames += frames;
}

TEST(PlatAudioSdl, OpensPullsAndReopens)
{
    for (int round = 0; round < 2; ++round) {
        sFrames = 0;
        ASSERT_TRUE(plat_audio_open(44100, count_fill));
        EXPECT_FALSE(plat_audio_open(44100, count_fill)) << "one device at a time";
        for (int i = 0; i < 200 && sFrames == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        plat_audio_close();
        EXPECT_GT(sFrames.load(), 0u);
        u32 after = sFrames;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(sFrames.load(), after) << "nothing pulled after the close";
    }
    EXPECT_FALSE(plat_audio_open(0, count_fill));
    EXPECT_FALSE(plat_audio_open(44100, nullptr));
}
}
