// Fuzz target: save files through the slot reader and the load limits.
#include "game/save_slot.h"
#include "tests/fuzz/fuzz_replay.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SaveSlot slot;
    if (!save_slot_parse(data, size, &slot))
        return 0;
    // The checks below run only after clamping, so they test that the clamp brings each of these
    // fields into range whatever the file held.
    save_slot_clamp(&slot);
    bool ok = slot.resume[1] >= 1 && slot.resume[1] <= 8 && slot.resume[2] >= 1 && slot.resume[2] <= 5 &&
              slot.highest_level >= 1 && slot.highest_level <= 8 && slot.highest_map >= 1 &&
              slot.highest_map <= 5 && slot.health >= 1 && slot.health <= slot.health_max &&
              slot.speaker_mode >= 1 && slot.speaker_mode <= 6;
    // Aborting makes the fuzzer record this input as a failure.
    if (!ok)
        std::abort();
    return 0;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    std::vector<u8> empty(256, 0);
    add(empty.data(), empty.size());
    std::vector<u8> used(256, 0);
    used[0] = 1;
    used[4] = 3;
    used[5] = 2;
    add(used.data(), used.size());
    // Every byte at its maximum except the first, to push each field past its limits.
    std::vector<u8> hostile(256, 0xFF);
    hostile[0] = 1;
    add(hostile.data(), hostile.size());
    // The second seed cut to its first 100 bytes, a truncated file.
    add(used.data(), 100);
}
