// Fuzz target: a music file's bytes as _VSD_LoadFile decodes them (WAV, or
// ASF through FFmpeg), on a buffer exactly the input's size.
#include "audio/vsd_state.h"
#include "tests/fixtures/sound_builder.h"
#include "tests/fuzz/fuzz_replay.h"
#if OSTREVANE_HAVE_FFMPEG
#include "tests/fixtures/asf_builder.h"
#endif

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<u8> copy(data, data + size);
    VsdSample s{};
    if (vsd_file_decode(copy.data(), copy.size(), &s)) {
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
    std::vector<std::string> seeds = {
        sound_wav(22050, 1, 16, sound_sine(64, 22050, 440.0, 8000)),
    };
#if OSTREVANE_HAVE_FFMPEG
    seeds.push_back(sound_asf(22050, 1, sound_sine(4096, 22050, 440.0, 8000)));
    seeds.push_back(sound_asf(44100, 2, sound_sine(2 * 2048, 44100, 440.0, 8000)));
#endif
    for (const std::string& s : seeds)
        add(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
