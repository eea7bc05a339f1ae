// Fuzz target: the level bank loaders. The first byte picks the kind, the
// rest is the chunk payload in a buffer of exactly its size; the loader must
// end exactly at the payload's end without failing the reader.
#include "audio/snd_banks.h"
#include "audio/vsd_backend.h"
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "core/rd_reader.h"
#include "tests/fixtures/sound_builder.h"
#include "tests/fuzz/fuzz_replay.h"
#include "world/world_services.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static bool started = [] {
        vsd_choose_backend(VsdBackend::spy);
        _VSD_Init();
        VsdDriverConfig c{};
        c.voice_count = 24;
        _VSD_InitDriver(&c);
        return addr_space_init() && mem_level_create() != nullptr;
    }();
    if (!started)
        return 0;
    static SoundManager manager;
    gSoundManager = &manager;
    mem_level_reset();
    vsd_spy_clear();
    std::vector<u8> payload(data + 1, data + size);
    ByteReader r;
    rd_init_memory(&r, payload.data(), payload.size());
    LevelRecord level{};
    i32 kind = 1 + data[0] % 2;
    if (kind == SND_BANK_EFFECTS) {
        if (payload.size() < 4)
            return 0; // the level loader reads the count
        level.effects_count = rd_u32(&r);
    }
    snd_load_bank(&level, &r, kind);
    if (rd_left(&r) != 0 || r.failed)
        std::abort();
    snd_free_level_effects(&level);
    if (vsd_samples_held() != 0)
        std::abort();
    gSoundManager = nullptr;
    return 0;
}

// A seed: the kind byte, then the chunk.
static std::string seed(char kind, const std::string& chunk)
{
    std::string s(1, kind);
    s += chunk;
    return s;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    std::string a = sound_sample(22050, 90, 0x104, 1, sound_constant(40, 1000));
    std::string b = sound_sample(44100, 127, 0, 0, sound_sine(30, 44100, 440.0, 9000));
    // A count past the entries present: the bank ends at the chunk's end.
    std::string short_bank = sound_smpc({a, b});
    short_bank[0] = 3;
    const std::string seeds[] = {
        seed(1, sound_smpc({a, b})),
        seed(1, short_bank),
        seed(1, sound_smpc({b})),
        seed(2, sound_srpc({{2048, 0, 1000}, {4096, 1000, 2000}})),
    };
    for (const std::string& s : seeds)
        add(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
