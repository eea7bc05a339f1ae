/*
 * Tests the picture loader on the software screen. pic_load reads a .COR file, raw or packed, from
 * the directory named by the HDPath registry string into gPictureSurface. A failed load leaves no
 * picture. pic_show stretches the picture over the render target and returns 1, or returns 0 and
 * draws nothing when there is no picture. surface_pixels reads the picture surface back row by row
 * as 16-bit values.
 */
#include "core/reg_store.h"
#include "render/picture.h"
#include "tests/fixtures/picture_builder.h"
#include "tests/render/render_screen.h"

#include <string>

class PictureTest : public RenderScreen {
protected:
    void SetUp() override
    {
        RenderScreen::SetUp();
        // HDPath points the loader at the fixture directory, where write() puts the test files.
        ASSERT_TRUE(reg_set_string("HDPath", dir.path.c_str()));
        open_software(true);
    }
    void TearDown() override
    {
        // The picture is freed before the base fixture's teardown runs.
        pic_free();
        RenderScreen::TearDown();
    }
    void write(const std::string& name, const std::vector<u8>& bytes) { dir.write(name, std::string(bytes.begin(), bytes.end())); }
    // The picture surface's rows, as the display's 16-bit values.
    static std::vector<u16> surface_pixels()
    {
        std::vector<u16> out;
        PlatLock lock{};
        EXPECT_EQ(plat_surface_lock(gPictureSurface, true, &lock), PLAT_OK);
        for (u32 y = 0; y < lock.height; ++y) {
            // Rows are pitch bytes apart, which can be more than width * 2, so each row is copied
            // on its own.
            const u16* row = reinterpret_cast<const u16*>(lock.bits + y * lock.pitch);
            out.insert(out.end(), row, row + lock.width);
        }
        plat_surface_unlock(gPictureSurface);
        return out;
    }
    // The 8-bit channels are cut to 5-6-5. For example, (255, 255, 255) gives 31<<11 | 63<<5 | 31
    // = 0xFFFF.
    static u16 rgb565(u8 r, u8 g, u8 b) { return static_cast<u16>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); }
};

TEST_F(PictureTest, RawAndPackedFilesGiveTheSameSurface)
{
    std::vector<u8> raw = picture_pixels();
    std::vector<u8> packed = packed_of(raw);
    ASSERT_LT(packed.size(), raw.size());
    write("RAW.COR", raw);
    write("PACKED.COR", packed);
    ASSERT_TRUE(pic_load("RAW.COR"));
    std::vector<u16> from_raw = surface_pixels();
    ASSERT_EQ(from_raw.size(), size_t{kPictureWidth} * kPictureHeight);
    // The file was written as PACKED.COR, so this lowercase load shows that the name lookup
    // ignores case.
    ASSERT_TRUE(pic_load("packed.cor"));
    EXPECT_EQ(surface_pixels(), from_raw);
    EXPECT_EQ(from_raw[0], 0);                                    // the dark square
    EXPECT_EQ(from_raw[240 * kPictureWidth + 10], rgb565(kPictureBand[0], kPictureBand[1], kPictureBand[2]));
    EXPECT_EQ(from_raw[479 * kPictureWidth + 639], rgb565(kPictureGradientTop, kPictureGradientTop, kPictureBlue));
}

TEST_F(PictureTest, AShortRawFileIsBlackBeyondItsEnd)
{
    std::vector<u8> raw = picture_pixels();
    raw.resize(kPictureBytes / 2);
    write("HALF.COR", raw);
    ASSERT_TRUE(pic_load("HALF.COR"));
    std::vector<u16> p = surface_pixels();
    // Row 100 is in the half that was kept, so its green still follows the gradient: 100 * top /
    // 479.
    EXPECT_EQ(p[100 * kPictureWidth + 639], rgb565(kPictureGradientTop, 100 * kPictureGradientTop / 479, kPictureBlue));
    for (u32 y : {240u, 300u, 479u})
        EXPECT_EQ(p[y * kPictureWidth + 320], 0) << y;
}

TEST_F(PictureTest, ShowStretchesThePictureOverTheFrame)
{
    write("PIC.COR", picture_pixels());
    ASSERT_TRUE(pic_load("PIC.COR"));
    ASSERT_EQ(pic_show(), 1);
    EXPECT_EQ(pixel(5, 5), 0);
    EXPECT_EQ(pixel(160, 100), rgb565(kPictureBand[0], kPictureBand[1], kPictureBand[2]));
    // The 320-pixel frame maps its last column, 319, to picture column 638, so only the top 5 bits
    // of red are compared.
    EXPECT_EQ(pixel(319, 199) >> 11, (638 * kPictureGradientTop / 639) >> 3);  // the picture's column 638
}

TEST_F(PictureTest, WithoutAPictureShowTouchesNothing)
{
    plat_surface_fill(gRenderTarget, nullptr, 0x1234);
    EXPECT_EQ(pic_show(), 0);
    EXPECT_EQ(pixel(5, 5), 0x1234);
    // A load that fails replaces the picture with none.
    write("PIC.COR", picture_pixels());
    ASSERT_TRUE(pic_load("PIC.COR"));
    // The failed load comes right after a good one, so it must also drop the loaded surface.
    EXPECT_FALSE(pic_load("MISSING.COR"));
    EXPECT_EQ(gPictureSurface, nullptr);
    EXPECT_EQ(pic_show(), 0);
    EXPECT_EQ(pixel(5, 5), 0x1234);
}
