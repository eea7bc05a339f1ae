// Fuzz target: the WAV reader, on a buffer exactly the input's size, so any
// read past it is caught by the sanitizers.
#include "audio/vsd_state.h"
#include "audio/vsd_wav.h"
#include "core/rd_reader.h"
#include "tests/fixtures/sound_builder.h"
#include "tests/fuzz/fuzz_replay.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<u8> copy(data, data + size);
    ByteReader r;
    rd_init_memory(&r, copy.data(), copy.size());
    VsdSample s{};
    if (vsd_wav_read(&r, &s)) {
        // Every frame it reports is there to read.
        volatile i32 sum = 0;
        for (u64 i = 0; i < u64(s.frames) * s.channels; ++i)
            sum = sum + s.pcm[i];
        delete[] s.pcm;
    }
    return 0;
}

extern "C" void ostrevane_fuzz_seeds(void (*add)(const uint8_t* data, size_t size))
{
    const std::string seeds[] = {
        sound_wav(22050, 1, 16, sound_sine(64, 22050, 440.0, 8000)),
        sound_wav(44100, 2, 16, sound_constant(32, -1234)),
        sound_wav(8000, 1, 8, sound_constant(17, 2000)),
    };
    for (const std::string& s : seeds)
        add(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
