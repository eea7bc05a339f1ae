// The audio library's calls: handles, lifecycle, samples, voices and their
// play status, on the spy back end.
#include "tests/audio/vsd_fixture.h"
#include "platform/headless/headless_audio.h"

#include <functional>

namespace {
using VsdLibrary = VsdFixture;

// Each call here gets handle 0 while a real voice and sample exist, so a call that took 0 for a
// live slot would show up as a change to them below.
TEST_F(VsdLibrary, HandleZeroDoesNothingAndReportsNothing)
{
    u32 sample = load(sound_constant(100, 1000), 44100, 1);
    u32 voice = play(sample);
    // The attribute call sets every flag bit, so any field it might apply is tried against handle
    // 0.
    const std::vector<std::function<void()>> calls = {
        [] { _VSD_StopVoice(0); },   [] { _VSD_FreeVoice(0); },   [] { _VSD_StartVoice(0); },
        [] { _VSD_PauseVoice(0); },  [] { _VSD_ResumeVoice(0); }, [] { _VSD_UnloadFile(0); },
        [] { VsdVoiceAttr a{}; a.flags = ~0u; _VSD_SetVoiceAttr(&a); },
        [] { VsdPcmFormat f{1, 2, 22050, 88200, 4, 16, 0}; _VSD_SetResource(0, &f); },
        [] { _VSD_Close3DProvider(0); },
    };
    for (const auto& call : calls)
        call();
    EXPECT_EQ(_VSD_GetPlayStatus(0), 0u);
    EXPECT_EQ(_VSD_GetDataSize(0), 0u);
    EXPECT_EQ(_VSD_GetSampleRate(0), 0u);
    EXPECT_EQ(_VSD_GetADSVolume(0), 0u);
    EXPECT_EQ(_VSD_GetADSFlags(0), 0u);
    EXPECT_EQ(_VSD_GetLoopType(0), 0u);
    // Opening a provider reports failure as 1; success is 0, as with handle 2 further down.
    EXPECT_EQ(_VSD_Open3DProvider(0), 1u);
    // The voice and sample that exist are untouched.
    EXPECT_EQ(_VSD_GetPlayStatus(voice), VSD_STATUS_PLAYING);
    EXPECT_EQ(_VSD_GetSampleRate(sample), 44100u);
    // A level of 1000 at unity gain shows the looping voice still plays untouched.
    EXPECT_EQ(mix(1)[0], 1000);
}

TEST_F(VsdLibrary, InitIsIdempotentAndKeepsTheOpenDriver)
{
    u32 sample = load(sound_constant(100, 1000), 44100, 1);
    u32 voice = play(sample);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(_VSD_Init(), 0u);
    VsdDriverConfig c = vsd_test_config();
    // A second driver open over the running one must not drop the voice or sample, which the next
    // three checks confirm.
    _VSD_InitDriver(&c);
    EXPECT_EQ(_VSD_GetDeviceId(1), 0);
    EXPECT_EQ(_VSD_GetPlayStatus(voice), VSD_STATUS_PLAYING);
    EXPECT_EQ(vsd_samples_held(), 1u);
}

TEST_F(VsdLibrary, PlayStatusFollowsTheVirtualClock)
{
    // 441 frames at 22,050 Hz last 882 output frames.
    u32 voice = play(load(sound_constant(441, 1000), 22050), 22050);
    // At rate 22050 the voice steps half a frame per output frame, so 441 frames end after 882
    // output frames; 881 leaves it one short.
    vsd_spy_advance(881);
    EXPECT_EQ(_VSD_GetPlayStatus(voice), VSD_STATUS_PLAYING);
    _VSD_PauseVoice(voice);
    // Time passing while paused must not move the voice on, or the single frame below would find
    // it long finished.
    vsd_spy_advance(10000);
    EXPECT_EQ(_VSD_GetPlayStatus(voice), VSD_STATUS_PAUSED);
    _VSD_ResumeVoice(voice);
    _VSD_ResumeVoice(voice); // a second resume is harmless
    EXPECT_EQ(_VSD_GetPlayStatus(voice), VSD_STATUS_PLAYING);
    // This frame is the 882nd heard, so the one-shot voice ends here.
    vsd_spy_advance(1);
    EXPECT_EQ(_VSD_GetPlayStatus(voice), 0u);
    // Resuming a voice that was never paused leaves it as it is.
    _VSD_ResumeVoice(voice);
    EXPECT_EQ(_VSD_GetPlayStatus(voice), 0u);
}

TEST_F(VsdLibrary, StartRestartsFromTheBeginning)
{
    u32 voice = play(load(sound_constant(100, 1000)));
    // Restarting after 90 frames: had it kept its place, it would end 10 frames later rather than
    // after the 100 that follow.
    vsd_spy_advance(90);
    _VSD_StartVoice(voice);
    vsd_spy_advance(99);
    EXPECT_EQ(_VSD_GetPlayStatus(voice), VSD_STATUS_PLAYING);
    vsd_spy_advance(1);
    EXPECT_EQ(_VSD_GetPlayStatus(voice), 0u);
    // Stopped, it starts again from its beginning too.
    _VSD_StartVoice(voice);
    _VSD_StopVoice(voice);
    EXPECT_EQ(_VSD_GetPlayStatus(voice), 0u);
    _VSD_StartVoice(voice);
    EXPECT_EQ(_VSD_GetPlayStatus(voice), VSD_STATUS_PLAYING);
}

TEST_F(VsdLibrary, FreeStopsAndStaleHandlesNameNothing)
{
    u32 sample = load(sound_constant(100, 1000), 44100, 1);
    u32 voice = play(sample);
    mix(VSD_FADE_FRAMES);
    // The free reports the voice stopped at once, while its sound still fades out from 1000 over
    // the next fade.
    _VSD_FreeVoice(voice);
    EXPECT_EQ(_VSD_GetPlayStatus(voice), 0u);
    expect_fade_out(1000);
    EXPECT_EQ(mix(1)[0], 0);
    // The slot is taken again under a new handle; the old one stays dead.
    u32 again = play(sample);
    EXPECT_NE(again, voice);
    // A stop through the stale handle must not reach the voice now living under the new one.
    _VSD_StopVoice(voice);
    EXPECT_EQ(_VSD_GetPlayStatus(again), VSD_STATUS_PLAYING);
}

TEST_F(VsdLibrary, UnloadStopsTheVoicesThatUseTheSample)
{
    u32 sample = load(sound_constant(100, 1000), 44100, 1);
    u32 other = load(sound_constant(100, 7), 44100, 1);
    u32 a = play(sample);
    u32 b = play(sample);
    u32 c = play(other);
    mix(VSD_FADE_FRAMES);
    _VSD_UnloadFile(sample);
    EXPECT_EQ(_VSD_GetPlayStatus(a), 0u);
    EXPECT_EQ(_VSD_GetPlayStatus(b), 0u);
    EXPECT_EQ(_VSD_GetPlayStatus(c), VSD_STATUS_PLAYING);
    // The two fade out over the other.
    EXPECT_NEAR(mix(1)[0], 2007, 20);
    mix(VSD_FADE_FRAMES);
    EXPECT_EQ(mix(1)[0], 7);
    // The unloaded handle now names no sample, so its queries return 0.
    EXPECT_EQ(_VSD_GetSampleRate(sample), 0u);
    // A restart of a voice whose sample went plays nothing.
    _VSD_StartVoice(a);
    EXPECT_EQ(_VSD_GetPlayStatus(a), 0u);
}

TEST_F(VsdLibrary, VoicesRunOutWithoutStealing)
{
    u32 sample = load(sound_constant(10, 1), 44100, 1);
    std::vector<u32> voices;
    for (u32 i = 0; i < VSD_VOICE_COUNT; ++i)
        voices.push_back(play(sample));
    // With every voice busy, allocation returns 0 and no playing voice is taken over.
    EXPECT_EQ(_VSD_AllocateVoice(0), 0u);
    for (u32 v : voices)
        EXPECT_EQ(_VSD_GetPlayStatus(v), VSD_STATUS_PLAYING);
    // Freeing one voice makes room again.
    _VSD_FreeVoice(voices[5]);
    EXPECT_NE(_VSD_AllocateVoice(0), 0u);
}

TEST_F(VsdLibrary, QuitDriverReleasesEverything)
{
    u32 sample = load(sound_constant(100, 1000), 44100, 1);
    u32 voice = play(sample);
    // A raw load whose handle is not kept: only the held count below can show whether the driver's
    // quit released it.
    _VSD_LoadResourceType(sound_sample(1, 1, 1, 1, {}).data(), 16, VSD_RAW_PCM_TYPE, 0);
    _VSD_QuitDriver(1);
    EXPECT_EQ(vsd_samples_held(), 0u);
    EXPECT_EQ(vsd_voices_held(), 0u);
    // After the quit no voice can be allocated until the driver is opened again.
    EXPECT_EQ(_VSD_AllocateVoice(0), 0u);
    open();
    // Handles from before the quit name nothing in the reopened driver.
    EXPECT_EQ(_VSD_GetPlayStatus(voice), 0u);
    EXPECT_EQ(_VSD_GetSampleRate(sample), 0u);
}

TEST_F(VsdLibrary, ResourceBlocksAndTheirReportedData)
{
    std::string data = sound_sample(22050, 90, 0x104, 1, sound_constant(29, 5));
    std::string fe = sound_fe_block(data);
    std::string level = sound_level_block(0x1234, data);
    // The front-end and level blocks wrap the same sample, so each must report the same fields.
    for (const std::string* block : {&fe, &level}) {
        u32 s = _VSD_LoadResource(block->data(), 0);
        ASSERT_NE(s, 0u);
        EXPECT_EQ(_VSD_GetSampleRate(s), 22050u);
        EXPECT_EQ(_VSD_GetADSVolume(s), 90u);
        EXPECT_EQ(_VSD_GetADSFlags(s), 0x104u);
        EXPECT_EQ(_VSD_GetLoopType(s), 1u);
        EXPECT_EQ(_VSD_GetDataSize(s), 32u); // 29 frames round up to two 28-frame units
    }
    // The data size measure: 16 bytes per started 28 frames.
    const struct { u32 frames, size; } sizes[] = {{1, 16}, {28, 16}, {29, 32}, {56, 32}, {2800, 1600}};
    // For example, 2800 frames make 100 units of 28, which is 1600 bytes.
    for (auto c : sizes)
        EXPECT_EQ(_VSD_GetDataSize(load(sound_constant(c.frames, 1))), c.size) << c.frames;
}

TEST_F(VsdLibrary, BadResourceBlocksAreRefused)
{
    std::string good = sound_sample(44100, 1, 0, 0, sound_constant(4, 1));
    // Each copy differs from the good sample in one byte; the two substr cuts leave it too short.
    std::string bad_magic = good, no_rate = good, encoded = good;
    bad_magic[0] ^= 1;
    no_rate[4] = no_rate[5] = 0;
    encoded[14] = 1;
    for (const std::string& data : {bad_magic, no_rate, encoded, good.substr(0, 16), good.substr(0, 10)})
        EXPECT_EQ(_VSD_LoadResource(sound_level_block(0, data).data(), 0), 0u);
    // A null block is refused as well.
    EXPECT_EQ(_VSD_LoadResource(nullptr, 0), 0u);
    EXPECT_EQ(vsd_samples_held(), 0u);
}

TEST_F(VsdLibrary, RawResourcesAreCopiedAndTakeTheirFormat)
{
    std::vector<i16> pcm = {100, 200, 100, 200};
    u32 s = _VSD_LoadResourceType(pcm.data(), 8, VSD_RAW_PCM_TYPE, 0);
    ASSERT_NE(s, 0u);
    // Zeroing the caller's buffer before playing shows the sample holds its own copy: the mix
    // still gives 100 and 200.
    pcm.assign(4, 0); // the caller's data may go away
    // Before any format is set, a raw resource reports 44100.
    EXPECT_EQ(_VSD_GetSampleRate(s), 44100u);
    VsdPcmFormat stereo{1, 2, 22050, 88200, 4, 16, 0};
    _VSD_SetResource(s, &stereo);
    EXPECT_EQ(_VSD_GetSampleRate(s), 22050u);
    play(s);
    std::vector<i16> out = mix(1);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], 200);
    // Loads with another type number, or with one byte (less than one 16-bit sample), are refused.
    EXPECT_EQ(_VSD_LoadResourceType(pcm.data(), 8, 20, 0), 0u);
    EXPECT_EQ(_VSD_LoadResourceType(pcm.data(), 1, VSD_RAW_PCM_TYPE, 0), 0u);
}

