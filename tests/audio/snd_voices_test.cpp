// The voice pool and its batched flush, on the spy library.
#include "tests/audio/snd_fixture.h"

#include <string>

namespace {
using SndVoices = SndFixture;

// The spy logs voices by the library's voice number, so expected call lines are built from it.
std::string voice_text(const SoundVoice* v)
{
    return std::to_string(v->voiceAttr.voice);
}

TEST_F(SndVoices, VoiceTwentyThreeFirstReleasedBeforeFreeNoStealing)
{
    // Voices are handed out from the highest index down, 23 then 22, and a released voice is
    // reused before the free list. There are 24 in all, and once none is left take returns null
    // instead of taking a voice in use.
    SoundVoice* first = snd_take_voice(&manager);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->index, 23u);
    EXPECT_EQ(snd_take_voice(&manager)->index, 22u);
    // A released voice is taken again before the free list.
    VoiceSlot slot{};
    slot.voice = first;
    first->slot = &slot;
    snd_free_voice(&manager, &slot);
    EXPECT_EQ(snd_take_voice(&manager), first);
    for (u32 i = 0; i < 22; ++i)
        EXPECT_NE(snd_take_voice(&manager), nullptr);
    EXPECT_EQ(snd_take_voice(&manager), nullptr);
}

TEST_F(SndVoices, AllocationByKindAndRefusal)
{
    u32 sample = load(sound_constant(10, 1), 44100, 1);
    // Plain and 3D slots differ only in kind, which picks the library call used to allocate.
    VoiceSlot plain{nullptr, nullptr, SND_VOICE_PLAIN, 0};
    VoiceSlot spatial{nullptr, nullptr, SND_VOICE_3D, 0};
    vsd_spy_clear();
    EXPECT_EQ(snd_allocate_voice(&manager, &plain, 4, sample), 1u);
    EXPECT_EQ(plain.priority, 4u);
    EXPECT_EQ(plain.voice->slot, &plain);
    EXPECT_EQ(snd_allocate_voice(&manager, &spatial, 8, sample), 1u);
    const auto& calls = vsd_spy_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("_VSD_AllocateVoice 0 -> ", 0), 0u);
    // Without a provider the 3D kind asks with provider 0.
    EXPECT_EQ(calls[1].rfind("_VSD_AllocateVoiceForHandle 0 " + std::to_string(sample), 0), 0u);

    // The library refuses (its driver is down): the voice goes back.
    _VSD_QuitDriver(1);
    VoiceSlot refused{};
    EXPECT_EQ(snd_allocate_voice(&manager, &refused, 4, sample), 0u);
    EXPECT_EQ(refused.voice, nullptr);
    // After the flush 22 voices are free, so the refused voice was returned; only the plain and 3D
    // allocations still hold theirs.
    snd_flush_voices(&manager);
    u32 free_count = 0;
    for (SndLink* l = manager.freeVoices; l; l = l->next)
        ++free_count;
    EXPECT_EQ(free_count, 22u);
}

TEST_F(SndVoices, FlushSendsAttributesStopsStartsListenerThenFreesInThatOrder)
{
    vsd_set_providers({"p"});
    // An open provider 1 makes the flush send the listener's 3D attributes.
    ASSERT_EQ(_VSD_Open3DProvider(1), 0u);
    g3dProvider = 1;
    u32 sample = load(sound_constant(100, 1), 44100, 1);
    VoiceSlot a{}, b{}, c{};
    snd_allocate_voice(&manager, &a, 4, sample);
    snd_allocate_voice(&manager, &b, 4, sample);
    snd_allocate_voice(&manager, &c, 4, sample);
    // Voice a is started, b gets only a volume change, c is stopped, and the listener is marked.
    snd_voice_set_sample(a.voice, sample);
    snd_voice_mark_start(&manager, a.voice);
    snd_voice_set_volume(b.voice, 100, 200);
    snd_voice_mark_stop(&manager, c.voice);
    manager.listener3d.flags = VSD_LISTENER_ENVIRONMENT;
    vsd_spy_clear();
    snd_flush_voices(&manager);
    const auto& calls = vsd_spy_calls();
    // The four calls come in this order: pending attributes (only b's, since a's went out when its
    // start was marked), then stops, starts and the listener. Every mask and flag is cleared
    // afterwards.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].rfind("_VSD_SetVoiceAttr " + voice_text(b.voice) + " flags=0x2 ", 0), 0u);
    EXPECT_EQ(calls[1], "_VSD_StopVoice " + voice_text(c.voice));
    EXPECT_EQ(calls[2], "_VSD_StartVoice " + voice_text(a.voice));
    EXPECT_EQ(calls[3].rfind("_VSD_Set3DAttributes 1 flags=0x200 ", 0), 0u);
    EXPECT_EQ(manager.startMask | manager.stopMask | manager.attrMask | manager.listener3d.flags, 0u);
    EXPECT_EQ(a.voice->voiceAttr.flags | b.voice->voiceAttr.flags, 0u);
    // Nothing batched: nothing sent.
    vsd_spy_clear();
    snd_flush_voices(&manager);
    EXPECT_TRUE(vsd_spy_calls().empty());
}

