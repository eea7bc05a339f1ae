// End to end: the sample level plays through the real mixer into the wav
// back end: its strats' effects where the scripts played them, its music,
// its ambience and its caption's spoken line, each heard with the other
// groups muted.
#include "audio/amb_bank.h"
#include "tests/fixtures/sample_data_dir.h"
#include "audio/amb_player.h"
#include "audio/amb_sequencer.h"
#include "audio/snd_banks.h"
#include "audio/snd_channel.h"
#include "audio/snd_system.h"
#include "audio/stream_music.h"
#include "audio/stream_speech.h"
#include "audio/vsd_backend.h"
#include "audio/vsd_state.h"
#include "audio/vsd_wav.h"
#include "core/frame_clock.h"
#include "core/rd_reader.h"
#include "core/rand.h"
#include "game/mode.h"
#include "platform/headless/headless_clock.h"
#include "platform/plat_files.h"
#include "tests/audio/snd_fixture.h"
#include "tests/fixtures/registry_fixture.h"
#include "tests/fixtures/sample_audio.h"
#include "tests/fixtures/sample_level.h"
#include "tests/fixtures/service_scope.h"
#include "tests/world/world_fixture.h"
#include "world/fx.h"
#include "world/textbox.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kTicks = 100;
constexpr i64 kTickNs = 40'000'000; // 1/25 s: the effect player's 30 units
constexpr u32 kTickFrames = 1764;

// The ticks at which the scripts played an effect that got a channel.
int sTick;
std::vector<int> sPlayedAt;

enum Group { EFFECTS, MUSIC, AMBIENCE, SPEECH };
void (*const kGroupVolume[])(u16, u16) = {nullptr, snd_set_music_volume, snd_set_ambience_volume, snd_set_speech_volume};

u32 sounding_notes()
{
    u32 n = 0;
    for (const AmbienceNote* a = gAmbiencePlayer ? gAmbiencePlayer->active : nullptr; a; a = a->next)
        n += a->state == 2;
    return n;
}

// What plays halfway through the run.
struct Midway {
    bool music, speech;
    u32 notes;
} sMidway;

struct SampleSound : WorldTest {
    TempDir dir;

    void SetUp() override
    {
        WorldTest::SetUp();
        light_lists_create();
        setenv("OSTREVANE_REGISTRY", dir.file("registry.txt").c_str(), 1);
        headless_clock_manual(0);
        vsd_choose_backend(VsdBackend::wav);
        vsd_set_wav_path(dir.file("out.wav"));
        // The reverb's tails would fill the silences the test looks for.
        vsd_set_providers({});
        plat_set_program_dir(sample_data_dir());
        gGameMode = MODE_PLAY;
        gModeMusicTrack = 0;
    }
    void TearDown() override
    {
        snd_shutdown();
        _VSD_Quit();
        vsd_set_wav_path("");
        vsd_choose_backend(VsdBackend::unset);
        vsd_set_providers({});
        headless_clock_system();
        plat_set_program_dir(nullptr);
        unsetenv("OSTREVANE_REGISTRY");
        gSoundEnabled = 0;
        gGameMode = 0;
        gModeMusicTrack = 0;
        WorldTest::TearDown();
    }

    // Loads the sample level with its sound banks.
    static void load_level()
    {
        rand_seed(1);
        vm_clear_globals();
        level_load_default_anims();
        level_reset(&gLevel, 0, 0, 0, 0);
        EXPECT_TRUE(level_load_wad(&gLevel));
        EXPECT_EQ(gLevel.effects_count, 2u);
    }

