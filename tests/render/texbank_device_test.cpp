#include "tests/fixtures/wad_builder.h"
#include "tests/render/render_screen.h"

#include "core/rd_reader.h"
#include "tests/render/texbank_fixture.h"

#include <algorithm>
#include <bit>

namespace {

class TexbankDevice : public RenderScreen {
protected:
    void SetUp() override
    {
        RenderScreen::SetUp();
        ASSERT_NE(mem_level_create(), nullptr);
        texbank_clear();
    }
    void TearDown() override
    {
        texbank_free();
        texbank_clear();
        mem_level_destroy();
        RenderScreen::TearDown();
    }

    // An 8-bit page whose palette cycles entries 1 .. 3 every frame.
    bool load_cycling_bank()
    {
        TextBankBuilder t;
        t.palette_of(1, {0, 0x001F, 0x03E0, 0x7C00});
        t.page8(2, 1, {1, 2}).texture(0, 0, 0, 0, 1, 0, 0).cycle(0, 0, 0, 1, 3);
        return texbank_load_bytes(t.build()) && texbank_parse();
    }
    static bool logged(const std::string& call)
    {
        const std::vector<std::string>& calls = headless_display_calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

// A cycled palette reaches the device palette at the next upload, and the
// page's surface shows the rotated colours.
TEST_F(TexbankDevice, CycledPaletteReachesTheDeviceAtTheNextUpload)
{
    open_hardware(true);
    ASSERT_TRUE(load_cycling_bank());
    TexturePalette& pal = gTextureBank.palettes[0];
    ASSERT_NE(pal.palette, nullptr);
    ASSERT_EQ(gTextureBank.anims[0].kind, ANIM_CYCLE);  // not rewritten as a flip-book
    PlatSurface* surface = gTextureBank.pages[0].surface;
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(plat_surface_set_palette(surface, pal.palette), PLAT_OK);
    u32 before[256];
    ASSERT_EQ(plat_surface_get_palette(surface, before), PLAT_OK);
    ASSERT_NE(before[1], before[2]);
    ASSERT_NE(before[2], before[3]);

    headless_display_clear_calls();
    texanim_update();
    ASSERT_EQ(pal.dirty, 1);
    u32 shown[256];
    ASSERT_EQ(plat_surface_get_palette(surface, shown), PLAT_OK);
    EXPECT_EQ(shown[1], before[1]);  // nothing sent before the upload

    EXPECT_TRUE(texbank_upload_palettes());
    EXPECT_EQ(pal.dirty, 0);
    EXPECT_TRUE(logged("palette 0 4"));
    ASSERT_EQ(plat_surface_get_palette(surface, shown), PLAT_OK);
    EXPECT_EQ(shown[0], before[0]);
    EXPECT_EQ(shown[1], before[3]);
    EXPECT_EQ(shown[2], before[1]);
    EXPECT_EQ(shown[3], before[2]);

    // A clean palette is not sent again.
    headless_display_clear_calls();
    EXPECT_TRUE(texbank_upload_palettes());
    EXPECT_FALSE(logged("palette 0 4"));
}

TEST_F(TexbankDevice, AFailedUploadKeepsThePaletteToSend)
{
    open_hardware(true);
    ASSERT_TRUE(load_cycling_bank());
    TexturePalette& pal = gTextureBank.palettes[0];
    u32 before = pal.palette->entries[1];
    texanim_update();
    headless_display_faults().palette_set_fails = true;
    EXPECT_FALSE(texbank_upload_palettes());
    EXPECT_EQ(pal.dirty, 1);
    EXPECT_EQ(pal.palette->entries[1], before);
    headless_display_faults().palette_set_fails = false;
    EXPECT_TRUE(texbank_upload_palettes());
    EXPECT_EQ(pal.dirty, 0);
    EXPECT_EQ(pal.palette->entries[1], pal.entries[1]);
}

// The software device has no device palettes: the page was converted
// through the palette and the cycle drawn as a flip-book, so an upload
// sends nothing and still succeeds.
TEST_F(TexbankDevice, SoftwareDeviceSendsNoPalettes)
{
    open_software(true);
    ASSERT_TRUE(load_cycling_bank());
    EXPECT_EQ(gTextureBank.palettes[0].palette, nullptr);
    EXPECT_EQ(gTextureBank.anims[0].kind, ANIM_FLIP);
    gTextureBank.palettes[0].dirty = 1;
    headless_display_clear_calls();
    EXPECT_TRUE(texbank_upload_palettes());
    EXPECT_EQ(gTextureBank.palettes[0].dirty, 0);
    EXPECT_FALSE(logged("palette 0 4"));
}

// Building and freeing the bank drop the device's managed textures.
TEST_F(TexbankDevice, BuildAndFreeEvictManagedTextures)
{
    open_hardware(true);
    headless_display_clear_calls();
    ASSERT_TRUE(load_cycling_bank());
    EXPECT_TRUE(logged("evict"));
    headless_display_clear_calls();
    texbank_free();
    EXPECT_TRUE(logged("evict"));
}

// With device palettes a palette cycle only gives its target float
// coordinates, taken from the rectangle's bytes: a target on a 16-bit page,
// already converted with its page, and a target of two cycles come out as
// a target of one.
TEST_F(TexbankDevice, CycleTargetsTakeTheirCoordinatesFromTheirBytesOnce)
{
    open_hardware(true);
    TextBankBuilder t;
    t.palette_of(1, {0, 0x001F, 0x03E0, 0x7C00});
    t.page8(4, 4, std::vector<u8>(16, 1)).page16(4, 4);
    t.texture(0, 0, 0, 1, 2, 1, 2).texture(0, 0, 0, 1, 2, 1, 2).texture(0, 1, 0, 1, 2, 1, 2).texture(0, 1, 0, 1, 2, 1, 2);
    t.cycle(0, 0, 0, 1, 3).cycle(1, 0, 0, 1, 3).cycle(1, 0, 0, 2, 3, 9).cycle(2, 0, 0, 1, 3);
    t.cycle(3, 0, 0, 1, 3, 9).cycle(3, 0, 0, 1, 2);
    ASSERT_TRUE(texbank_load_bytes(t.build()) && texbank_parse());
    const char* what[] = {"8-bit page, one cycle", "8-bit page, two cycles", "16-bit page, one cycle",
                          "16-bit page, two cycles"};
    for (i32 i = 0; i < 4; ++i) {
        SCOPED_TRACE(what[i]);
        const Texture& x = gTextureBank.textures[i];
        EXPECT_FLOAT_EQ(std::bit_cast<float>(x.u0), 0.25f);
        EXPECT_FLOAT_EQ(std::bit_cast<float>(x.u1), 0.75f);
        EXPECT_FLOAT_EQ(std::bit_cast<float>(x.v0), 0.25f);
        EXPECT_FLOAT_EQ(std::bit_cast<float>(x.v1), 0.75f);
    }
    for (i32 a = 0; a < gTextureBank.anim_count; ++a)
        EXPECT_NE(gTextureBank.anims[a].kind, ANIM_FLIP) << "no flip-book with device palettes";
}

}  // namespace
