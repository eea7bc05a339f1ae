// Effect channels: the play call's channel choice and the channel state
// machine, driven frame by frame on the spy library.
#include "tests/audio/snd_fixture.h"

#include <algorithm>

namespace {
// One world unit in 20.12 fixed point, as in the listener tests; the listener sits at the origin,
// so a position of 100 * U puts a sound far beyond any hearing distance used here.
constexpr i32 U = 4096;

// Runs an effect player on top of the voice-pool fixture. The eight samples form two banks:
// samples 0 to 2 are the front-end bank, reached by ids from 128, and samples 3 to 7 are the level
// bank, reached by ids 0 to 4, so id 2 is the 28,000-frame one-shot and id 3 is the 10-frame
// click.
struct SndEffects : SndFixture {
    EffectPlayer player{};
    SoundSample samples[8]{};
    // The arrays of bank pointers are handed to the manager and to gLevel, so they must outlive
    // every play call of a test.
    SoundSample* front[3]{};
    SoundSample* level[5]{};
    // Holds the caller's gSoundEnabled so that TearDown can put it back after SetUp forces it to
    // 1.
    u32 saved_enabled = 0;

    void SetUp() override
    {
        SndFixture::SetUp();
        // The last value shows up again as a new channel's maxDistance (16384) in
        // PerChannelOperationsNeedTheOwner.
        EffectPlayerStart start{64, 256, 30, 16384};
        ASSERT_TRUE(snd_effect_player_init(&player, &start));
        // The snd_* calls reach this player only through gEffectPlayer; RefusedPlays clears the
        // global to check that every call is refused without it.
        gEffectPlayer = &player;
        saved_enabled = gSoundEnabled;
        gSoundEnabled = 1;
        // Front end: a click, a looping hum, a long tone. Level: a one-shot,
        // a looping sound, a 28,000-frame one-shot, a 10-frame click.
        make(0, 1764, 0, 0x1);
        make(1, 100, 1, 0x5);
        make(2, 44100, 0, 0);
        make(3, 1764 * 2, 0, 0);
        make(4, 500, 1, 0);
        make(5, 28000, 0, 0);
        make(6, 10, 0, 0);
        make(7, 1764, 0, 0);
        for (int k = 0; k < 3; ++k) {
            front[k] = &samples[k];
            // Clearing bit 0 leaves sample 0's 0x1 as just the front-end flag, and sample 1's 0x5
            // as 0x4 plus that flag.
            samples[k].flags = (samples[k].flags | SND_FLAG_FRONT_END) & ~1u;
        }
        manager.frontEndSamples = front;
        // The bank counts bound the ids a play call accepts: 3 front-end ids (128 to 130) and 5
        // level ids (0 to 4).
        manager.bankCount[0] = 3;
        for (int k = 0; k < 5; ++k)
            level[k] = &samples[3 + k];
        gLevel.effects_bank = level;
        gLevel.effects_count = 5;
        manager.bankCount[1] = 5;
        gSpeechLine = -1;
        // Drops the library calls made by the loads above, so each test's count() starts from
        // zero.
        vsd_spy_clear();
    }
    void TearDown() override
    {
        // Detaches both banks and frees the player before the base fixture frees the voice pool,
        // so no global is left pointing into this fixture's arrays.
        manager.frontEndSamples = nullptr;
        gLevel.effects_bank = nullptr;
        gLevel.effects_count = 0;
        snd_effect_player_free(&player);
        gEffectPlayer = nullptr;
        gSoundEnabled = saved_enabled;
        gSpeechLine = -1;
        SndFixture::TearDown();
    }