TEST_F(SndVoices, TheLastOfStartAndStopInAFrameWins)
{
    u32 sample = load(sound_constant(100, 1), 44100, 1);
    VoiceSlot slot{};
    snd_allocate_voice(&manager, &slot, 4, sample);
    snd_voice_set_sample(slot.voice, sample);
    // When start and stop are both marked in one frame, only the one marked last is sent.
    const struct { bool start_last; const char* call; } cases[] = {{true, "_VSD_StartVoice "}, {false, "_VSD_StopVoice "}};
    for (auto c : cases) {
        if (c.start_last) {
            snd_voice_mark_stop(&manager, slot.voice);
            snd_voice_mark_start(&manager, slot.voice);
        } else {
            snd_voice_mark_start(&manager, slot.voice);
            snd_voice_mark_stop(&manager, slot.voice);
        }
        vsd_spy_clear();
        snd_flush_voices(&manager);
        ASSERT_EQ(vsd_spy_calls().size(), 1u);
        EXPECT_EQ(vsd_spy_calls()[0], c.call + voice_text(slot.voice));
    }
}

TEST_F(SndVoices, StartSendsTheBlockAtOnceAndCountsAsPlayingUntilFlushed)
{
    u32 sample = load(sound_constant(10, 1)); // 10 frames: far shorter than a frame
    VoiceSlot slot{};
    snd_allocate_voice(&manager, &slot, 4, sample);
    snd_voice_set_sample(slot.voice, sample);
    snd_voice_set_pitch(slot.voice, 2048);
    snd_voice_set_loop(slot.voice, 3);
    snd_voice_set_3d(slot.voice, true);
    vsd_spy_clear();
    // Marking a start sends the voice's attributes at once rather than at the flush, with pitch
    // 2048 sent as rate 22050.
    snd_voice_mark_start(&manager, slot.voice);
    ASSERT_EQ(vsd_spy_calls().size(), 1u);
    EXPECT_EQ(vsd_spy_calls()[0].rfind("_VSD_SetVoiceAttr " + voice_text(slot.voice) + " flags=0x215 sample=" +
                                           std::to_string(sample) + " volume=0,0 rate=22050 loop=3 3d=1 ",
                                       0),
              0u)
        << vsd_spy_calls()[0];
    // The voice reads as playing from the mark on: before the flush, and after 1000 more spy
    // frames because it loops. A null voice reads 0.
    EXPECT_EQ(snd_voice_play_status(&manager, slot.voice), VSD_STATUS_PLAYING);
    snd_flush_voices(&manager);
    EXPECT_EQ(snd_voice_play_status(&manager, slot.voice), VSD_STATUS_PLAYING);
    vsd_spy_advance(1000);
    EXPECT_EQ(snd_voice_play_status(&manager, slot.voice), VSD_STATUS_PLAYING); // looping
    EXPECT_EQ(snd_voice_play_status(&manager, nullptr), 0u);
}

TEST_F(SndVoices, PitchToRate)
{
    // Rate is pitch * 44100 / 4096, truncated. 4458 gives 47997.9, so 47997; 32767 gives 352789; 0
    // and negative pitches give 0.
    const struct { i16 pitch; u32 rate; } cases[] = {{4096, 44100}, {2048, 22050}, {4458, 47997}, {32767, 352789}, {0, 0}, {-5, 0}};
    SoundVoice* v = snd_take_voice(&manager);
    for (auto c : cases) {
        snd_voice_set_pitch(v, c.pitch);
        EXPECT_EQ(v->voiceAttr.rate, c.rate) << c.pitch;
    }
    // Setting the pitch marks only this voice's bit for the next flush.
    EXPECT_EQ(manager.attrMask, 1u << v->index);
}
}
