// The mixer's output, sample-exact on constant and ramp signals, and a
// sine's pitch through the rate step.
#include "tests/audio/vsd_fixture.h"

namespace {
using VsdMixer = VsdFixture;

TEST_F(VsdMixer, GainsScaleEachSideWith32768AsUnity)
{
    const struct { u16 left, right; i16 value; i16 out_left, out_right; } cases[] = {
        {32768, 32768, 1000, 1000, 1000},  {16384, 32768, 1000, 500, 1000},
        {32768, 0, 1000, 1000, 0},         {0, 8192, -1000, 0, -250},
        {16256, 16256, 32767, 16255, 16255}, {65535, 65535, 16000, 31999, 31999},
    };
    for (auto c : cases) {
        u32 voice = play(load(sound_constant(8, c.value), 44100, 1), 44100, c.left, c.right);
        std::vector<i16> out = mix(4);
        for (u32 i = 0; i < 4; ++i) {
            EXPECT_EQ(out[2 * i], c.out_left) << c.left << " " << c.value;
            EXPECT_EQ(out[2 * i + 1], c.out_right) << c.right << " " << c.value;
        }
        _VSD_FreeVoice(voice);
        mix(VSD_FADE_FRAMES);
    }
}

TEST_F(VsdMixer, VoicesAddAndSaturate)
{
    play(load(sound_constant(8, 1000), 44100, 1));
    play(load(sound_constant(8, -300), 44100, 1));
    EXPECT_EQ(mix(1)[0], 700);
    play(load(sound_constant(8, 32000), 44100, 1));
    EXPECT_EQ(mix(1)[0], 32700);
    play(load(sound_constant(8, 32000), 44100, 1));
    EXPECT_EQ(mix(1)[1], 32767);
}

TEST_F(VsdMixer, OneShotEndsAndLoopWraps)
{
    u32 once = play(load(sound_constant(10, 100), 44100, 0));
    std::vector<i16> out = mix(12);
    EXPECT_EQ(out[2 * 9], 100);
    EXPECT_EQ(out[2 * 10], 0);
    EXPECT_EQ(_VSD_GetPlayStatus(once), 0u);
    _VSD_FreeVoice(once);

    // A ramp 0..9 looped: frame k of the output is k mod 10.
    std::vector<i16> ramp;
    for (i16 i = 0; i < 10; ++i)
        ramp.push_back(i);
    u32 looped = play(load(ramp, 44100, 1));
    out = mix(25);
    for (u32 k = 0; k < 25; ++k)
        EXPECT_EQ(out[2 * k], i16(k % 10)) << k;
    EXPECT_EQ(_VSD_GetPlayStatus(looped), VSD_STATUS_PLAYING);
}

TEST_F(VsdMixer, LoopCountOverridesTheSampleLoopType)
{
    u32 sample = load(sound_constant(4, 50), 44100, 0);
    u32 voice = play(sample);
    VsdVoiceAttr a{};
    a.voice = voice;
    a.flags = VSD_VOICE_LOOP;
    a.loop_count = 3;
    _VSD_SetVoiceAttr(&a);
    EXPECT_EQ(mix(9)[2 * 8], 50);
    a.loop_count = 0;
    _VSD_SetVoiceAttr(&a);
    mix(4);
    EXPECT_EQ(_VSD_GetPlayStatus(voice), 0u);
}

// A pause fades the voice out and a resume fades it back in, each over one
// fade, and it goes on from where it paused.
TEST_F(VsdMixer, PauseAndResumeFadeAndTheVoiceKeepsItsPlace)
{
    // A looped ramp: the value says where the voice is.
    std::vector<i16> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = i16(10 * i);
    u32 voice = play(load(ramp, 44100, 1));
    mix(500);
    _VSD_PauseVoice(voice);
    expect_fade_out(5000);
    EXPECT_EQ(mix(300), std::vector<i16>(600, 0));
    _VSD_ResumeVoice(voice);
    std::vector<i16> out = mix(VSD_FADE_FRAMES);
    EXPECT_LE(out[0], 5000 / i16(VSD_FADE_FRAMES) + 1) << "from silence";
    for (u32 k = 1; k < VSD_FADE_FRAMES; ++k)
        EXPECT_LE(std::abs(out[2 * k] - out[2 * k - 2]), 50) << k;
    EXPECT_EQ(out[2 * (VSD_FADE_FRAMES - 1)], 10 * (500 + i16(VSD_FADE_FRAMES) - 1)) << "full, in its place";
}

// A stop and a free cut a voice at full level: each fades what it played
// out instead, and a fresh start plays the sample as it begins.
TEST_F(VsdMixer, StopsFadeOutAndStartsPlayAsTheSampleBegins)
{
    u32 sample = load(sound_constant(2000, 20000), 44100, 1);
    const struct {
        const char* what;
        void (*cut)(u32 voice);
    } cases[] = {
        {"stop", [](u32 v) { _VSD_StopVoice(v); }},
        {"free", [](u32 v) { _VSD_FreeVoice(v); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        u32 voice = play(sample);
        EXPECT_EQ(mix(1)[0], 20000) << "no fade in at the start";
        mix(VSD_FADE_FRAMES);
        c.cut(voice);
        expect_fade_out(20000);
        EXPECT_EQ(mix(1)[0], 0);
        _VSD_FreeVoice(voice);
    }
}

TEST_F(VsdMixer, RateStepsThroughTheSampleWithLinearInterpolation)
{
    const struct { u32 rate; std::vector<i16> expect; } cases[] = {
        {44100, {0, 1000, 2000, 3000, 0, 0}},
        {22050, {0, 500, 1000, 1500, 2000, 2500}},
        {88200, {0, 2000, 0, 0, 0, 0}},
        {11025, {0, 250, 500, 750, 1000, 1250}},
    };
    for (const auto& c : cases) {
        u32 voice = play(load({0, 1000, 2000, 3000}), c.rate);
        std::vector<i16> out = mix(6);
        for (u32 k = 0; k < 6; ++k)
            EXPECT_EQ(out[2 * k], c.expect[k]) << c.rate << " frame " << k;
        _VSD_FreeVoice(voice);
        mix(VSD_FADE_FRAMES);
    }
    // Rate 0 holds the voice on its frame: it plays on, never ending.
    u32 frozen = play(load({7, 8}), 0);
    EXPECT_EQ(mix(100)[2 * 99], 7);
    EXPECT_EQ(_VSD_GetPlayStatus(frozen), VSD_STATUS_PLAYING);
}

TEST_F(VsdMixer, StereoSamplesKeepTheirSides)
{
    std::vector<i16> pcm = {100, -200, 100, -200};
    u32 s = _VSD_LoadResourceType(pcm.data(), 8, VSD_RAW_PCM_TYPE, 0);
    VsdPcmFormat stereo{1, 2, 44100, 176400, 4, 16, 0};
    _VSD_SetResource(s, &stereo);
    play(s, 44100, 32768, 16384);
    std::vector<i16> out = mix(3);
    EXPECT_EQ(out, (std::vector<i16>{100, -100, 100, -100, 0, 0}));
}

// Zero crossings of the left channel over `frames` frames.
TEST_F(VsdMixer, SinePitchFollowsTheRate)
{
    // A 441 Hz sine recorded at 22,050 Hz, looped over whole periods.
    u32 sample = load(sound_sine(22050, 22050, 441.0, 12000), 22050, 1);
    const struct { u32 rate; u32 hz; } cases[] = {{22050, 441}, {44100, 882}, {11025, 220}, {33075, 661}};
    for (auto c : cases) {
        u32 voice = play(sample, c.rate);
        std::vector<i16> out = mix(44100);
        u32 n = crossings(out, 0);
        EXPECT_NEAR(double(n), 2.0 * c.hz, 2.0) << c.rate;
        _VSD_FreeVoice(voice);
    }
}

TEST_F(VsdMixer, MixIsDeterministic)
{
    auto run = [this] {
        open();
        u32 a = play(load(sound_sine(1000, 44100, 300.0, 9000), 44100, 1), 30000, 20000, 9000);
        play(load(sound_sine(777, 22050, 125.0, 15000), 22050, 1), 51234, 31000, 31000);
        mix(500);
        _VSD_PauseVoice(a);
        std::vector<i16> first = mix(300);
        _VSD_ResumeVoice(a);
        std::vector<i16> second = mix(4000);
        first.insert(first.end(), second.begin(), second.end());
        _VSD_QuitDriver(1);
        return first;
    };
    EXPECT_EQ(run(), run());
}
}
