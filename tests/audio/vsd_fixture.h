#pragma once
// The audio library opened on a chosen back end (the spy by default), closed
// and put back to the environment's choice when the test ends.
#include "audio/vsd.h"
#include "audio/vsd_backend.h"
#include "audio/vsd_state.h"
#include "tests/fixtures/sound_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline VsdDriverConfig vsd_test_config()
{
    VsdDriverConfig c{};
    c.voice_count = 24;
    c.format = {1, 2, 44100, 176400, 4, 16, 0};
    return c;
}

struct VsdFixture : ::testing::Test {
    void open(VsdBackend backend = VsdBackend::spy)
    {
        vsd_choose_backend(backend);
        ASSERT_EQ(_VSD_Init(), 0u);
        VsdDriverConfig c = vsd_test_config();
        _VSD_InitDriver(&c);
        vsd_spy_clear();
    }
    void SetUp() override { open(); }
    void TearDown() override
    {
        _VSD_QuitDriver(1);
        _VSD_Quit();
        vsd_choose_backend(VsdBackend::unset);
        vsd_set_providers({});
        vsd_set_refused_speaker_modes(0);
        vsd_spy_clear();
    }

    // A level bank sample loaded through its resource block.
    static u32 load(const std::vector<i16>& pcm, u32 rate = 44100, u16 loop_type = 0, u16 flags = 0)
    {
        std::string block = sound_level_block(0, sound_sample(rate, 100, flags, loop_type, pcm));
        return _VSD_LoadResource(block.data(), 0);
    }

    // A voice playing `sample` at `rate` with both gains.
    static u32 play(u32 sample, u32 rate = 44100, u16 left = 32768, u16 right = 32768)
    {
        u32 voice = _VSD_AllocateVoice(0);
        VsdVoiceAttr a{};
        a.flags = VSD_VOICE_SAMPLE | VSD_VOICE_VOLUME | VSD_VOICE_RATE;
        a.voice = voice;
        a.sample = sample;
        a.volume[0] = left;
        a.volume[1] = right;
        a.rate = rate;
        _VSD_SetVoiceAttr(&a);
        _VSD_StartVoice(voice);
        return voice;
    }

    static std::vector<i16> mix(u32 frames)
    {
        std::vector<i16> out(frames * 2);
        vsd_mix(out.data(), frames);
        return out;
    }

    // A voice just stopped, paused or freed: its fade's frames fall from
    // about `from` to silence with no step larger than the fade's own.
    static void expect_fade_out(i16 from)
    {
        std::vector<i16> tail = mix(VSD_FADE_FRAMES);
        EXPECT_NEAR(tail[0], from, std::abs(from) / 50 + 1);
        for (u32 k = 1; k < VSD_FADE_FRAMES; ++k)
            EXPECT_LE(std::abs(tail[2 * k] - tail[2 * k - 2]), std::abs(from) / 100 + 1) << k;
        EXPECT_EQ(tail[2 * (VSD_FADE_FRAMES - 1)], 0);
    }

    // Sign changes of one side (0 left, 1 right) of a stereo mix: twice the
    // frequency times the mix's length in seconds.
    static u32 crossings(const std::vector<i16>& out, u32 side)
    {
        u32 n = 0;
        for (size_t k = 2 + side; k < out.size(); k += 2)
            n += (out[k - 2] < 0) != (out[k] < 0);
        return n;
    }
};
