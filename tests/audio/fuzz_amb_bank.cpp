// Fuzz target: the ambience bank as the level loader hands it over, the
// count word first, in a buffer of exactly its size; the loader must end
// at the payload's end without failing the reader, and free all it took.
#include "audio/amb_bank.h"
#include "audio/snd_banks.h"
#include "core/rd_reader.h"
#include "tests/fixtures/sound_builder.h"
#include "tests/fuzz/fuzz_replay.h"
#include "world/world_services.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    std::vector<u8> payload(data, data + size);
    ByteReader r;
    rd_init_memory(&r, payload.data(), payload.size());
    LevelRecord level{};
    level.ambience_count = rd_u32(&r);
    snd_load_bank(&level, &r, SND_BANK_AMBIENCE);
    if (rd_left(&r) != 0 || r.failed)
        std::abort();
    if (gAmbienceBank.emitterCount > AMB_MAX_EMITTERS)
        std::abort();
    amb_free_bank(&level);
    return 0;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    std::vector<AmbItem> items = {{0, std::string(2200, '\0')}, {2, std::string(40, '\x01')}, {0, std::string(64, '\x02')}};
    const std::string seeds[] = {
        sound_ampc(items, {}),
        sound_ampc(items, {{0, 0, 0, 4096, 8192, 1, 100}, {4096, 0, 0, 4096, 8192, 0x10000, 50}}),
    };
    for (const std::string& s : seeds)
        add(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
