/*
 * Prepares the stream tests. SetUp initialises a player and installs it as gEffectPlayer, with
 * music, speech and effects at 128. TearDown clears every stream slot, the music and the speech
 * before it frees that player, and checks that the library holds no sample. write_track writes a
 * mono 16-bit WAV under an .ASF name in the Music folder, and music_playing reads the state of the
 * music channel.
 */
#pragma once
// The effects player on the spy library with the sound system marked
// running, and a data folder of its own for the stream files.
#include "audio/stream_music.h"
#include "audio/stream_speech.h"
#include "platform/plat_files.h"
#include "tests/audio/snd_fixture.h"
#include "tests/fixtures/temp_dir.h"

#include <algorithm>

struct StreamFixture : SndFixture {
    TempDir data;
    EffectPlayer player{};
    u32 saved_enabled = 0;

    void SetUp() override
    {
        SndFixture::SetUp();
        EffectPlayerStart start{64, 256, 30, 16384};
        ASSERT_TRUE(snd_effect_player_init(&player, &start));
        gEffectPlayer = &player;
        saved_enabled = gSoundEnabled;
        // Stream calls play nothing while sound is disabled, so the flag is forced on here and its
        // earlier value is restored in TearDown.
        gSoundEnabled = 1;
        manager.musicVolume = manager.speechVolume = manager.effectsVolume = 128;
        plat_set_program_dir(data.path.c_str());
        gSpeechLine = -1;
    }
    void TearDown() override
    {
        // Slots, music and speech are released before the player is freed, so the check that no
        // sample is held covers all three.
        for (u32 slot = 0; slot < STREAM_SLOTS; ++slot)
            stream_clear_slot(i32(slot));
        stream_stop_music();
        stream_reset_speech();
        EXPECT_EQ(vsd_samples_held(), 0u);
        snd_effect_player_free(&player);
        gEffectPlayer = nullptr;
        gSoundEnabled = saved_enabled;
        plat_set_program_dir(nullptr);
        SndFixture::TearDown();
    }

    void write_track(const char* name, u32 rate = 44100, u32 frames = 4410)
    {
        data.write(std::string("Music/") + name + ".ASF", sound_wav(rate, 1, 16, sound_constant(frames, 1000)));
    }
    bool music_playing() const { return gMusic.channel && gMusic.channel->state == SND_CH_PLAYING; }
};