    // Starts the sound system with only `heard` of the four groups heard,
    // loads the sample level and plays it for kTicks as the play
    // mode does (its music chosen by game flow), and gives the loudest
    // sample of each tick's window of the output.
    // `effects`, when not negative, is the effects volume set after the
    // groups.
    std::vector<int> play(Group heard, i32 effects = -1)
    {
        snd_start();
        EXPECT_EQ(gSoundEnabled, 1u);
        EXPECT_NE(gSoundManager, nullptr);
        if (!gSoundManager)
            return {};
        // A spoken line takes the effects volume as its own level, so the
        // effects group stays up and the strats' effects are refused
        // instead. The effects volume sets the ambience and speech groups
        // too: it goes first.
        ServiceScope<AudioServices> audio{gAudio};
        if (heard != EFFECTS)
            audio->snd_play_effect = [](Strat*, u8, u32) { return i8(-1); };
        snd_set_effects_volume(128, 128);
        for (Group g : {MUSIC, AMBIENCE, SPEECH})
            kGroupVolume[g](g == heard ? 128 : 0, 128);
        if (effects >= 0)
            snd_set_effects_volume(u16(effects), 128);
        load_level();
        strat_pool_init(gMap);
        strat_camera_reset();
        textbox_reset_all();
        fx_level_init();
        mode_select_music();
        for (int t = 0; t < kTicks; ++t) {
            sTick = t;
            ++gTickTotal;
            strat_update_all();
            fx_update_particles();
            strat_camera_to_listener();
            textbox_update_all();
            snd_update();
            if (t == kTicks / 2)
                sMidway = Midway{gMusic.channel != nullptr, gSpeechState.channel != nullptr, sounding_notes()};
            headless_clock_advance(kTickNs);
        }
        snd_unload_level_banks(0);
        snd_shutdown();

        std::string bytes = dir.read("out.wav");
        ByteReader r;
        rd_init_memory(&r, bytes.data(), bytes.size());
        VsdSample s{};
        EXPECT_TRUE(vsd_wav_read(&r, &s));
        std::vector<int> peak(kTicks, 0);
        for (u32 i = 0; i < s.frames && i / kTickFrames < u32(kTicks); ++i)
            peak[i / kTickFrames] = std::max({peak[i / kTickFrames], std::abs(int(s.pcm[2 * i])), std::abs(int(s.pcm[2 * i + 1]))});
        EXPECT_GE(s.frames, u32(kTicks - 1) * kTickFrames);
        delete[] s.pcm;
        return peak;
    }
};

TEST_F(SampleSound, TheSignTicksWhereItsScriptPlaysIt)
{
    // Plays go to the real sound system; the test notes when.
    ServiceScope<AudioServices> audio{gAudio};
    audio->snd_play_effect = [](Strat* owner, u8 effect, u32 flags) {
        i8 ch = snd_play_effect(owner, effect, flags);
        if (ch >= 0)
            sPlayedAt.push_back(sTick);
        return ch;
    };
    sPlayedAt.clear();
    std::vector<int> peak = play(EFFECTS);
    ASSERT_EQ(peak.size(), size_t(kTicks));
    // Each play is heard in its own tick (20 ms of the sign's tick, within
    // its hearing range but attenuated), and nothing plays in between.
    ASSERT_GE(sPlayedAt.size(), 2u);
    std::vector<bool> played(kTicks, false);
    for (int t : sPlayedAt)
        played[t] = true;
    for (int t = 0; t < kTicks; ++t) {
        if (played[t])
            EXPECT_GT(peak[t], 1000) << t;
        else
            EXPECT_EQ(peak[t], 0) << t;
    }
}

TEST_F(SampleSound, TheStartRegionsMusicPlaysThroughout)
{
    std::vector<int> peak = play(MUSIC);
    ASSERT_EQ(peak.size(), size_t(kTicks));
    EXPECT_TRUE(sMidway.music);
    // The track loops past the run; the codec's start-up takes the first tick.
    for (int t = 1; t < kTicks; ++t)
        EXPECT_GT(peak[t], 500) << t;
}

TEST_F(SampleSound, TheEmittersFadeTheAmbienceIn)
{
    std::vector<int> peak = play(AMBIENCE);
    ASSERT_EQ(peak.size(), size_t(kTicks));
    EXPECT_GT(sMidway.notes, 0u);
    // One volume step a frame from 0: quiet at first, then clearly heard.
    int early = *std::max_element(peak.begin(), peak.begin() + 10);
    int late = *std::max_element(peak.end() - 20, peak.end());
    EXPECT_GT(early, 0);
    EXPECT_GT(late, 1000);
    EXPECT_GT(late, 4 * early);
}