    // Loads `frames` frames of a constant PCM value at 44,100 Hz and stores the sample's size as
    // the library reports it. The length test relies on that reported size (16,000 bytes for
    // 28,000 frames) rather than the frame count.
    void make(int k, u32 frames, u16 loop, u16 flags)
    {
        u32 h = load(sound_constant(frames, 1000), 44100, loop, flags);
        samples[k] = SoundSample{_VSD_GetDataSize(h), 4096, 90, flags, loop, nullptr, h};
    }


};

// An id past a bank is refused: 131 is past the three front-end ids and 5 is past the five level
// ids. The values 127, 200 and 255 are refused too, and so is any id, even a valid one, while
// gSoundEnabled is 0.
TEST_F(SndEffects, RefusedPlays)
{
    const struct { u8 id; u32 enabled; i8 result; } cases[] = {
        {255, 1, -1}, {131, 1, -1}, {200, 1, -1}, {5, 1, -1}, {127, 1, -1}, {128, 0, -1}, {0, 0, -1},
    };
    for (auto c : cases) {
        gSoundEnabled = c.enabled;
        EXPECT_EQ(snd_play_effect(nullptr, c.id, 0), c.result) << int(c.id);
    }
    gSoundEnabled = 1;
    gEffectPlayer = nullptr; // after a shut-down: no player, nothing touched
    EXPECT_EQ(snd_play_effect(nullptr, 128, 8), -1);
    EXPECT_EQ(snd_find_channel(nullptr, 128), -1);
    snd_stop_owner_effects(nullptr, -1);
    snd_set_channel_volume(nullptr, 0, 1);
    gEffectPlayer = &player;
}

TEST_F(SndEffects, FrontEndSoundIsCentredPlainAndNotFaded)
{
    // With the master level at 0 a faded sound would be silent; the expected 128 x 90 = 11,520 on
    // both sides shows the front-end sound ignores the master level and is not panned.
    manager.masterLevel = 0;
    ASSERT_EQ(snd_play_effect(nullptr, 128, 8), 0);
    SoundChannel& c = player.channels[0];
    EXPECT_EQ(c.flags, SND_CH_PLAIN | SND_CH_NO_OWNER);
    frame();
    EXPECT_EQ(c.state, SND_CH_PLAYING);
    EXPECT_EQ(c.slot.kind, SND_VOICE_PLAIN);
    EXPECT_EQ(count("_VSD_AllocateVoice 0"), 1u);
    EXPECT_EQ(count("_VSD_StartVoice"), 1u);
    EXPECT_EQ(c.currentVolume[0], 128u * 90);
    EXPECT_EQ(c.currentVolume[1], 128u * 90);
    // No periodic update, an end check after its length.
    EXPECT_EQ(c.endClock, c.startClock + 30);
}

// Id 0 is a one-shot: a second play in the same clock gets -1, and after one frame it gets channel
// 1. Looping id 1 gets channels 2 and 3 in the same clock.
TEST_F(SndEffects, SecondOneShotOfASampleInTheSameClockIsRefused)
{
    Strat a{}, b{};
    EXPECT_EQ(snd_play_effect(&a, 0, 0), 0);
    EXPECT_EQ(snd_play_effect(&b, 0, 0), -1);
    frame();
    EXPECT_EQ(snd_play_effect(&b, 0, 0), 1);
    // A looping sample is not held to it.
    EXPECT_EQ(snd_play_effect(&a, 1, 0), 2);
    EXPECT_EQ(snd_play_effect(&a, 1, 0), 3);
}

// Only the channels of owner a and owner b ever start a voice, so the StartVoice counts are 2
// after the reuse and 3 after the restart.
TEST_F(SndEffects, ReuseRestartAndTheFiveChannelLimit)
{
    Strat a{}, b{};
    // 0x100: the same owner gets the channel it has; nothing restarts.
    EXPECT_EQ(snd_play_effect(&a, 1, SND_CH_REUSE), 0);
    frame();
    EXPECT_EQ(snd_play_effect(&a, 1, SND_CH_REUSE), 0);
    EXPECT_EQ(snd_play_effect(&b, 1, SND_CH_REUSE), 1);
    frame();
    EXPECT_EQ(count("_VSD_StartVoice"), 2u);
    // 0x4: the same owner's channel starts again from the beginning.
    player.channels[0].pitchOffset = 5;
    EXPECT_EQ(snd_play_effect(&a, 1, SND_CH_RESTART), 0);
    EXPECT_EQ(player.channels[0].pitchOffset, 0);
    frame();
    EXPECT_EQ(count("_VSD_StartVoice"), 3u);
    EXPECT_EQ(player.channels[0].state, SND_CH_PLAYING);
    // 0x200: five channels of a sample at most (one-shots a frame apart).
    Strat owners[6]{};
    // Id 2 lasts 450 clock ticks, so all five channels are still playing when the sixth request
    // comes. Each play waits a frame, because of the same-clock rule for one-shots.
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(snd_play_effect(&owners[i], 2, SND_CH_LIMIT_FIVE), 0) << i;
        frame();
    }
    EXPECT_EQ(snd_play_effect(&owners[5], 2, SND_CH_LIMIT_FIVE), -1);
    EXPECT_GE(snd_play_effect(&owners[5], 2, 0), 0) << "the limit is the request's";
}

