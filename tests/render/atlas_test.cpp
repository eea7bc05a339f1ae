/*
 * Tests the texture atlas and surface copies. Images are placed on page 0, whose occupancy is one
 * bitmask per row of 8-pixel blocks, and their pixels are copied in under a colour key. The atlas
 * bit helpers are checked directly. A second fixture checks pic_copy_rgb_to_surface writing into
 * 2x2 platform surfaces of given pixel formats. Each atlas test clears the atlas before and after,
 * so pages start empty.
 */
#include "render/atlas.h"
#include "tests/render/render_screen.h"

#include <cstring>

namespace {

std::vector<u8> solid(i32 w, i32 h, u8 r, u8 g, u8 b)
{
    std::vector<u8> p;
    for (i32 i = 0; i < w * h; ++i)
        p.insert(p.end(), {r, g, b});
    return p;
}

struct AtlasTest : ::testing::Test {
    void SetUp() override { atlas_clear(); }
    void TearDown() override { atlas_clear(); }
    // Places a solid grey w x h image on page 0 and writes its position into x and y.
    static bool place(i32 w, i32 h, u16* x, u16* y) { return atlas_place_image(0, w, h, x, y, solid(w, h, 9, 9, 9).data()); }
};

}  // namespace

TEST_F(AtlasTest, AnImageReservesTwoMoreColumnsAndOneMoreRowOfBlocks)
{
    u16 x = 99, y = 99;
    ASSERT_TRUE(place(8, 8, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // An 8x8 image is one block, yet it reserves three columns (bits 0-2) in two rows.
    EXPECT_EQ(gAtlasPages[0].occupancy[0], 0x7u);
    EXPECT_EQ(gAtlasPages[0].occupancy[1], 0x7u);
    EXPECT_EQ(gAtlasPages[0].occupancy[2], 0u);
    ASSERT_TRUE(place(16, 8, &x, &y));
    // A 16x8 image reserves four columns; the first free one is column 3, i.e. x 24, leaving bits
    // 0-6 set.
    EXPECT_EQ(x, 24);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(gAtlasPages[0].occupancy[0], 0x7Fu);
}

TEST_F(AtlasTest, SizesThatNeverFit)
{
    u16 x, y;
    const i32 sizes[][2] = {{7, 8}, {8, 7}, {256, 8}, {8, 256}, {300, 300}};
    for (const auto& s : sizes)
        EXPECT_FALSE(place(s[0], s[1], &x, &y)) << s[0] << " x " << s[1];
    // Every size was refused, so page 0's pixels stay null.
    EXPECT_EQ(gAtlasPages[0].pixels, nullptr);
}

TEST_F(AtlasTest, A248HighImageFitsOnlyInBlockRowZero)
{
    u16 x, y;
    // A 248-high image is 31 block rows plus one reserved, all 32 rows, so only a start at row 0
    // fits.
    ASSERT_TRUE(place(8, 248, &x, &y));
    EXPECT_EQ(y, 0);
    atlas_clear();
    // Row 0 taken whole: every other row is free, yet it is not placed.
    ASSERT_TRUE(place(240, 8, &x, &y));
    // A 240-wide image reserves 30 + 2 = 32 columns, filling row 0.
    EXPECT_EQ(gAtlasPages[0].occupancy[0], 0xFFFFFFFFu);
    EXPECT_FALSE(place(8, 248, &x, &y));
}

TEST_F(AtlasTest, AtTheLastColumnTheReservationsTopBitFallsOffThePage)
{
    // Columns 0 and 1 of rows 0 and 1 taken: a 232-wide image (29 blocks
    // and two more) can only start at column 2, the last it may.
    u16 x, y;
    ASSERT_TRUE(place(8, 8, &x, &y));
    gAtlasPages[0].occupancy[0] = gAtlasPages[0].occupancy[1] = 0x3u;
    // 232 / 8 = 29 blocks, plus two more makes 31 columns. Starting at column 2, that would reach
    // bit 32, which falls off, leaving all 32 bits of row 0 set.
    ASSERT_TRUE(place(232, 8, &x, &y));
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(gAtlasPages[0].occupancy[0], 0xFFFFFFFFu);
}

TEST_F(AtlasTest, CopyRulesKeyNearBlackAndOthers)
{
    struct Case {
        u8 in[3];
        u8 out[4];
    };
    // (0,255,255) is the key and becomes fully transparent black. (0,0,0) and (7,7,7) become
    // (8,8,8). Other colours, including (8,0,0) and (0,255,254), are kept with alpha 255.
    const Case cases[] = {
        {{0, 255, 255}, {0, 0, 0, 0}},       {{0, 0, 0}, {8, 8, 8, 255}},
        {{7, 7, 7}, {8, 8, 8, 255}},         {{8, 0, 0}, {8, 0, 0, 255}},
        {{0, 255, 254}, {0, 255, 254, 255}}, {{200, 100, 50}, {200, 100, 50, 255}},
    };
    for (const Case& c : cases) {
        u16 x, y;
        std::vector<u8> img;
        for (int i = 0; i < 64; ++i)
            img.insert(img.end(), c.in, c.in + 3);
        ASSERT_TRUE(atlas_place_image(0, 8, 8, &x, &y, img.data()));
        // Reads the RGBA texel three rows and three columns into the placed image.
        const u8* t = gAtlasPages[0].pixels + (y * kAtlasSide + x + 3) * 4 + 3 * kAtlasSide * 4;
        EXPECT_EQ(std::memcmp(t, c.out, 4), 0) << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]);
    }
}

