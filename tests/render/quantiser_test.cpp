#include "render/quantiser.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Distinct 15-bit colours spread over the cube.
std::vector<u16> distinct(u32 n)
{
    std::vector<u16> out;
    for (u32 i = 0; i < n; ++i)
        out.push_back(static_cast<u16>((i * 7919u + 13u) & 0x7FFF));
    EXPECT_EQ(std::set<u16>(out.begin(), out.end()).size(), n);
    return out;
}

TEST(Quantiser, UpToTwoHundredFiftySixColoursComeOutExactly)
{
    for (u32 n : {1u, 2u, 37u, 256u}) {
        SCOPED_TRACE(n);
        std::vector<u16> texels = distinct(n);
        texels.insert(texels.end(), texels.begin(), texels.end());  // repeats weigh, not add colours
        quant_begin(false);
        quant_add_pixels(texels.data(), static_cast<u32>(texels.size()));
        std::vector<u16> palette(256, 0xFFFF);
        ASSERT_TRUE(quant_build_palette(0, 256, palette.data()));
        std::vector<u8> indices(texels.size());
        quant_map_row(0, texels.data(), indices.data(), static_cast<u32>(texels.size()));
        for (size_t i = 0; i < texels.size(); ++i)
            ASSERT_EQ(palette[indices[i]], texels[i]) << i;
    }
}

TEST(Quantiser, TransparentRule)
{
    // Only transparent texels: everything maps to the reserved index.
    std::vector<u16> clear(16, 0);
    quant_begin(true);
    quant_add_pixels(clear.data(), 16);
    std::vector<u16> palette(256, 0xFFFF);
    ASSERT_TRUE(quant_build_palette(0, 256, palette.data()));
    EXPECT_EQ(palette[0], 0);
    std::vector<u8> indices(16, 9);
    quant_map_row(0, clear.data(), indices.data(), 16);
    EXPECT_EQ(indices, std::vector<u8>(16, 0));

    // Black with the semi-transparency bit is counted; its box's colour is
    // 1 so that only the reserved entry is 0.
    const u16 texels[3] = {0, 0x8000, 0x001F};
    quant_begin(true);
    quant_add_pixels(texels, 3);
    ASSERT_TRUE(quant_build_palette(0, 256, palette.data()));
    u8 out[3];
    quant_map_row(0, texels, out, 3);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(palette[out[1]], 1);
    EXPECT_EQ(palette[out[2]], 0x001F);
    EXPECT_NE(out[1], 0);
    EXPECT_NE(out[2], 0);
}

TEST(Quantiser, MoreThanTwoHundredFiftySixFailsAndWritesNothing)
{
    std::vector<u16> texels = distinct(300);
    quant_begin(false);
    quant_add_pixels(texels.data(), 300);
    std::vector<u16> palette(257, 0xFFFF);
    EXPECT_FALSE(quant_build_palette(0, 257, palette.data()));
    EXPECT_EQ(palette, std::vector<u16>(257, 0xFFFF));
    // With too many colours for the palette every texel still gets a box.
    ASSERT_TRUE(quant_build_palette(0, 16, palette.data()));
    std::vector<u8> indices(300);
    quant_map_row(0, texels.data(), indices.data(), 300);
    for (u8 i : indices)
        EXPECT_LT(i, 16);
}

}  // namespace