TEST_F(VsdLibrary, SpeakerModesAcceptedAndRefused)
{
    EXPECT_EQ(_VSD_SetSpeakerMode(2), 2);
    // The mask refuses modes 3 and 5. A refused mode returns the mode still in force rather than
    // the one asked for.
    vsd_set_refused_speaker_modes(1u << 3 | 1u << 5);
    EXPECT_EQ(_VSD_SetSpeakerMode(3), 2);
    EXPECT_EQ(_VSD_SetSpeakerMode(6), 6);
    EXPECT_EQ(_VSD_SetSpeakerMode(5), 6);
    // Modes 0 and 7 are outside the mask, yet they also leave 6 in force.
    EXPECT_EQ(_VSD_SetSpeakerMode(0), 6);
    EXPECT_EQ(_VSD_SetSpeakerMode(7), 6);
}

TEST_F(VsdLibrary, ProvidersAreListedOpenedAndTheirListenerKept)
{
    u32 iterator = 0, handle = 0;
    const char* name = nullptr;
    // With no providers named, enumeration ends on its first call.
    EXPECT_EQ(_VSD_Enumerate3DProviders(&iterator, &handle, &name), 0u);
    vsd_set_providers({"first", "second"});
    std::vector<std::string> names;
    while (_VSD_Enumerate3DProviders(&iterator, &handle, &name))
        names.emplace_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
    // Only two providers are listed, so handle 3 fails and handle 2 opens.
    EXPECT_EQ(_VSD_Open3DProvider(3), 1u);
    ASSERT_EQ(_VSD_Open3DProvider(2), 0u);
    VsdListenerAttr set{};
    set.flags = VSD_LISTENER_ENVIRONMENT | VSD_LISTENER_ROOM;
    set.environment = 13;
    set.room_level = -2000;
    set.room_level2 = 55; // not flagged: kept as it was
    _VSD_Set3DAttributes(2, &set);
    VsdListenerAttr got{};
    got.flags = VSD_LISTENER_ALL;
    _VSD_Get3DAttributes(2, &got);
    EXPECT_EQ(got.environment, 13);
    EXPECT_EQ(got.room_level, -2000);
    // room_level2 was not flagged on the set, so it reads back 0, the value it held before.
    EXPECT_EQ(got.room_level2, 0);
    // The listener's up vector reads back as +y without the program setting it.
    EXPECT_EQ(got.up[1], 1.0f);
    // A voice for a sample through the provider, or a plain one without it.
    u32 sample = load(sound_constant(10, 3), 44100, 1);
    EXPECT_NE(_VSD_AllocateVoiceForHandle(2, sample), 0u);
    // Handle 0 allocates a plain voice, which plays the sample directly at its level of 3.
    u32 plain = _VSD_AllocateVoiceForHandle(0, sample);
    ASSERT_NE(plain, 0u);
    _VSD_StartVoice(plain);
    EXPECT_EQ(mix(1)[0], 3);
}

