// Memory surfaces, blits and present of the display layer, on the headless
// back end.
#include "platform/headless/plat_display_headless.h"
#include "platform/plat_display.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class DisplaySurfaces : public ::testing::Test {
protected:
    PlatDriver* driver = nullptr;

    void SetUp() override
    {
        headless_display_reset();
        ASSERT_TRUE(plat_display_start());
        ASSERT_EQ(plat_driver_create(nullptr, &driver), PLAT_OK);
        ASSERT_EQ(plat_set_display_mode(driver, 320, 200, 16, 60), PLAT_OK);
    }
    void TearDown() override
    {
        plat_driver_release(driver);
        plat_display_stop();
    }

    // The screen's primary surface with one back buffer.
    void make_flip_chain(PlatSurface** primary, PlatSurface** back)
    {
        PlatSurfaceDesc desc{};
        desc.flags = SD_CAPS | SD_BACKBUFFERS;
        desc.caps = SC_PRIMARY | SC_FLIP | SC_COMPLEX;
        desc.back_buffers = 1;
        ASSERT_EQ(plat_surface_create(driver, desc, primary), PLAT_OK);
        ASSERT_EQ(plat_surface_back_buffer(*primary, back), PLAT_OK);
    }

    PlatSurface* make(u32 w, u32 h)
    {
        PlatSurfaceDesc desc{};
        desc.flags = SD_WIDTH | SD_HEIGHT | SD_CAPS;
        desc.width = w;
        desc.height = h;
        desc.caps = SC_OFFSCREEN | SC_SYSTEMMEMORY;
        PlatSurface* s = nullptr;
        EXPECT_EQ(plat_surface_create(driver, desc, &s), PLAT_OK);
        return s;
    }
    static u16 pixel(PlatSurface* s, u32 x, u32 y)
    {
        PlatLock lock;
        EXPECT_EQ(plat_surface_lock(s, true, &lock), PLAT_OK);
        u16 v;
        std::memcpy(&v, lock.bits + y * lock.pitch + x * 2, 2);
        plat_surface_unlock(s);
        return v;
    }
    static void put(PlatSurface* s, u32 x, u32 y, u16 v)
    {
        PlatLock lock;
        ASSERT_EQ(plat_surface_lock(s, true, &lock), PLAT_OK);
        std::memcpy(lock.bits + y * lock.pitch + x * 2, &v, 2);
        plat_surface_unlock(s);
    }
};

TEST_F(DisplaySurfaces, StretchBlitIsNearestNeighbour)
{
    PlatSurface* src = make(2, 2);
    PlatSurface* dst = make(4, 4);
    put(src, 0, 0, 1);
    put(src, 1, 0, 2);
    put(src, 0, 1, 3);
    put(src, 1, 1, 4);
    ASSERT_EQ(plat_surface_blt(dst, nullptr, src, nullptr, 0), PLAT_OK);
    const u16 expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 4; ++x)
            EXPECT_EQ(pixel(dst, x, y), expected[y][x]) << x << "," << y;
}

TEST_F(DisplaySurfaces, SourceColourKeySkipsKeyedPixels)
{
    PlatSurface* src = make(2, 1);
    PlatSurface* dst = make(2, 1);
    put(src, 0, 0, 0xF81F);
    put(src, 1, 0, 0x1234);
    plat_surface_fill(dst, nullptr, 0x7777);
    plat_surface_set_color_key(src, 0xF81F, 0xF81F);
    ASSERT_EQ(plat_surface_blt(dst, nullptr, src, nullptr, BLT_KEYSRC), PLAT_OK);
    EXPECT_EQ(pixel(dst, 0, 0), 0x7777);
    EXPECT_EQ(pixel(dst, 1, 0), 0x1234);
}

TEST_F(DisplaySurfaces, RectanglesOutsideTheSurfaceAreRefused)
{
    PlatSurface* s = make(4, 4);
    const PlatRect bad[] = {{-1, 0, 2, 2}, {0, 0, 5, 4}, {2, 2, 2, 3}, {3, 0, 1, 4}};
    for (const PlatRect& r : bad) {
        EXPECT_EQ(plat_surface_fill(s, &r, 1), PLAT_ERR_INVALID);
        EXPECT_EQ(plat_surface_blt(s, &r, s, nullptr, 0), PLAT_ERR_INVALID);
    }
}

