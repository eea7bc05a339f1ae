// The sample slideshows: the opening one ("In") has a narrated picture and
// one held for the delay, the closing one ("Out") a narrated picture.
#include "tools/sample_media.h"

#include "tests/fixtures/bmp_fixture.h"
#include "tests/fixtures/sound_builder.h"

namespace {
constexpr u32 kRate = 22050;

// Stripes of two colours, 320 x 240, 24 bits.
std::string slide(u32 a, u32 b)
{
    BmpSpec s{320, 240, 24, {}, std::vector<uint32_t>(320 * 240), {}};
    for (u32 y = 0; y < 240; ++y)
        for (u32 x = 0; x < 320; ++x)
            s.pixels[y * 320 + x] = (x + y) / 40 % 2 ? a : b;
    return bmp_build(s);
}

// Notes one after another, each faded in and out.
std::string notes(std::initializer_list<double> hz, u32 frames_each)
{
    std::vector<i16> pcm;
    for (double f : hz) {
        std::vector<i16> note = sound_faded(sound_tone(frames_each, kRate, f, 6000), kRate);
        pcm.insert(pcm.end(), note.begin(), note.end());
    }
    return sound_wav(kRate, 1, 16, pcm);
}
}

void sample_slides(std::vector<SampleFile>* out)
{
    out->push_back({"In/In001.bmp", slide(0x203080, 0x304090)});
    out->push_back({"In/In002.bmp", slide(0x208030, 0x309040)});
    out->push_back({"In/In.wav", sound_wav(kRate, 1, 16, sound_faded(sound_sine(kRate * 2, kRate, 110, 1500), kRate))});
    out->push_back({"In/In001.wav", notes({523.25, 659.25, 783.99}, kRate * 2 / 5)});
    out->push_back({"Out/Out001.bmp", slide(0x802030, 0x903040)});
    out->push_back({"Out/Out.wav", sound_wav(kRate, 1, 16, sound_faded(sound_sine(kRate * 2, kRate, 98, 1500), kRate))});
    out->push_back({"Out/Out001.wav", notes({783.99, 659.25, 523.25}, kRate * 2 / 5)});
}