// The effects volume sets the ambience group too, the ambience player's
// own copy included: the emitters' notes are heard at half the level at
// half the volume, and not at all at 0, though they still sound.
TEST_F(SampleSound, TheEffectsVolumeAlsoSetsTheAmbience)
{
    auto late = [](const std::vector<int>& peak) { return *std::max_element(peak.end() - 20, peak.end()); };
    std::vector<int> full = play(AMBIENCE, 128);
    ASSERT_EQ(full.size(), size_t(kTicks));
    ASSERT_GT(late(full), 1000);
    struct Case {
        i32 effects;
        double part;
    } cases[] = {{64, 0.5}, {0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effects);
        std::vector<int> peak = play(AMBIENCE, c.effects);
        ASSERT_EQ(peak.size(), size_t(kTicks));
        EXPECT_GT(sMidway.notes, 0u);
        EXPECT_NEAR(late(peak), c.part * late(full), 0.05 * late(full));
        if (c.effects == 0) {
            EXPECT_EQ(*std::max_element(peak.begin(), peak.end()), 0);
        }
    }
}

TEST_F(SampleSound, TheCaptionSpeaksItsLineOnce)
{
    std::vector<int> peak = play(SPEECH);
    ASSERT_EQ(peak.size(), size_t(kTicks));
    // The line, from its index entry: it starts with the caption, in the
    // first tick, and is heard for its length, then the speech falls silent.
    ByteReader r;
    std::string index = sample_speech_index();
    rd_init_memory(&r, index.data(), index.size());
    rd_skip(&r, 4 + 16 * SAMPLE_SPEECH_CAPTION + 12);
    u32 frames = rd_u32(&r) / 2 * VSD_OUTPUT_RATE / SAMPLE_SPEECH_RATE;
    int last = int(frames / kTickFrames);
    ASSERT_LT(last + 2, kTicks);
    EXPECT_TRUE(sMidway.speech == (kTicks / 2 < last));
    int heard = 0;
    for (int t = 0; t < last; ++t)
        heard += peak[t] > 500;
    // Syllables have short gaps between them.
    EXPECT_GT(heard, last * 3 / 4);
    for (int t = last + 2; t < kTicks; ++t)
        EXPECT_EQ(peak[t], 0) << t;
}

// A sound's frames as the library holds them.
struct Sound {
    std::string name;
    std::vector<i16> pcm;
    u32 rate;
    u16 channels;
    bool loops;
};

Sound held_sound(const std::string& name, u32 handle, bool loops = false)
{
    std::lock_guard lock(gVsdLock);
    const VsdSample* s = vsd_sample_at(handle);
    EXPECT_NE(s, nullptr) << name;
    if (!s)
        return {name, {}, 1, 1, loops};
    return {name, std::vector<i16>(s->pcm, s->pcm + u64(s->frames) * s->channels), s->rate, s->channels, loops};
}

// Where a sound starts or ends it steps from or to silence: within
// kEdgeLevel (-42 dB of full scale) at its first and last frame, and no
// louder than a quarter of its peak over its first and last millisecond,
// so that it fades rather than starting on a zero crossing at full level.
// A looping sound's end runs into its start no more steeply than its wave
// moves anywhere else.
constexpr int kEdgeLevel = 256;

void expect_clean_edges(const Sound& s)
{
    SCOPED_TRACE(s.name);
    const u32 ch = s.channels;
    const u64 frames = s.pcm.size() / ch;
    ASSERT_GT(frames, 0u);
    const u64 ms = std::max<u64>(1, s.rate / 1000);
    for (u32 c = 0; c < ch; ++c) {
        auto at = [&](u64 i) { return int(s.pcm[i * ch + c]); };
        int peak = 0, steepest = 0;
        for (u64 i = 0; i < frames; ++i) {
            peak = std::max(peak, std::abs(at(i)));
            if (i > 0)
                steepest = std::max(steepest, std::abs(at(i) - at(i - 1)));
        }
        if (s.loops) {
            EXPECT_LE(std::abs(at(0) - at(frames - 1)), steepest) << c;
            continue;
        }
        EXPECT_LE(std::abs(at(0)), kEdgeLevel) << c;
        EXPECT_LE(std::abs(at(frames - 1)), kEdgeLevel) << c;
        int head = 0, tail = 0;
        for (u64 i = 0; i < std::min(ms, frames); ++i) {
            head = std::max(head, std::abs(at(i)));
            tail = std::max(tail, std::abs(at(frames - 1 - i)));
        }
        EXPECT_LE(head, std::max(kEdgeLevel, peak / 4)) << c;
        EXPECT_LE(tail, std::max(kEdgeLevel, peak / 4)) << c;
    }
}

