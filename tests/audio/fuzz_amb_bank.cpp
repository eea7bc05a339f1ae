// Fuzz target: the ambience bank as the level loader hands it over, the
// count word first, in a buffer of exactly its size; the loader must end
// at the payload's end without failing the reader. Every track it sets up
// then plays for a few frames, and unloading must give back every sample.
#include "audio/amb_bank.h"
#include "audio/amb_sequencer.h"
#include "audio/snd_banks.h"
#include "audio/vsd_backend.h"
#include "core/rd_reader.h"
#include "tests/fixtures/sound_builder.h"
#include "tests/fuzz/fuzz_replay.h"
#include "world/world_services.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Fewer than 4 bytes cannot hold the count word.
    if (size < 4)
        return 0;
    static SoundManager manager;
    // Runs once per process: the spy back end with 24 voices, the voice pool, master level and
    // fade target 4096, ambience volume 128, then the ambience player. If any step fails, every
    // input is skipped.
    static bool started = [] {
        vsd_choose_backend(VsdBackend::spy);
        _VSD_Init();
        VsdDriverConfig c{};
        c.voice_count = 24;
        _VSD_InitDriver(&c);
        SoundManagerStart start{24, 5};
        if (!snd_init_voice_pool(&manager, &start))
            return false;
        manager.masterLevel = manager.fadeTarget = 4096;
        manager.ambienceVolume = 128;
        return amb_start_player(&manager);
    }();
    if (!started)
        return 0;
    // Set for each input and cleared at the end.
    gSoundManager = &manager;
    vsd_spy_clear();
    // The copy is exactly the input's size, so any read past the payload falls outside the
    // allocation.
    std::vector<u8> payload(data, data + size);
    ByteReader r;
    rd_init_memory(&r, payload.data(), payload.size());
    LevelRecord level{};
    level.ambience_count = rd_u32(&r);
    snd_load_bank(&level, &r, SND_BANK_AMBIENCE);
    // The loader must consume the whole payload without failing the reader.
    if (rd_left(&r) != 0 || r.failed)
        std::abort();
    if (gAmbienceBank.emitterCount > AMB_MAX_EMITTERS)
        std::abort();
    AmbiencePlayer* p = gAmbiencePlayer;
    // Every track the bank set up starts at volume 128 and plays for 20 updates.
    for (u32 i = 0; i < p->trackCount; ++i) {
        amb_set_track_volume(p, i, 128);
        amb_start_track(p, i);
    }
    for (int f = 0; f < 20; ++f)
        snd_update();
    amb_stop_unload();
    amb_free_bank(&level);
    // After unloading and freeing the bank, no library sample and no active note may remain.
    if (vsd_samples_held() != 0 || p->active)
        std::abort();
    gSoundManager = nullptr;
    return 0;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    // Two samples, and one instrument entry whose two inner records refer to them.
    std::vector<AmbSample> samples = {{sound_sine(400, 44100, 441.0, 8000), true}, {sound_constant(64, 100), false}};
    std::string instruments = sound_amb_instruments(
        {{0, 127, 251, 64, {{0, 255, 64, 60, 0, 0, 63, 1}, {4, 200, 10, 72, -3, 64, 127, 2}}}}, 2, samples);
    // A looping track with the two controller events around its notes and a 0xE0 pitch-bend event.
    const char loop[] = {0x00, char(0xC0), 0x00, 0x10, char(0xB0), 0x63, 0x14, 0x00, char(0x90), 0x3C, 0x40, 0x08,
                         char(0xE0), 0x10, 0x50, 0x08, char(0x80), 0x3C, 0x00, 0x08, char(0x90), 0x50, 0x40,
                         0x00, char(0xB0), 0x63, 0x1E, 0x00, char(0xFF), 0x2F, 0x00};
    // A track played once, with a tempo meta in it.
    const char once[] = {0x00, char(0xC0), 0x00, 0x00, char(0x90), 0x40, 0x7F, 0x00, char(0xFF), 0x51, 0x03, 0x01, 0x02,
                         0x03, 0x20, char(0x80), 0x40, 0x00, 0x00, char(0xFF), 0x2F, 0x00};
    std::string sequences = sound_amb_sequences({std::string(loop, sizeof loop), std::string(once, sizeof once)});
    std::vector<AmbItem> items = {{0, instruments}, {2, sequences}, {0, sound_amb_samples(samples)}};
    // The same items, with no records in sound_ampc's second list and then with two.
    const std::string seeds[] = {
        sound_ampc(items, {}),
        sound_ampc(items, {{0, 0, 0, 4096, 8192, 1, 100}, {4096, 0, 0, 4096, 8192, 0x10000, 50}}),
    };
    for (const std::string& s : seeds)
        add(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
