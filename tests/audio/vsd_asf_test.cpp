// ASF music files: decoded whole by FFmpeg to PCM16 at the mixer's rate,
// told from WAV by content; damaged files load as nothing.
#include "tests/audio/vsd_fixture.h"
#include "tests/fixtures/asf_builder.h"
#include "tests/fixtures/temp_dir.h"

#include <cmath>

namespace {
using VsdAsf = VsdFixture;

const std::string kGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);

TEST_F(VsdAsf, DecodesToTheMixerRateAndTheTrackLength)
{
    struct Case {
        u32 rate;
        u16 channels;
        u32 frames;
    };
    const Case cases[] = {{22050, 1, 22050}, {44100, 2, 44100}, {48000, 2, 24000}, {32000, 1, 100}};
    TempDir dir;
    for (const Case& c : cases) {
        std::vector<i16> pcm = sound_sine(c.frames * c.channels, c.rate * c.channels, 440.0, 12000);
        std::string asf = sound_asf(c.rate, c.channels, pcm);
        ASSERT_FALSE(asf.empty()) << c.rate;
        ASSERT_EQ(asf.substr(0, 16), kGuid);
        u32 sample = _VSD_LoadFile(dir.write("MUSIC.ASF", asf).c_str(), 0);
        ASSERT_NE(sample, 0u) << c.rate;
        EXPECT_EQ(_VSD_GetSampleRate(sample), VSD_OUTPUT_RATE);
        // The builder pads to whole blocks (at most 2048 frames) and adds
        // two of silence, and the decoder keeps what it is given.
        u64 expected = u64(c.frames) * VSD_OUTPUT_RATE / c.rate;
        u64 frames = u64(_VSD_GetDataSize(sample)) / 16 * 28;
        EXPECT_GE(frames + 28, expected) << c.rate;
        EXPECT_LE(frames, expected + 3 * 2048 * u64(VSD_OUTPUT_RATE) / c.rate + 28) << c.rate;
        _VSD_UnloadFile(sample);
    }
    EXPECT_EQ(vsd_samples_held(), 0u);
}

TEST_F(VsdAsf, DecodedTrackIsHeardThroughTheMixer)
{
    TempDir dir;
    std::string asf = sound_asf(44100, 2, sound_constant(2 * 44100, 10000));
    u32 sample = _VSD_LoadFile(dir.write("MUSIC.ASF", asf).c_str(), 0);
    ASSERT_NE(sample, 0u);
    play(sample);
    // Well inside the track, past the codec's start-up: near the level
    // that was encoded, on both sides.
    vsd_spy_advance(22050);
    std::vector<i16> out = mix(64);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], 10000, 1500) << i;
}

// The track starts where its sound starts: a tone from frame `lead` is
// heard from that frame on and ends where it ended, also when it starts
// with the track (a decoder that drops the first block loses it whole).
TEST_F(VsdAsf, TheTrackKeepsItsFirstFrames)
{
    constexpr u32 kFrames = 8192, kTone = 1500;
    TempDir dir;
    for (u32 lead : {0u, 3000u}) {
        std::vector<i16> pcm(2 * kFrames, 0);
        for (u32 i = lead; i < lead + kTone; ++i)
            pcm[2 * i] = pcm[2 * i + 1] = i16(12000 * std::sin(i * 0.2));
        u32 sample = _VSD_LoadFile(dir.write("MUSIC.ASF", sound_asf(44100, 2, pcm)).c_str(), 0);
        ASSERT_NE(sample, 0u) << lead;
        play(sample);
        std::vector<i16> out = mix(kFrames);
        i64 first = -1, last = -1;
        for (u32 i = 0; i < kFrames; ++i) {
            if (std::abs(out[2 * i]) > 6000) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        EXPECT_NEAR(first, i64(lead), 16) << lead;
        EXPECT_NEAR(last, i64(lead + kTone), 16) << lead;
        _VSD_UnloadFile(sample);
    }
}

TEST_F(VsdAsf, ContentDecidesNotTheName)
{
    TempDir dir;
    u32 wav = _VSD_LoadFile(dir.write("TRACK.ASF", sound_wav(22050, 1, 16, sound_constant(50, 7))).c_str(), 0);
    EXPECT_EQ(_VSD_GetSampleRate(wav), 22050u);
    std::string asf = sound_asf(22050, 1, sound_constant(4096, 3000));
    u32 music = _VSD_LoadFile(dir.write("track.wav", asf).c_str(), VSD_FILE_LOOP);
    EXPECT_EQ(_VSD_GetSampleRate(music), VSD_OUTPUT_RATE);
    EXPECT_EQ(_VSD_GetLoopType(music), 1u);
}

TEST_F(VsdAsf, DamagedFilesLoadAsNothing)
{
    std::string real = sound_asf(22050, 1, sound_sine(8192, 22050, 440.0, 8000));
    ASSERT_GT(real.size(), 200u);
    std::string noise(4096, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = char(i * 2654435761u >> 13);
    const std::string files[] = {
        kGuid,
        kGuid + std::string(4096, '\0'),
        kGuid + noise,
        real.substr(0, 100),     // cut inside the header
        std::string("OggS") + noise,
    };
    TempDir dir;
    for (const std::string& f : files)
        EXPECT_EQ(_VSD_LoadFile(dir.write("BAD.ASF", f).c_str(), 0), 0u) << f.size();
    EXPECT_EQ(vsd_samples_held(), 0u);
}
}