// A channel lasts (1000 x 28 / 1764) x 30 = 450 ticks, and each frame covers a 1764-frame sample's
// 30 ticks. That is 15 frames, so 16 frames of the loop are enough for the end check to free the
// channel.
TEST_F(SndEffects, LengthAndEndCheckFreeTheChannel)
{
    Strat s{};
    s.pose.pos[2] = U;
    // 28,000 frames report 16,000 bytes: (1000 x 28 / 1764) x 30 = 450.
    ASSERT_EQ(snd_play_effect(&s, 2, 0), 0);
    frame();
    SoundChannel& c = player.channels[0];
    EXPECT_EQ(c.dataSize, 16000u);
    EXPECT_EQ(c.endClock - c.startClock, 450u);
    for (int i = 0; i < 16 && c.state != SND_CH_FREE; ++i)
        frame();
    EXPECT_EQ(c.state, SND_CH_FREE);
    EXPECT_EQ(c.sample, nullptr);
    EXPECT_EQ(count("_VSD_FreeVoice"), 1u);
}

// Play the 10-frame click with no owner; its end check already falls in the frame it starts in,
// and three more frames are enough to see the channel freed.
TEST_F(SndEffects, AShortOneShotIsStillHeard)
{
    // 10 frames: the end check falls in the frame of the start.
    ASSERT_EQ(snd_play_effect(nullptr, 3, 0), 0);
    frame();
    EXPECT_EQ(count("_VSD_StartVoice"), 1u);
    frame(3);
    EXPECT_EQ(player.channels[0].state, SND_CH_FREE);
    EXPECT_EQ(count("_VSD_FreeVoice"), 1u);
}

TEST_F(SndEffects, InaudibleLoopGivesItsVoiceBackAndTakesOneWhenHeard)
{
    Strat s{};
    s.pose.pos[2] = U;
    ASSERT_EQ(snd_play_effect(&s, 1, 0), 0);
    frame();
    SoundChannel& c = player.channels[0];
    ASSERT_EQ(c.state, SND_CH_PLAYING);
    // Out of range: the volume ramps down and the voice goes back.
    s.pose.pos[2] = 100 * U;
    // The volume ramps by at most 512 per update (see RampMovesAtMost512PerUpdate), so a volume of
    // at most 11,520 needs at most 23 steps, well within 40 frames.
    frame(40);
    EXPECT_EQ(c.state, SND_CH_ALLOCATED);
    EXPECT_EQ(c.slot.voice, nullptr);
    EXPECT_EQ(count("_VSD_FreeVoice"), 1u);
    // Back in range: a new voice, started again.
    s.pose.pos[2] = U;
    frame(4);
    EXPECT_EQ(c.state, SND_CH_PLAYING);
    EXPECT_NE(c.slot.voice, nullptr);
    EXPECT_EQ(count("_VSD_StartVoice"), 2u);
}

// While the source is out of range the loop only holds an allocated channel. A stop in that state
// frees the channel without ever starting a voice, and leaves the queue empty apart from the held
// marker.
TEST_F(SndEffects, AStoppedLoopWaitingForAVoiceNeverComesBack)
{
    Strat s{};
    s.pose.pos[2] = 100 * U; // out of range from the start: no voice yet
    ASSERT_EQ(snd_play_effect(&s, 1, 0), 0);
    frame(3);
    SoundChannel& c = player.channels[0];
    ASSERT_EQ(c.state, SND_CH_ALLOCATED);
    snd_stop_owner_effects(&s, -1);
    s.pose.pos[2] = U;
    frame(20);
    EXPECT_EQ(c.state, SND_CH_FREE);
    EXPECT_EQ(count("_VSD_StartVoice"), 0u);
    EXPECT_EQ(player.queue.count, 0u) << "nothing but the held marker";
    EXPECT_EQ(player.held.code, SND_EV_MARKER);
}

// After the owner is deleted, the loop moves to stopping, while the one-shot keeps playing without
// an owner from the owner's last position (3 * U). It can no longer be found for that owner.
TEST_F(SndEffects, DeletingTheOwnerStopsLoopsAndLetsOneShotsFinish)
{
    Strat s{};
    s.pose.pos[0] = 3 * U;
    i8 loop = snd_play_effect(&s, 1, 0);
    i8 once = snd_play_effect(&s, 2, 0);
    frame();
    snd_stop_owner_effects(&s, -1);
    frame();
    EXPECT_EQ(player.channels[loop].state, SND_CH_STOPPING);
    EXPECT_EQ(player.channels[once].state, SND_CH_PLAYING);
    EXPECT_EQ(player.channels[once].owner, nullptr);
    EXPECT_EQ(player.channels[once].position[0], 3 * U);
    EXPECT_EQ(snd_find_channel(&s, 2), -1);
}

