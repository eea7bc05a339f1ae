// The 3D renderer fed blocks of any length: the same input gives the same
// output however the caller slices it, through the reverb's cross-fade that
// follows a preset change. Slices that are no multiple of four frames once
// crashed OpenAL Soft's reverb in the middle of such a fade, and many short
// slices once used up a channel's buffers and were lost.
#include "platform/plat_audio3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

namespace {
constexpr u32 kRate = 44100;
constexpr u32 kCycle = 256;
constexpr u32 kCycles = 12;
// Slice lengths that add up to one cycle, none a multiple of four: the
// first two leave the cross-fade two frames from its end.
constexpr u32 kFadeSlices[] = {2, 124, 130};
// Many short slices, each a block of its own for every channel.
constexpr u32 kShortSlices[] = {1, 2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 17};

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

// The largest difference between two renders, and the frame it is at.
std::pair<u32, u32> worst_difference(const std::vector<i16>& a, const std::vector<i16>& b)
{
    std::pair<u32, u32> worst{0, 0};
    for (u32 i = 0; i < a.size() && i < b.size(); ++i) {
        u32 d = u32(std::abs(a[i] - b[i]));
        if (d > worst.first)
            worst = {d, i / 2};
    }
    return worst;
}

TEST(PlatAudio3d, AnySlicingRendersTheWholeBlocksStream)
{
    if (!plat_audio3d_available())
        GTEST_SKIP() << "built without the 3D renderer";
    const u32 whole[] = {kCycle};
    std::vector<i16> expected = render(whole, 1);
    ASSERT_EQ(expected.size(), kCycle * kCycles * 2);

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
    std::vector<i16> fade = render(kFadeSlices, sizeof kFadeSlices / sizeof kFadeSlices[0]);
    ASSERT_EQ(fade.size(), expected.size());
    auto [worst, at] = worst_difference(expected, fade);
    EXPECT_LE(worst, 2u) << "at frame " << at;
    std::vector<i16> shorts = render(kShortSlices, sizeof kShortSlices / sizeof kShortSlices[0]);
    ASSERT_EQ(shorts.size(), expected.size());
    std::tie(worst, at) = worst_difference(expected, shorts);
    EXPECT_LE(worst, 2u) << "at frame " << at;
}
}
