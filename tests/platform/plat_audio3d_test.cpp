// The 3D renderer fed blocks of any length: the same input gives the same
// output however the caller slices it, through the reverb's cross-fade that
// follows a preset change. Slices that are no multiple of four frames once
// crashed OpenAL Soft's reverb in the middle of such a fade.
#include "platform/plat_audio3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {
constexpr u32 kRate = 44100;
constexpr u32 kCycle = 256;
constexpr u32 kCycles = 12;
// Slice lengths that add up to one cycle, none a multiple of four: the
// first two leave a cross-fade two frames from its end.
constexpr u32 kSlices[] = {2, 124, 130};

i16 tone(u32 frame, double hz)
{
    return i16(9000.0 * std::sin(6.283185307179586 * hz * frame / kRate));
}

// Renders kCycles cycles of a placed tone and a reverb-only tone, cut into
// blocks of `slices`, in an environment set before the first block. (A change
// later on ramps gains over the block it lands in, so what follows it would
// depend on the slicing.)
std::vector<i16> render(const u32* slices, u32 count)
{
    std::vector<i16> out(kCycle * kCycles * 2);
    if (!plat_audio3d_open(kRate))
        return {};
    const float listener[3] = {0, 0, 0}, front[3] = {0, 0, -1}, up[3] = {0, 1, 0};
    plat_audio3d_set_listener(listener, front, up);
    // Stone room after the generic preset the renderer opens with.
    plat_audio3d_set_environment(5, 1.0f);
    u32 frame = 0;
    for (u32 cycle = 0; cycle < kCycles; ++cycle) {
        for (u32 k = 0; k < count; ++k) {
            const u32 n = slices[k];
            i16 placed[PLAT_AUDIO3D_BLOCK], room[PLAT_AUDIO3D_BLOCK];
            for (u32 i = 0; i < n; ++i) {
                placed[i] = tone(frame + i, 440.0);
                room[i] = tone(frame + i, 150.0);
            }
            PlatAudio3dChannel channels[2] = {};
            channels[0].pcm = room;
            channels[0].reverb_only = true;
            channels[1].pcm = placed;
            channels[1].position[0] = 2.0f;
            channels[1].position[2] = -1.0f;
            plat_audio3d_render(channels, 2, &out[frame * 2], n);
            frame += n;
        }
    }
    plat_audio3d_close();
    EXPECT_EQ(frame, kCycle * kCycles);
    return out;
}

TEST(PlatAudio3d, OddSlicesThroughTheReverbCrossFadeRenderTheWholeBlocksStream)
{
    if (!plat_audio3d_available())
        GTEST_SKIP() << "built without the 3D renderer";
    const u32 whole[] = {kCycle};
    std::vector<i16> expected = render(whole, 1);
    ASSERT_FALSE(expected.empty());
    std::vector<i16> sliced = render(kSlices, sizeof kSlices / sizeof kSlices[0]);
    ASSERT_EQ(sliced.size(), expected.size());

    // The placed tone, right of the listener, is heard one block late and
    // louder on the right.
    double left = 0, right = 0;
    for (u32 i = kCycle * 2; i < kCycle * kCycles; ++i) {
        left += double(expected[2 * i]) * expected[2 * i];
        right += double(expected[2 * i + 1]) * expected[2 * i + 1];
    }
    EXPECT_GT(right, left);
    EXPECT_GT(left, 0.0);

    // Gain ramps may round differently across slice edges, nothing more.
    u32 worst = 0, at = 0;
    for (u32 i = 0; i < expected.size(); ++i) {
        u32 d = u32(std::abs(expected[i] - sliced[i]));
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    EXPECT_LE(worst, 2u) << "at frame " << at / 2;
}
}