TEST_F(VsdLibrary, TheSpyRecordsEachCallWithItsArguments)
{
    u32 sample = load(sound_constant(10, 3));
    u32 voice = play(sample, 22050, 16384, 100);
    _VSD_GetPlayStatus(voice);
    const std::vector<std::string>& calls = vsd_spy_calls();
    // Five entries, one per library call made here: the load, then play's allocate, set and start,
    // then the status query.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], "_VSD_LoadResource 0");
    EXPECT_EQ(calls[1], "_VSD_AllocateVoice 0 -> " + std::to_string(voice));
    // flags=0x7 is the three flags play sets. rfind at position 0 tests only the prefix, so more
    // fields may follow.
    EXPECT_EQ(calls[2].rfind("_VSD_SetVoiceAttr " + std::to_string(voice) + " flags=0x7 sample=" +
                                 std::to_string(sample) + " volume=16384,100 rate=22050",
                             0),
              0u)
        << calls[2];
    EXPECT_EQ(calls[3], "_VSD_StartVoice " + std::to_string(voice));
    EXPECT_EQ(calls[4], "_VSD_GetPlayStatus " + std::to_string(voice));
}

TEST_F(VsdLibrary, NoDeviceMeansTheDeviceQueryFails)
{
    // The fixture already opened the spy back end; it is closed first so the SDL back end can be
    // chosen.
    TearDown();
    headless_audio_fail_open(true);
    open(VsdBackend::sdl);
    // When the device cannot open, the device query returns -1.
    EXPECT_EQ(_VSD_GetDeviceId(1), -1);
    // The library is quit before reopening; with the failure switched off, the device opens.
    _VSD_Quit();
    headless_audio_fail_open(false);
    open(VsdBackend::sdl);
    EXPECT_EQ(_VSD_GetDeviceId(1), 0);
    EXPECT_TRUE(headless_audio_is_open());
    _VSD_QuitDriver(1);
    // Quitting the driver closes the headless device.
    EXPECT_FALSE(headless_audio_is_open());
}
}
