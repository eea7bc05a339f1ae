// Start, shut-down, restart, volumes, the fade, pause and the provider
// choice, on the spy library with a settings store and data folder of their
// own.
#include "audio/amb_sequencer.h"
#include "audio/snd_banks.h"
#include "audio/snd_channel.h"
#include "audio/snd_system.h"
#include "core/rd_reader.h"
#include "platform/headless/headless_audio.h"
#include "platform/plat_files.h"
#include "tests/audio/vsd_fixture.h"
#include "tests/fixtures/registry_fixture.h"
#include "tests/world/kept_camera.h"
#include "game/game_services.h"
#include "world/world_services.h"

#include <algorithm>
#include <filesystem>

namespace {
// Each test starts with an empty settings store, the spy backend and a data folder that holds only
// the front-end bank. TearDown shuts sound down before it undoes the backend, the providers and
// the open-failure switch, and then restores the enabled flag.
struct SndSystem : RegistryTest {
    TempDir data;
    u32 saved_enabled = gSoundEnabled;
    KeptCamera camera_words_;

    void SetUp() override
    {
        RegistryTest::SetUp();
        write_store("");
        vsd_choose_backend(VsdBackend::spy);
        plat_set_program_dir(data.path.c_str());
        std::string s = sound_sample(22050, 100, 0, 0, sound_constant(2000, 500));
        // The front-end bank holds three samples, which is why a started system reports three in
        // bank 0 and three samples held by the library.
        data.write("Wads/FESOUND.WAD", sound_fesound(s, s, sound_sample(44100, 100, 0, 1, sound_constant(100, 500))));
        // A value of -1 marks no speech line; the unload test expects it to be back at -1
        // afterwards.
        gSpeechLine = -1;
        // The listener at the origin, beside the tests' strats.
        gCameraPose = Pose{};
    }
    void TearDown() override
    {
        snd_shutdown();
        _VSD_Quit();
        plat_set_program_dir(nullptr);
        vsd_choose_backend(VsdBackend::unset);
        vsd_set_providers({});
        headless_audio_fail_open(false);
        gSoundEnabled = saved_enabled;
        vsd_spy_clear();
        RegistryTest::TearDown();
    }

    // A level bank of one looping sample, as the level loader hands it over.
    static void load_level_bank()
    {
        // The payload begins with a 32-bit sample count. It is read into the level first, and the
        // bank loader then takes the rest from the same reader.
        std::string payload = sound_smpc({sound_sample(44100, 100, 0, 1, sound_constant(5000, 9))});
        ByteReader r;
        rd_init_memory(&r, payload.data(), payload.size());
        gLevel.effects_count = rd_u32(&r);
        snd_load_bank(&gLevel, &r, SND_BANK_EFFECTS);
    }

