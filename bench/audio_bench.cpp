// The mixer with 24 voices playing, plain and through the 3D provider (frames
// mixed per second; the counter "realtime" is that rate as a multiple of
// 44,100 Hz), a frame's sound update with all 64 effect channels busy, and
// an ambience frame: 32 emitters and four busy tracks holding 16 notes.
#include "audio/amb_bank.h"
#include "audio/amb_sequencer.h"
#include "audio/snd_banks.h"
#include "audio/snd_channel.h"
#include "audio/vsd.h"
#include "audio/vsd_backend.h"
#include "audio/vsd_provider.h"
#include "audio/vsd_state.h"
#include "core/rd_reader.h"
#include "platform/headless/headless_clock.h"
#include "tests/fixtures/sound_builder.h"
#include "world/world_services.h"
#if OSTREVANE_HAVE_FFMPEG
#include "tests/fixtures/asf_builder.h"
#endif

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {
void open_spy()
{
    vsd_choose_backend(VsdBackend::spy);
    _VSD_Init();
    VsdDriverConfig c{};
    c.voice_count = 24;
    _VSD_InitDriver(&c);
}

u32 load_sine(u32 rate, double hz, u16 loop)
{
    std::string block = sound_level_block(0, sound_sample(rate, 100, 0, loop, sound_sine(rate, rate, hz, 8000)));
    return _VSD_LoadResource(block.data(), 0);
}

// Argument 0: the plain mix. 1: the 3D provider open, every other voice
// placed by it and the whole mix feeding its reverb.
void BM_Mix24Voices(benchmark::State& state)
{
    const bool provider = state.range(0) != 0;
    if (provider) {
        if (!vsd_provider_available()) {
            state.SkipWithError("built without the 3D renderer");
            return;
        }
        vsd_set_providers({"Creative Labs EAX 2 (TM)"});
    }
    open_spy();
    if (provider)
        _VSD_Open3DProvider(1);
    u32 sample = load_sine(22050, 441.0, 1);
    for (u32 i = 0; i < 24; ++i) {
        bool placed = provider && i % 2 == 0;
        u32 v = placed ? _VSD_AllocateVoiceForHandle(1, sample) : _VSD_AllocateVoice(0);
        VsdVoiceAttr a{};
        a.flags = VSD_VOICE_SAMPLE | VSD_VOICE_VOLUME | VSD_VOICE_RATE;
        a.voice = v;
        a.sample = sample;
        a.volume[0] = u16(1000 + 500 * i);
        a.volume[1] = u16(13000 - 500 * i);
        a.rate = 11025 + 1500 * i; // every voice its own step
        if (placed) {
            a.flags |= VSD_VOICE_3D | VSD_VOICE_POSITION;
            a.positional = 1.0f;
            a.x = float(i) - 12.0f;
            a.z = -4.0f;
        }
        _VSD_SetVoiceAttr(&a);
        _VSD_StartVoice(v);
    }
    std::vector<i16> out(1024 * 2);
    for (auto _ : state) {
        vsd_mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * 1024 / 44100, benchmark::Counter::kIsRate);
    _VSD_QuitDriver(1);
    _VSD_Quit();
    vsd_set_providers({});
}
BENCHMARK(BM_Mix24Voices)->Arg(0)->Arg(1);

void BM_UpdateWith64Channels(benchmark::State& state)
{
    open_spy();
    SoundManager manager{};
    SoundManagerStart start{24, 5};
    snd_init_voice_pool(&manager, &start);
    manager.masterLevel = manager.fadeTarget = 4096;
    gSoundManager = &manager;
    EffectPlayer player{};
    EffectPlayerStart es{64, 256, 30, 16384};
    snd_effect_player_init(&player, &es);
    gEffectPlayer = &player;
    u32 handle = load_sine(44100, 441.0, 1);
    SoundSample sample{_VSD_GetDataSize(handle), 4096, 100, 0, 1, nullptr, handle};
    std::vector<Strat> owners(64);
    for (u32 i = 0; i < 64; ++i) {
        owners[i].pose.pos[0] = i32(i % 8) * 4096;
        owners[i].pose.pos[2] = i32(i / 8) * 4096;
        i8 index = -1;
        if (SoundChannel* c = snd_alloc_channel(&sample, &owners[i], 0, &index))
            snd_post_channel_start(&player.queue, c);
    }
    // Until every channel's periodic update is running.
    for (int i = 0; i < 4; ++i)
        snd_update();
    for (auto _ : state) {
        gCameraPose.angle[1] = (gCameraPose.angle[1] + 37) & 0xFFF;
        snd_update();
    }
    snd_effect_player_free(&player);
    gEffectPlayer = nullptr;
    snd_free_voice_pool(&manager);
    gSoundManager = nullptr;
    _VSD_QuitDriver(1);
    _VSD_Quit();
}
BENCHMARK(BM_UpdateWith64Channels);

// Track t: four channels, each holding one note and replacing it every 16
// ticks in turn, with a bend and a swell on each change; the loop releases
// every note and starts again.
std::string busy_track(u32 t)
{
    AmbEvents e;
    u8 keys[4];
    for (u8 ch = 0; ch < 4; ++ch) {
        e.program(ch, 0).controller(ch, 10, u8(16 + 32 * ch));
        keys[ch] = u8(48 + 5 * t + 3 * ch);
    }
    e.loop_start();
    for (u8 ch = 0; ch < 4; ++ch)
        e.on(ch, keys[ch], 100);
    for (u8 step = 0; step < 32; ++step) {
        u8 ch = step % 4;
        e.wait(4).off(ch, keys[ch]);
        keys[ch] = u8(36 + (keys[ch] + 7) % 60);
        e.on(ch, keys[ch], u8(70 + step));
        e.message({u8(0xE0 | ch), 0, u8(56 + step % 16)}).controller(ch, 7, u8(90 + step));
    }
    for (u8 ch = 0; ch < 4; ++ch)
        e.off(ch, keys[ch]);
    return e.loop_end_after(4).end().data;
}

// The ambience bank of the benchmark: one looping sine instrument, four
// busy tracks, and 32 emitters on a ring of 8 units, eight to a track (the
// last of each eight an environment emitter), all heard from within 4
// units of the centre, each at a level that changes as the listener moves.
std::string busy_bank()
{
    std::vector<AmbSample> samples = {{sound_sine(4000, 44100, 441.0, 8000), true}};
    std::string instruments = sound_amb_instruments({{0, 127, 251, 64, {{0, 255, 64, 60, 0, 0, 127, 1}}}}, 1, samples);
    std::string sequences = sound_amb_sequences({busy_track(0), busy_track(1), busy_track(2), busy_track(3)});
    std::vector<AmbItem> items = {{0, instruments}, {4, sequences}, {0, sound_amb_samples(samples)}};
    constexpr i32 kUnit = 4096, kRadius = 2 * kUnit; // the listener distance's unit
    std::vector<AmbEmitter> emitters;
    for (u32 i = 0; i < 32; ++i) {
        double a = 2 * 3.14159265358979 * i / 32;
        u32 track = i % 8 == 7 ? 0x10000 : i / 8;
        emitters.push_back({i32(8 * kUnit * std::cos(a)), 0, i32(8 * kUnit * std::sin(a)), 2 * kRadius, 20 * kRadius,
                            track, track & 0x10000 ? 50 : 100});
    }
    return sound_ampc(items, emitters);
}

// One sound update whose whole work is the ambience, the listener walking
// a circle of 4 units around the ring's centre. The library runs on the
// null back end with the clock held, so it mixes nothing and records
// nothing; "notes" is how many sound at the end.
void BM_AmbienceFrame(benchmark::State& state)
{
    vsd_choose_backend(VsdBackend::null);
    headless_clock_manual(0);
    _VSD_Init();
    VsdDriverConfig c{};
    c.voice_count = 24;
    _VSD_InitDriver(&c);
    SoundManager manager{};
    SoundManagerStart start{24, 5};
    snd_init_voice_pool(&manager, &start);
    manager.masterLevel = manager.fadeTarget = 4096;
    gSoundManager = &manager;
    amb_start_player(&manager);
    std::string bank = busy_bank();
    ByteReader r;
    rd_init_memory(&r, bank.data(), bank.size());
    LevelRecord level{};
    level.ambience_count = rd_u32(&r);
    snd_load_bank(&level, &r, SND_BANK_AMBIENCE);
    u32 frame = 0;
    auto step = [&frame] {
        double a = 2 * 3.14159265358979 * (frame++ % 600) / 600;
        gCameraPose.pos[0] = i32(4 * 4096 * std::cos(a));
        gCameraPose.pos[2] = i32(4 * 4096 * std::sin(a));
        snd_update();
    };
    // Until every track has faded in to its emitters' level.
    for (int i = 0; i < 200; ++i)
        step();
    for (auto _ : state)
        step();
    u32 notes = 0;
    for (const AmbienceNote* n = gAmbiencePlayer ? gAmbiencePlayer->active : nullptr; n; n = n->next)
        notes += n->state == 2;
    state.counters["notes"] = notes;
    amb_stop_unload();
    amb_free_bank(&level);
    amb_free_player();
    snd_free_voice_pool(&manager);
    gSoundManager = nullptr;
    gCameraPose = Pose{};
    _VSD_QuitDriver(1);
    _VSD_Quit();
    headless_clock_system();
    vsd_choose_backend(VsdBackend::unset);
}
BENCHMARK(BM_AmbienceFrame);

#if OSTREVANE_HAVE_FFMPEG
// A 3-minute stereo WMA track in ASF decoded whole to PCM16 at 44,100 Hz,
// as a music request does; "realtime" is how many times faster than the
// track plays.
void BM_DecodeAsfTrack(benchmark::State& state)
{
    constexpr u32 kSeconds = 180;
    std::vector<i16> pcm = sound_sine(kSeconds * 44100 * 2, 44100 * 2, 440.0, 9000);
    std::string asf = sound_asf(44100, 2, pcm);
    if (asf.empty()) {
        state.SkipWithError("the WMA encoder failed");
        return;
    }
    for (auto _ : state) {
        VsdSample s{};
        if (!vsd_file_decode(reinterpret_cast<const u8*>(asf.data()), asf.size(), &s)) {
            state.SkipWithError("the track did not decode");
            return;
        }
        benchmark::DoNotOptimize(s.pcm);
        delete[] s.pcm;
    }
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeAsfTrack)->Unit(benchmark::kMillisecond);
#endif
}