// Every sound of the sample data, as the game loads it: the level's and
// the front end's effects, the ambience's samples, the spoken lines, the
// music tracks (the level's decoded from its container) and the
// slideshows' narration and music.
TEST_F(SampleSound, EverySoundStartsAndEndsWithoutAStep)
{
    snd_start();
    ASSERT_NE(gSoundManager, nullptr);
    load_level();
    std::vector<Sound> sounds;
    for (u32 n = 0; n < gLevel.effects_count; ++n)
        sounds.push_back(held_sound("effect " + std::to_string(n), snd_level_sample(&gLevel, n)->handle));
    // The sound system's start loaded the front end's bank.
    ASSERT_NE(gSoundManager->frontEndSamples, nullptr);
    for (u32 n = 0; n < 3; ++n)
        sounds.push_back(held_sound("front end " + std::to_string(n), gSoundManager->frontEndSamples[n]->handle));
    ASSERT_NE(gAmbiencePlayer, nullptr);
    const AmbienceInstruments& bank = gAmbiencePlayer->bank;
    ASSERT_EQ(bank.sampleCount, 3u);
    for (u32 n = 1; n <= bank.sampleCount; ++n)
        sounds.push_back(held_sound("ambience " + std::to_string(n), bank.sampleHandle[n], bank.sampleLoop[n] != 0));
    ByteReader r;
    std::string index = sample_speech_index(), speech = sample_speech_file();
    rd_init_memory(&r, index.data(), index.size());
    for (u32 n = 0, count = rd_u32(&r); n < count; ++n) {
        rd_skip(&r, 8);
        u32 at = rd_u32(&r), bytes = rd_u32(&r);
        ASSERT_LE(u64(at) + bytes, speech.size());
        std::vector<i16> pcm(bytes / 2);
        std::memcpy(pcm.data(), speech.data() + at, pcm.size() * 2);
        sounds.push_back({"speech " + std::to_string(n), pcm, SAMPLE_SPEECH_RATE, 1, false});
    }
    std::vector<std::string> files;
    for (const SampleFile& f : sample_music_files())
        files.push_back("Music/" + f.name);
    for (const char* f : {"In/In.wav", "In/In001.wav", "Out/Out.wav", "Out/Out001.wav"})
        files.push_back(f);
    for (const std::string& f : files) {
        u32 handle = _VSD_LoadFile((std::string(sample_data_dir()) + "/" + f).c_str(), 0);
        sounds.push_back(held_sound(f, handle));
        _VSD_UnloadFile(handle);
    }
    for (const Sound& s : sounds)
        expect_clean_edges(s);
    snd_unload_level_banks(0);
}

// The sample ambience's tracks looped many times over: every note a loop
// starts is released within it, so the notes sounding stay as few as the
// sequences hold at once.
using SampleAmbience = SndFixture;

TEST_F(SampleAmbience, LoopsReleaseTheirNotes)
{
    ASSERT_TRUE(amb_start_player(&manager));
    std::string bank = sample_ambience();
    ByteReader r;
    rd_init_memory(&r, bank.data(), bank.size());
    LevelRecord level{};
    level.ambience_count = rd_u32(&r);
    snd_load_bank(&level, &r, SND_BANK_AMBIENCE);
    ASSERT_EQ(gAmbiencePlayer->trackCount, SAMPLE_AMB_TRACKS);
    for (u32 t = 0; t < SAMPLE_AMB_TRACKS; ++t) {
        amb_set_track_volume(gAmbiencePlayer, t, 128);
        amb_start_track(gAmbiencePlayer, t);
    }
    // Far from the emitters, which would stop the tracks.
    gCameraPose.pos[0] = 1000 * 4096;
    u32 most = 0;
    for (int f = 0; f < 1500; ++f) {
        snd_update();
        most = std::max(most, sounding_notes());
    }
    // The hum, a bell and the rustle, and the other track's bell.
    EXPECT_GE(most, 2u);
    EXPECT_LE(most, 4u);
    amb_stop_unload();
    amb_free_bank(&level);
    amb_free_player();
    EXPECT_EQ(vsd_samples_held(), 0u);
}
}