TEST_F(SndEffects, PerChannelOperationsNeedTheOwner)
{
    Strat s{}, other{};
    i8 ch = snd_play_effect(&s, 1, 0);
    frame();
    // A different owner, index -1 and index 64 are all ignored; the checks just below show volume
    // and maxDistance still at their start values, 90 and 16384.
    snd_set_channel_volume(&other, ch, 5);
    snd_set_channel_distance(&other, ch, 1, 2);
    snd_set_channel_volume(&s, -1, 5);
    snd_set_channel_volume(&s, 64, 5);
    EXPECT_EQ(player.channels[ch].volume, 90);
    EXPECT_EQ(player.channels[ch].maxDistance, 16384u);
    snd_set_channel_volume(&s, ch, 5);
    snd_set_channel_distance(&s, ch, 100, 200);
    EXPECT_EQ(player.channels[ch].volume, 5);
    EXPECT_EQ(player.channels[ch].maxDistance, 200u);
    EXPECT_EQ(snd_find_channel(&s, 1), ch);
    EXPECT_EQ(snd_find_channel(&other, 1), -1);
    // A pitch change reaches the voice at once; the offset is signed.
    snd_set_channel_distance(&s, ch, 16384, 32768);
    // Pitch 2048 on the 44,100 Hz sample is sent as rate=22050, which is 44,100 x 2048 / 4096.
    snd_set_channel_pitch(&s, ch, 2048);
    frame();
    EXPECT_EQ(player.channels[ch].pitch, 2048);
    const std::string& sent = vsd_spy_calls().back();
    EXPECT_NE(sent.find("rate=22050 "), std::string::npos) << sent;
    snd_set_channel_pitch_offset(&s, ch, -50);
    frame();
    EXPECT_EQ(player.channels[ch].pitchOffset, -50);
}

TEST_F(SndEffects, PitchChangeAtTheEndKeepsThePitch)
{
    // Sample 5 is level id 2. Its flags are replaced so that only SND_CH_PITCH_AT_END is set, and
    // no attribute call during its life may carry a zero rate.
    samples[5].flags = SND_CH_PITCH_AT_END;
    ASSERT_EQ(snd_play_effect(nullptr, 2, 0), 0);
    frame(20);
    EXPECT_GE(count("_VSD_SetVoiceAttr"), 2u);
    for (const std::string& call : vsd_spy_calls()) {
        if (call.rfind("_VSD_SetVoiceAttr", 0) == 0) {
            EXPECT_EQ(call.find("rate=0 "), std::string::npos) << call;
        }
    }
}

TEST_F(SndEffects, HearingDistance)
{
    // Values below 8192, including negative ones, are stored and returned as 8192; larger values
    // are kept as given.
    const struct { i32 in, stored; } cases[] = {{100, 8192}, {8191, 8192}, {8192, 8192}, {50000, 50000}, {-5, 8192}};
    for (auto c : cases) {
        EXPECT_EQ(snd_set_hearing_distance(c.in), c.stored);
        EXPECT_EQ(player.hearingDistance, u32(c.stored));
    }
    snd_play_effect(nullptr, 0, 0);
    // A new channel takes the hearing distance as its maxDistance and half of it as its
    // minDistance.
    EXPECT_EQ(player.channels[0].maxDistance, 8192u);
    EXPECT_EQ(player.channels[0].minDistance, 4096u);
}

TEST_F(SndEffects, StreamEndCheckCountsTwoBytesAFrame)
{
    // A speech line of 1 s at 22,050 Hz: 44,100 PCM bytes.
    SoundSample speech{44100, 2048, 128, SND_CH_STREAM, 0, nullptr, samples[2].handle};
    i8 index = -1;
    SoundChannel* c = snd_alloc_channel(&speech, nullptr, SND_CH_STREAM, &index);
    ASSERT_NE(c, nullptr);
    snd_post_channel_start(&player.queue, c);
    gSpeechLine = index;
    frame();
    EXPECT_EQ(c->slot.kind, SND_VOICE_STREAM);
    // 44,100 bytes at two bytes a frame is 22,050 frames, 25 blocks of 882 frames (1/25 s at
    // 22,050 Hz), and 25 x 30 = 750 ticks.
    EXPECT_EQ(c->endClock - c->startClock, 750u); // 22,050 frames / 882 x 30
    // Freed at its end: the text boxes' speech line goes with it.
    c->endClock = 0;
    _VSD_StopVoice(c->slot.voice->voiceAttr.voice);
    frame(30);
    EXPECT_EQ(c->state, SND_CH_FREE);
    EXPECT_EQ(gSpeechLine, -1);
}
}
