/*
 * Tests for the raw-image chunk reader and uploader. Each test builds a chunk with
 * RawImagesBuilder, reads it from memory with rimg_read_chunk, then uploads it to display surfaces
 * and probes their pixels. The fixture creates the level arena before each test, and frees the
 * images and then the arena after it. Reading needs that arena, and uploading needs the display
 * that open_software opens.
 */
#include "render/rimg.h"
#include "render/tex_convert.h"
#include "tests/fixtures/wad_builder.h"
#include "tests/render/render_screen.h"

#include "core/rd_reader.h"

namespace {

class RawImageTest : public RenderScreen {
protected:
    void SetUp() override
    {
        RenderScreen::SetUp();
        ASSERT_NE(mem_level_create(), nullptr);
    }
    void TearDown() override
    {
        rimg_free();
        mem_level_destroy();
        RenderScreen::TearDown();
    }
    // Wraps the built bytes in a memory reader, so the chunk parser reads them as it would a
    // stream, and returns whether parsing succeeded.
    static bool read(const Bytes& b)
    {
        ByteReader r;
        rd_init_memory(&r, b.data.data(), b.size());
        return rimg_read_chunk(&r);
    }
    // Locks the image's surface and reads the 16-bit pixel at (x, y), using the lock's pitch and
    // two bytes per pixel. A missing surface records a failure and gives 0.
    static u16 surface_pixel(u32 image, u32 x, u32 y)
    {
        PlatSurface* s = rimg_surface(image);
        EXPECT_NE(s, nullptr);
        if (!s)
            return 0;
        PlatLock lock{};
        EXPECT_EQ(plat_surface_lock(s, true, &lock), PLAT_OK);
        u16 v;
        std::memcpy(&v, lock.bits + y * lock.pitch + x * 2, 2);
        plat_surface_unlock(s);
        return v;
    }
    // The value one texel takes in the screen's pixel format, found by converting a one-texel
    // source with tex_convert_plain, so the expectations hold in either layout.
    static u16 converted(u16 texel)
    {
        u8 src[2] = {static_cast<u8>(texel), static_cast<u8>(texel >> 8)};
        u16 out = 0;
        EXPECT_TRUE(tex_convert_plain(reinterpret_cast<u8*>(&out), 2, src, 1, 0, 0, 1, 1, 0, false, gModePixelFormat));
        return out;
    }
};

TEST_F(RawImageTest, NoImagesUploadsNothing)
{
    open_software(true);
    ASSERT_TRUE(read(RawImagesBuilder{}.build()));
    EXPECT_EQ(gRawImageCount, 0u);
    EXPECT_TRUE(rimg_upload());
}

TEST_F(RawImageTest, ImagesInTheScreenFormatAndUploadedAgain)
{
    open_software(true);
    // Plain texels are 0, 1, 2, 3; the stream's run is cut at the image end.
    ASSERT_TRUE(read(RawImagesBuilder{}.plain(2, 2).rle(3, 1, Bytes{}.i16_(-5).u16_(0x7C00)).build()));
    // The second pass checks that uploading again gives the same pixels as the first upload.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(rimg_upload());
        EXPECT_EQ(surface_pixel(0, 0, 0), 0);  // texel 0 is pixel 0
        EXPECT_EQ(surface_pixel(0, 1, 1), converted(3));
        EXPECT_EQ(surface_pixel(1, 2, 0), converted(0x7C00));
    }
    rimg_free();
    EXPECT_EQ(rimg_surface(0), nullptr);
}

TEST_F(RawImageTest, WithoutADisplayNoSurfaces)
{
    ASSERT_TRUE(read(RawImagesBuilder{}.plain(1, 1).build()));
    // No display was opened in this test, so upload fails and no surface exists.
    EXPECT_FALSE(rimg_upload());
    EXPECT_EQ(rimg_surface(0), nullptr);
}

// A run-length image decodes to a surface and a buffer of its full size, so
// together they may claim no more texels than plain images could bring.
TEST_F(RawImageTest, RunLengthImagesClaimNoMoreThanTheArenaHolds)
{
    const Bytes empty;
    EXPECT_TRUE(read(RawImagesBuilder{}.rle(2048, 4096, empty).build()));
    rimg_free();
    // Adding a 1 x 1 image to the 2048 x 4096 one exceeds the limit, and a single 65535 x 65535
    // image also does.
    EXPECT_FALSE(read(RawImagesBuilder{}.rle(2048, 4096, empty).rle(1, 1, empty).build()));
    rimg_free();
    EXPECT_FALSE(read(RawImagesBuilder{}.rle(65535, 65535, empty).build()));
}

}  // namespace