TEST_F(DisplaySurfaces, LostSurfacesFailUntilRestored)
{
    PlatSurface* primary = nullptr;
    PlatSurface* back = nullptr;
    make_flip_chain(&primary, &back);
    ASSERT_NE(back, nullptr);
    headless_display_lose_surfaces();
    PlatLock lock;
    EXPECT_EQ(plat_surface_lock(back, true, &lock), PLAT_ERR_SURFACE_LOST);
    EXPECT_EQ(plat_flip(primary, back, true), PLAT_ERR_SURFACE_LOST);
    EXPECT_EQ(plat_restore_all(driver), PLAT_OK);
    EXPECT_EQ(plat_flip(primary, back, true), PLAT_OK);
}

TEST_F(DisplaySurfaces, PresentAppliesTheGammaRamp)
{
    PlatSurface* primary = nullptr;
    PlatSurface* back = nullptr;
    make_flip_chain(&primary, &back);
    ASSERT_NE(back, nullptr);
    plat_surface_fill(back, nullptr, 0x8410); // 565 grey: 16, 32, 16
    ASSERT_EQ(plat_flip(primary, back, true), PLAT_OK);
    u32 shown = 0;
    ASSERT_TRUE(plat_presented_pixel(driver, 10, 10, &shown));
    EXPECT_EQ(shown, 0x8410u) << "the identity ramp leaves every pixel as it is";

    PlatGammaRamp ramp;
    for (u32 i = 0; i < 256; ++i) {
        ramp.red[i] = 0xFFFF;
        ramp.green[i] = static_cast<u16>(i * 257);
        ramp.blue[i] = 0;
    }
    ASSERT_EQ(plat_gamma_set(primary, ramp, 0), PLAT_OK);
    ASSERT_EQ(plat_flip(primary, back, true), PLAT_OK);
    ASSERT_TRUE(plat_presented_pixel(driver, 0, 0, &shown));
    EXPECT_EQ(shown, 0xF800u | 0x0400u);
}

// New entries show on every surface the palette is on; a range past entry
// 255 or an injected failure changes nothing. Both calls are recorded.
TEST_F(DisplaySurfaces, PaletteEntriesChangeInPlace)
{
    PlatSurfaceDesc desc{};
    desc.flags = SD_WIDTH | SD_HEIGHT | SD_CAPS | SD_PIXELFORMAT;
    desc.width = desc.height = 4;
    desc.caps = SC_TEXTURE | SC_SYSTEMMEMORY;
    desc.format = PlatPixelFormat{32, PF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0};
    PlatSurface* s = nullptr;
    ASSERT_EQ(plat_surface_create(driver, desc, &s), PLAT_OK);
    u32 entries[256] = {};
    PlatPalette* palette = nullptr;
    ASSERT_EQ(plat_palette_create(driver, entries, &palette), PLAT_OK);
    ASSERT_EQ(plat_surface_set_palette(s, palette), PLAT_OK);
    headless_display_clear_calls();

    const u32 colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    EXPECT_EQ(plat_palette_set_entries(palette, 254, 2, colours), PLAT_OK);
    EXPECT_EQ(plat_palette_set_entries(palette, 254, 3, colours), PLAT_ERR_INVALID);
    EXPECT_EQ(plat_palette_set_entries(palette, 257, 0, colours), PLAT_ERR_INVALID);
    headless_display_faults().palette_set_fails = true;
    EXPECT_EQ(plat_palette_set_entries(palette, 0, 3, colours), PLAT_ERR_GENERIC);
    headless_display_faults().palette_set_fails = false;
    u32 shown[256];
    ASSERT_EQ(plat_surface_get_palette(s, shown), PLAT_OK);
    EXPECT_EQ(shown[0], 0u);
    EXPECT_EQ(shown[253], 0u);
    EXPECT_EQ(shown[254], colours[0]);
    EXPECT_EQ(shown[255], colours[1]);

    EXPECT_EQ(plat_evict_managed_textures(driver), PLAT_OK);
    const std::vector<std::string> want = {"palette 254 2", "palette 0 3", "evict"};
    EXPECT_EQ(headless_display_calls(), want);
    plat_surface_release(s);
    plat_palette_release(palette);
}

TEST(DisplayPixels, PackKeepsTheTopBitsOfEachChannel)
{
    PlatPixelFormat f565{32, PF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
    PlatPixelFormat f555{32, PF_RGB, 0, 16, 0x7C00, 0x03E0, 0x001F, 0};
    PlatPixelFormat f888{32, PF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
    EXPECT_EQ(plat_pack_rgb(255, 255, 255, f565), 0xFFFFu);
    EXPECT_EQ(plat_pack_rgb(255, 255, 255, f555), 0x7FFFu);
    EXPECT_EQ(plat_pack_rgb(0x40, 0x80, 0xFF, f888), 0x4080FFu);
    EXPECT_EQ(plat_pack_rgb(0x0F, 0x07, 0x08, f565), 0x0821u) << "the low bits of each channel are dropped";
}

} // namespace
