// Music tracks and file-sound slots on the spy library, the files in a data
// folder of their own.
#include "tests/audio/stream_fixture.h"

namespace {
using StreamMusic = StreamFixture;

TEST_F(StreamMusic, PitchComesFromTheFileRate)
{
    // Pitch is rate * 4096 / 44100, truncated: 48000 gives 4458.2, so 4458.
    struct Case {
        u32 rate;
        u16 pitch;
    } cases[] = {{22050, 2048}, {44100, 4096}, {48000, 4458}, {11025, 1024}};
    for (const Case& c : cases) {
        // Track 1 plays the VILLAGE file, which is rewritten on each pass at the case's rate.
        write_track("VILLAGE", c.rate);
        stream_play_music(1, 0);
        ASSERT_NE(gMusic.channel, nullptr) << c.rate;
        EXPECT_EQ(gMusic.sample.pitch, c.pitch) << c.rate;
        EXPECT_EQ(gMusic.sample.flags, SND_CH_MUSIC_GROUP);
        EXPECT_EQ(gMusic.sample.loopType, 1);
        stream_stop_music();
    }
}

TEST_F(StreamMusic, TrackZeroAndTheNamelessRowStopTheMusic)
{
    write_track("VILLAGE");
    // Tracks 0, 38, 40 and -1 each stop the playing music with one stop call, load nothing and
    // leave no sample held.
    for (i32 track : {0, 38, 40, -1}) {
        stream_play_music(1, 0);
        frame();
        ASSERT_TRUE(music_playing());
        vsd_spy_clear();
        stream_play_music(track, 0);
        EXPECT_EQ(gMusic.channel, nullptr) << track;
        EXPECT_EQ(count("_VSD_StopVoice"), 1u) << track;
        EXPECT_EQ(count("_VSD_LoadFile"), 0u) << track;
        EXPECT_EQ(vsd_samples_held(), 0u) << track;
    }
}

TEST_F(StreamMusic, TheSameTrackRestartsAndTheOldFileGoesBack)
{
    write_track("RIVER");
    stream_play_music(3, 0);
    frame(3);
    vsd_spy_clear();
    // Even for the same file, the old sample is unloaded and the file is loaded and started again,
    // which ends with one sample held.
    stream_play_music(18, 0); // the same file
    frame();
    EXPECT_TRUE(music_playing());
    EXPECT_EQ(count("_VSD_UnloadFile"), 1u);
    EXPECT_EQ(count("_VSD_LoadFile"), 1u);
    EXPECT_EQ(count("_VSD_StartVoice"), 1u);
    EXPECT_EQ(vsd_samples_held(), 1u);
}

TEST_F(StreamMusic, MissingOrUnreadableFilesPlayNothing)
{
    // Track 2's file holds no sound data and track 4's file is absent; neither leaves a channel or
    // a sample behind.
    data.write("Music/JUNGLE1.ASF", "not a sound file at all");
    stream_play_music(2, 0);
    EXPECT_EQ(gMusic.channel, nullptr);
    stream_play_music(4, 0); // no file
    EXPECT_EQ(gMusic.channel, nullptr);
    EXPECT_EQ(vsd_samples_held(), 0u);
    // With sound disabled, even a good file plays nothing.
    gSoundEnabled = 0;
    write_track("VILLAGE");
    stream_play_music(1, 0);
    EXPECT_EQ(gMusic.channel, nullptr);
}

TEST_F(StreamMusic, SilencedMusicGivesUpItsVoiceAndRestarts)
{
    // Four seconds of audio, so the track cannot end during the frames below.
    write_track("VILLAGE", 44100, 44100 * 4);
    stream_play_music(1, 0);
    frame(2);
    ASSERT_TRUE(music_playing());
    // At music volume 0 the channel gives its voice back and drops to allocated; once the volume
    // returns, it gets a voice and starts again within two frames.
    manager.musicVolume = 0;
    frame(3);
    EXPECT_EQ(gMusic.channel->state, SND_CH_ALLOCATED);
    EXPECT_EQ(gMusic.channel->slot.voice, nullptr);
    vsd_spy_clear();
    manager.musicVolume = 100;
    frame(2);
    EXPECT_TRUE(music_playing());
    EXPECT_EQ(count("_VSD_StartVoice"), 1u);
}

TEST_F(StreamMusic, PausingTheMusicGroupLeavesSpeechAndEffectsPlaying)
{
    write_track("VILLAGE", 44100, 44100 * 4);
    data.write("In/In.wav", sound_wav(44100, 1, 16, sound_constant(44100, 10)));
    stream_play_music(1, 0);
    // Slot 0 loops its file, so four voices run: music, slot, speech line and plain effect.
    ASSERT_EQ(stream_play_slot_file("In/In.wav", 0, 1), 1);
    u32 h = _VSD_LoadResource(sound_level_block(0, sound_sample(44100, 100, 0, 1, sound_constant(44100, 5))).data(), 0);
    SoundSample speech{_VSD_GetDataSize(h), 4096, 127, SND_CH_STREAM, 1, nullptr, h};
    SoundSample effect{_VSD_GetDataSize(h), 4096, 127, SND_CH_PLAIN, 1, nullptr, h};
    i8 index = -1;
    Strat speaker{};
    snd_post_channel_start(&player.queue, snd_alloc_channel(&speech, &speaker, 0, &index));
    snd_post_channel_start(&player.queue, snd_alloc_channel(&effect, nullptr, SND_CH_PLAIN, &index));
    frame();
    vsd_spy_clear();
    stream_pause_music();
    // Only the two music-group voices, the track and the slot, are paused and resumed.
    EXPECT_EQ(count("_VSD_PauseVoice"), 2u);
    stream_resume_music();
    EXPECT_EQ(count("_VSD_ResumeVoice"), 2u);
    // The two samples live on the stack, so their channels are freed by force before the handle
    // they share is unloaded.
    for (u32 i = 0; i < player.channelCount; ++i)
        if (player.channels[i].sample == &speech || player.channels[i].sample == &effect)
            snd_channel_force_free(&player, &player.channels[i]);
    _VSD_UnloadFile(h);
}

TEST_F(StreamMusic, SlotNumbersOutsideTheThreeAreRefused)
{
    data.write("In/In001.wav", sound_wav(44100, 1, 16, sound_constant(441, 10)));
    // Only slots 0 to 2 exist; a missing file is refused too, and nothing stays loaded.
    for (i32 slot : {-1, 3, 100}) {
        EXPECT_EQ(stream_play_slot_file("In/In001.wav", slot, 0), 0);
        EXPECT_EQ(stream_get_slot_state(slot), 0);
    }
    EXPECT_EQ(stream_play_slot_file("In/none.wav", 1, 0), 0);
    EXPECT_EQ(vsd_samples_held(), 0u);
}

TEST_F(StreamMusic, ANarrationEndsAndFreesItsSlot)
{
    data.write("In/In001.wav", sound_wav(44100, 1, 16, sound_constant(4410, 10)));
    data.write("In/In002.wav", sound_wav(44100, 1, 16, sound_constant(4410, 10)));
    ASSERT_EQ(stream_play_slot_file("In/In001.wav", 1, 0), 1);
    EXPECT_EQ(stream_get_slot_state(1), i32(SND_CH_ALLOCATED));
    // A loop argument of 0 gives a one-shot sample.
    EXPECT_EQ(gMusic.slots[1].sample.loopType, 0);
    frame();
    EXPECT_EQ(stream_get_slot_state(1), i32(SND_CH_PLAYING));
    // Held while its own narration plays.
    EXPECT_EQ(stream_play_slot_file("In/In002.wav", 1, 0), 0);
    int frames = 0;
    // 4410 frames at 44100 Hz is 0.1 s, well inside 50 frames; the slot then frees its sample and
    // accepts the next file.
    while (stream_get_slot_state(1) != 0 && frames < 50) {
        frame();
        ++frames;
    }
    EXPECT_LT(frames, 50);
    EXPECT_EQ(vsd_samples_held(), 0u);
    EXPECT_EQ(stream_play_slot_file("In/In002.wav", 1, 0), 1);
}

TEST_F(StreamMusic, ASlotKnowsTheLengthOfItsFile)
{
    data.write("In/In001.wav", sound_wav(22050, 1, 16, sound_constant(11025, 10)));
    data.write("In/In002.wav", sound_wav(44100, 2, 16, sound_constant(2 * 4410, 10)));
    EXPECT_EQ(stream_get_slot_ms(1), 0u) << "free";
    // Named as the slideshow names them, with the data's own separator.
    ASSERT_EQ(stream_play_slot_file("In\\In001.wav", 1, 0), 1);
    // Length is frames over rate: 11025 frames at 22050 Hz is 500 ms, and the stereo file's 8820
    // values are 4410 frames, or 100 ms at 44100 Hz.
    EXPECT_EQ(stream_get_slot_ms(1), 500u);
    ASSERT_EQ(stream_play_slot_file("In\\In002.wav", 2, 1), 1);
    EXPECT_EQ(stream_get_slot_ms(2), 100u);
    // Clearing the slot sets its length back to 0.
    stream_clear_slot(1);
    EXPECT_EQ(stream_get_slot_ms(1), 0u);
}

TEST_F(StreamMusic, ALoopingSlotPlaysOnUntilCleared)
{
    data.write("In/In.wav", sound_wav(22050, 1, 16, sound_constant(2205, 10)));
    ASSERT_EQ(stream_play_slot_file("In/In.wav", 0, 1), 1);
    // 22050 Hz gives pitch 2048, and the looping slot is still playing after 20 frames.
    EXPECT_EQ(gMusic.slots[0].sample.pitch, 2048);
    frame(20);
    EXPECT_EQ(stream_get_slot_state(0), i32(SND_CH_PLAYING));
    stream_clear_slot(0);
    EXPECT_EQ(stream_get_slot_state(0), 0);
    EXPECT_EQ(vsd_samples_held(), 0u);
}
} // namespace