TEST(AtlasBits, CountTopAndHighest)
{
    EXPECT_EQ(atlas_count_bits(0), 0u);
    EXPECT_EQ(atlas_count_bits(0xF800), 5u);
    EXPECT_EQ(atlas_count_bits(0xFFFFFFFFu), 32u);
    EXPECT_EQ(atlas_top_bits(0), 0u);
    // atlas_top_bits(n) sets the top n bits of a byte, saturating at 8.
    EXPECT_EQ(atlas_top_bits(5), 0xF8u);
    EXPECT_EQ(atlas_top_bits(8), 0xFFu);
    EXPECT_EQ(atlas_top_bits(32), 0xFFu);
    // Both the empty word and bit 0 alone give 0.
    EXPECT_EQ(atlas_highest_bit(0), 0u);
    EXPECT_EQ(atlas_highest_bit(1), 0u);
    EXPECT_EQ(atlas_highest_bit(0xF800), 15u);
    EXPECT_EQ(atlas_highest_bit(0x80000000u), 31u);
}

class SurfaceCopyTest : public RenderScreen {
protected:
    // Creates a 2x2 offscreen surface in the given format; a failed create yields null.
    PlatSurface* surface(const PlatPixelFormat& f)
    {
        PlatSurfaceDesc d{};
        d.size = sizeof d;
        d.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
        d.width = 2;
        d.height = 2;
        d.format = f;
        d.caps = SC_OFFSCREEN;
        PlatSurface* s = nullptr;
        EXPECT_EQ(plat_surface_create(gDirectDraw, d, &s), PLAT_OK);
        return s;
    }
    static u32 texel(PlatSurface* s, u32 x, u32 y, u32 bytes)
    {
        // Locks the surface, copies `bytes` bytes of the texel at (x, y) using the lock's pitch,
        // and unlocks.
        PlatLock lock{};
        EXPECT_EQ(plat_surface_lock(s, true, &lock), PLAT_OK);
        u32 v = 0;
        std::memcpy(&v, lock.bits + y * lock.pitch + x * bytes, bytes);
        plat_surface_unlock(s);
        return v;
    }
};

TEST_F(SurfaceCopyTest, ChannelsLandByTheMasksAndZeroBecomesTheKey)
{
    open_software(true);
    const u8 rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 16, 32, 64};
    PlatSurface* s565 = surface(PlatPixelFormat{32, PF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0});
    ASSERT_TRUE(pic_copy_rgb_to_surface(s565, rgb, 2, 2, 0x1234, 3));
    EXPECT_EQ(texel(s565, 0, 0, 2), 0xF800u);
    EXPECT_EQ(texel(s565, 1, 0, 2), 0x07E0u);
    // The all-black pixel becomes the key 0x1234.
    EXPECT_EQ(texel(s565, 0, 1, 2), 0x1234u);
    // (16, 32, 64) is packed by the masks as 2 << 11 | 8 << 5 | 8.
    EXPECT_EQ(texel(s565, 1, 1, 2), (16u >> 3) << 11 | (32u >> 2) << 5 | 64u >> 3);
    const u8 rgba[] = {255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 0, 0, 1, 2, 3, 4};
    PlatSurface* s32 = surface(PlatPixelFormat{32, PF_RGB | PF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u});
    ASSERT_TRUE(pic_copy_rgb_to_surface(s32, rgba, 2, 2, 0, 4));
    // With an alpha mask, the fourth source byte goes to the top byte.
    EXPECT_EQ(texel(s32, 0, 0, 4), 0x80FF0000u);
    EXPECT_EQ(texel(s32, 1, 0, 4), 0xFF00FF00u);
    EXPECT_EQ(texel(s32, 0, 1, 4), 0u);
    EXPECT_EQ(texel(s32, 1, 1, 4), 0x04010203u);
    plat_surface_release(s565);
    plat_surface_release(s32);
}

TEST_F(SurfaceCopyTest, TwentyFourBitSurfacesAreNotWritten)
{
    open_software(true);
    PlatSurface* s = surface(PlatPixelFormat{32, PF_RGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0});
    if (!s)
        GTEST_SKIP() << "no 24-bit surfaces on this back end";
    const u8 rgb[12] = {1, 2, 3};
    // When a 24-bit surface can be made, the copy refuses to write it.
    EXPECT_FALSE(pic_copy_rgb_to_surface(s, rgb, 2, 2, 0, 3));
    plat_surface_release(s);
}
