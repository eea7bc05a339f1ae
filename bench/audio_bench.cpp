// The mixer with 24 voices playing, plain and through the 3D provider (frames
// mixed per second; the counter "realtime" is that rate as a multiple of
// 44,100 Hz), and a frame's sound
// update with all 64 effect channels busy.
#include "audio/snd_channel.h"
#include "audio/vsd.h"
#include "audio/vsd_backend.h"
#include "audio/vsd_provider.h"
#include "audio/vsd_state.h"
#include "tests/fixtures/sound_builder.h"
#include "world/world_services.h"
#if OSTREVANE_HAVE_FFMPEG
#include "tests/fixtures/asf_builder.h"
#endif

#include <benchmark/benchmark.h>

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