    static bool called(const std::string& prefix)
    {
        const auto& c = vsd_spy_calls();
        // rfind from position 0 matches only at the start, so this checks for a logged call that
        // begins with the prefix.
        return std::any_of(c.begin(), c.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    }
};

TEST_F(SndSystem, StartReadsTheSettingsAndLoadsTheFrontEnd)
{
    // Volume 64.9 keeps only its whole part, 64, and sets effects, ambience and speech alike; a
    // music volume of 200 is held at 128.
    write_store("SoundVolume\tsz\t64.9\nMusicVolume\tsz\t200\nSpeakerMode\tsz\t2\nSoundDevice\tsz\t3\n");
    snd_start();
    ASSERT_NE(gSoundManager, nullptr);
    ASSERT_NE(gEffectPlayer, nullptr);
    EXPECT_EQ(gSoundEnabled, 1u);
    EXPECT_EQ(gSoundManager->effectsVolume, 64u);
    EXPECT_EQ(gSoundManager->ambienceVolume, 64u);
    ASSERT_NE(gAmbiencePlayer, nullptr);
    EXPECT_EQ(gAmbiencePlayer->volume, 64u);
    EXPECT_EQ(gSoundManager->speechVolume, 64u);
    EXPECT_EQ(gSoundManager->musicVolume, 128u);
    EXPECT_EQ(snd_get_speaker_mode(), 2);
    EXPECT_EQ(gSoundManager->masterLevel, 4096);
    EXPECT_EQ(gSoundManager->bankCount[0], 3u);
    // The driver is opened on the stored device 3 with 24 voices.
    EXPECT_TRUE(called("_VSD_InitDriver device=3 voices=24 format=1,2,44100,176400,4,16"));
    EXPECT_EQ(vsd_samples_held(), 3u);
    // Front-end sound plays; a restart brings everything back as it was.
    EXPECT_EQ(snd_play_effect(nullptr, 128, 8), 0);
    // One update moves the master level by one step: 4096 - 512 = 3584. The restart puts it back
    // to 4096 and leaves no voice held.
    snd_start_fade(0, -512);
    snd_update();
    EXPECT_EQ(gSoundManager->masterLevel, 3584);
    snd_start();
    EXPECT_EQ(gSoundManager->masterLevel, 4096);
    EXPECT_EQ(vsd_samples_held(), 3u);
    EXPECT_EQ(vsd_voices_held(), 0u);
}

// The sound start takes each stored volume as a 16-bit value: a negative
// one plays silent, one past 16 bits is the default.
TEST_F(SndSystem, StoredVolumesPlayAsTheir16BitValues)
{
    struct Case {
        const char* line;
        u16 effects, music;
    };
    // -32769 and 65536 fall outside 16 bits on either side, so both give the defaults of 127 and
    // 96 that an empty store gives.
    for (Case c : {Case{"-1", 0, 0}, Case{"-200", 0, 0}, Case{"-0.5", 0, 0}, Case{"-32768", 0, 0},
                   Case{"65535", 0, 0}, Case{"-32769", 127, 96}, Case{"65536", 127, 96}}) {
        SCOPED_TRACE(c.line);
        write_store(std::string("SoundVolume\tsz\t") + c.line + "\nMusicVolume\tsz\t" + c.line + "\n");
        snd_start();
        ASSERT_NE(gSoundManager, nullptr);
        EXPECT_EQ(gSoundManager->effectsVolume, c.effects);
        EXPECT_EQ(gSoundManager->musicVolume, c.music);
    }
}

TEST_F(SndSystem, DefaultsWithoutSettings)
{
    snd_start();
    ASSERT_NE(gSoundManager, nullptr);
    EXPECT_EQ(gSoundManager->effectsVolume, 127u);
    EXPECT_EQ(gSoundManager->musicVolume, 96u);
    // With no settings the speaker mode is 4 and device 0 is opened.
    EXPECT_EQ(snd_get_speaker_mode(), 4);
    EXPECT_TRUE(called("_VSD_InitDriver device=0 "));
}

TEST_F(SndSystem, ShutDownLeavesEveryEntryPointHarmless)
{
    snd_start();
    Strat s{};
    snd_play_effect(&s, 128, 0);
    snd_update();
    snd_shutdown();
    // Shut-down keeps the enabled flag at 1; with the manager gone, the calls below do nothing.
    EXPECT_EQ(gSoundEnabled, 1u);
    EXPECT_EQ(gSoundManager, nullptr);
    EXPECT_EQ(gEffectPlayer, nullptr);
    EXPECT_EQ(vsd_samples_held(), 0u);
    EXPECT_EQ(vsd_voices_held(), 0u);
    // With no manager, playing and finding report -1, and the speaker mode and effect scaling read
    // 0; a second shut-down is allowed.
    EXPECT_EQ(snd_play_effect(nullptr, 128, 8), -1);
    EXPECT_EQ(snd_find_channel(&s, 128), -1);
    snd_stop_owner_effects(&s, -1);
    snd_stop_all_effects();
    snd_set_channel_pitch(&s, 0, 100);
    snd_set_effects_volume(100, 128);
    snd_set_speaker_mode(3);
    snd_start_fade(0, 128);
    snd_pause_all();
    snd_resume_all();
    snd_update();
    snd_unload_level_banks(0);
    snd_shutdown();
    EXPECT_EQ(snd_get_speaker_mode(), 0);
    EXPECT_EQ(snd_scale_by_effects_volume(100), 0);
}

// No device, or a sound dump refused at its open: the game runs silent and
// keeps nothing, and the next start that opens runs. A dump refused is said
// once a run with its reason, never as a missing device.
TEST_F(SndSystem, NoDeviceRunsSilentAndKeepsNothing)
{
    const std::string dump = dir.file("dump.wav");
    const struct {
        VsdBackend backend;
        const char* said;  // null: not asked (said once a run by the start)
    } cases[] = {
        {VsdBackend::sdl, nullptr},
        {VsdBackend::wav, "not a regular file"},  // a folder has the dump's name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.backend));
        // The SDL case fails through the headless open switch. The WAV case fails because a folder
        // already sits at the dump path, so the open finds no regular file.
        auto fail = [&](bool on) {
            if (c.backend == VsdBackend::sdl)
                headless_audio_fail_open(on);
            else if (on)
                std::filesystem::create_directory(dump);
            else
                std::filesystem::remove(dump);
        };
        vsd_choose_backend(c.backend);
        vsd_set_wav_path(dump);
        fail(true);
        testing::internal::CaptureStderr();
        // Two failed starts in a row check that the warning is printed once, not once per start.
        for (int start = 0; start < 2; start++) {
            snd_start();
            EXPECT_EQ(gSoundEnabled, 0u);
            EXPECT_EQ(gSoundManager, nullptr);
            EXPECT_EQ(gEffectPlayer, nullptr);
            EXPECT_EQ(snd_play_effect(nullptr, 128, 8), -1);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        // Only the WAV case's text is compared; the SDL case's output is not checked.
        if (c.said) {
            EXPECT_EQ(said, "warning: sound not written to " + dump + ": " + c.said + "\n");
        }
        // The device comes back: the next start runs.
        fail(false);
        snd_start();
        EXPECT_EQ(gSoundEnabled, 1u);
        EXPECT_NE(gSoundManager, nullptr);
        snd_shutdown();
        // Clearing the dump path keeps the next case from writing a dump.
        vsd_set_wav_path("");
    }
}

TEST_F(SndSystem, StartAndShutDownManyTimes)
{
    // Shutting down only on every third pass makes 16 of the 25 starts land on a running system,
    // so a start must release what the last one held for the counts to end at zero.
    for (int i = 0; i < 25; ++i) {
        snd_start();
        ASSERT_NE(gSoundManager, nullptr);
        snd_play_effect(nullptr, 129 + i % 2, 0);
        snd_update();
        if (i % 3 == 0)
            snd_shutdown();
    }
    snd_shutdown();
    EXPECT_EQ(vsd_samples_held(), 0u);
    EXPECT_EQ(vsd_voices_held(), 0u);
}

TEST_F(SndSystem, OnlyTheProviderOfThatExactNameIsOpened)
{
    // g3dProvider holds the 1-based position of the exact match, or 0 for none. A trailing space,
    // a different letter case or a missing suffix does not match, and an exact match second in the
    // list opens as 2.
    const struct { std::vector<std::string> names; u32 opened; } cases[] = {
        {{}, 0},
        {{"Creative Labs EAX 2 (TM) ", "creative labs eax 2 (tm)", "Creative Labs EAX 2"}, 0},
        {{"Software 3D", "Creative Labs EAX 2 (TM)"}, 2},
        {{"Creative Labs EAX 2 (TM)"}, 1},
    };
    for (const auto& c : cases) {
        vsd_set_providers(c.names);
        vsd_spy_clear();
        snd_start();
        EXPECT_EQ(g3dProvider, c.opened) << c.names.size();
        EXPECT_EQ(called("_VSD_Open3DProvider"), c.opened != 0);
        EXPECT_EQ(called("_VSD_Get3DAttributes"), c.opened != 0);
        snd_shutdown();
        EXPECT_EQ(g3dProvider, 0u);
    }
}

TEST_F(SndSystem, GroupVolumes)
{
    snd_start();
    SoundManager* m = gSoundManager;
    // Effects volume is value * 128 / scale, held at 128. So 32/64 gives 64 and 1/3 gives 42,
    // 200/128 is held at 128, a value negative in 16 bits gives 0, and scale 0 leaves the previous
    // 42.
    const struct { u16 value, scale; u16 effects; } cases[] = {
        {127, 128, 127}, {200, 128, 128}, {u16(-5), 128, 0}, {32, 64, 64}, {1, 3, 42}, {50, 0, 42}};
    for (auto c : cases) {
        snd_set_effects_volume(c.value, c.scale);
        EXPECT_EQ(m->effectsVolume, c.effects) << c.value << "/" << c.scale;
        EXPECT_EQ(m->ambienceVolume, c.effects);
        EXPECT_EQ(gAmbiencePlayer->volume, c.effects);
        EXPECT_EQ(m->speechVolume, c.effects);
    }
    // Music has its own volume: setting it leaves effects at 42, and scale 0 again changes
    // nothing.
    gAudio.snd_set_music_volume(64, 128);
    EXPECT_EQ(m->musicVolume, 64u);
    EXPECT_EQ(m->effectsVolume, 42u);
    gAudio.snd_set_music_volume(64, 0);
    EXPECT_EQ(m->musicVolume, 64u);
    // Scaling multiplies by the volume over 128 and rounds down, not toward zero. So -100 * 64 /
    // 128 is -50, while -100 * 42 / 128 is -32.8 and gives -33.
    EXPECT_EQ(gAudio.snd_scale_by_music_volume(-100), -50);
    EXPECT_EQ(gAudio.snd_scale_by_effects_volume(-100), -33);
}

TEST_F(SndSystem, SpeakerModeKeepsWhatTheLibraryAccepts)
{
    snd_start();
    // Bit 5 of the mask makes the library refuse mode 5, so the mode stays at 3, the last one it
    // accepted.
    vsd_set_refused_speaker_modes(1u << 5);
    gAudio.snd_set_speaker_mode(3);
    EXPECT_EQ(gAudio.snd_get_speaker_mode(), 3);
    gAudio.snd_set_speaker_mode(5);
    EXPECT_EQ(gAudio.snd_get_speaker_mode(), 3);
    vsd_set_refused_speaker_modes(0);
}

TEST_F(SndSystem, FadeTargetsIgnoreTheHighBitsAndRepeats)
{
    snd_start();
    SoundManager* m = gSoundManager;
    snd_start_fade(2048, -1024);
    // A fade to the target already being approached is ignored. The step stays -1024, and two
    // updates take 4096 to 2048, where the step returns to 0.
    snd_start_fade(2048, -1);
    EXPECT_EQ(m->fadeStep, -1024);
    snd_update();
    snd_update();
    EXPECT_EQ(m->masterLevel, 2048);
    EXPECT_EQ(m->fadeStep, 0);
    // Bit 0x2000 is dropped from the target; at 256 per update, eight updates take 2048 back to
    // 4096.
    snd_start_fade(4096 | 0x2000, 256);
    EXPECT_EQ(m->fadeTarget, 4096);
    for (int i = 0; i < 8; ++i)
        snd_update();
    EXPECT_EQ(m->masterLevel, 4096);
    EXPECT_EQ(m->fadeStep, 0);
}

TEST_F(SndSystem, PauseHoldsEffectsButNotTheFrontEnd)
{
    snd_start();
    load_level_bank();
    Strat s{};
    // Sound 0 comes from the level bank and has a strat owner; front-end sound 128 has none.
    i8 effect = snd_play_effect(&s, 0, 0);            // looping, falls off with distance
    i8 front = snd_play_effect(nullptr, 128, 8);      // plain
    snd_update();
    SoundChannel* e = &gEffectPlayer->channels[effect];
    SoundChannel* f = &gEffectPlayer->channels[front];
    ASSERT_NE(e->slot.voice, nullptr);
    ASSERT_NE(f->slot.voice, nullptr);
    // Game flow reaches pause and resume through the service table.
    gAudio.snd_pause_all();
    // Pausing reaches the owned level effect but leaves the front-end voice playing.
    EXPECT_EQ(_VSD_GetPlayStatus(e->slot.voice->voiceAttr.voice), VSD_STATUS_PAUSED);
    EXPECT_EQ(_VSD_GetPlayStatus(f->slot.voice->voiceAttr.voice), VSD_STATUS_PLAYING);
    // Paused through many frames, the channel is kept.
    for (int i = 0; i < 50; ++i)
        snd_update();
    // Frame updates do not reap a paused voice as finished.
    EXPECT_EQ(e->state, SND_CH_PLAYING);
    gAudio.snd_resume_all();
    EXPECT_EQ(_VSD_GetPlayStatus(e->slot.voice->voiceAttr.voice), VSD_STATUS_PLAYING);
}

// A level replayed in place: game flow stops every effect through the
// service table and its frame updates free the channels.
TEST_F(SndSystem, StopAllEffectsFreesTheChannelsThroughTheUpdates)
{
    snd_start();
    load_level_bank();
    Strat s{};
    i8 loop = snd_play_effect(&s, 0, 0);
    ASSERT_GE(loop, 0);
    gAudio.snd_update();
    SoundChannel* c = &gEffectPlayer->channels[loop];
    ASSERT_NE(c->slot.voice, nullptr);
    gAudio.snd_stop_all_effects();
    // Stopping drops the owner at once, but the channel is freed only by later updates; the loop
    // allows up to 60 frames for that.
    EXPECT_EQ(c->owner, nullptr);
    for (int i = 0; i < 60 && c->state != SND_CH_FREE; ++i)
        gAudio.snd_update();
    EXPECT_EQ(c->state, SND_CH_FREE);
}

TEST_F(SndSystem, UnloadingTheLevelTakesEveryLevelChannelOff)
{
    snd_start();
    load_level_bank();
    Strat s{};
    i8 loop = snd_play_effect(&s, 0, 0);
    i8 front = snd_play_effect(nullptr, 129, 8);
    // A speech line following a strat: streams are not stopped with the
    // effects, but the strat goes with the level.
    SoundSample line = *gSoundManager->frontEndSamples[2];
    line.flags = SND_CH_STREAM;
    i8 speech = -1;
    SoundChannel* sc = snd_alloc_channel(&line, &s, SND_CH_STREAM, &speech);
    ASSERT_NE(sc, nullptr);
    snd_post_channel_start(&gEffectPlayer->queue, sc);
    gSpeechLine = speech;
    snd_update();
    ASSERT_GE(loop, 0);
    ASSERT_NE(sc->slot.voice, nullptr);
    // Three front-end samples plus the one level sample.
    ASSERT_EQ(vsd_samples_held(), 4u);
    gModeMusicTrack = 7;
    // Unloading resets the mode's music track and clears the level effect, the front-end effect
    // and the speech stream along with its line number. It frees the level bank but keeps the
    // three front-end samples, so sound 0 then has nothing to play.
    snd_unload_level_banks(0);
    EXPECT_EQ(gModeMusicTrack, 0u);
    SoundChannel* c = &gEffectPlayer->channels[loop];
    EXPECT_EQ(c->sample, nullptr);
    EXPECT_EQ(c->owner, nullptr);
    EXPECT_EQ(c->slot.voice, nullptr);
    EXPECT_EQ(gEffectPlayer->channels[front].sample, nullptr) << "stopped like every effect";
    EXPECT_EQ(sc->sample, nullptr);
    EXPECT_EQ(sc->owner, nullptr);
    EXPECT_EQ(sc->slot.voice, nullptr);
    EXPECT_EQ(gSpeechLine, -1);
    EXPECT_EQ(vsd_voices_held(), 0u);
    EXPECT_EQ(gLevel.effects_bank, nullptr);
    EXPECT_EQ(vsd_samples_held(), 3u);
    EXPECT_EQ(snd_play_effect(&s, 0, 0), -1);
}
}
