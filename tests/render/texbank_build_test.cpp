#include "render/tex_convert.h"
#include "tests/fixtures/wad_builder.h"
#include "tests/render/render_screen.h"

#include "core/rd_reader.h"
#include "render/font_glyph.h"
#include "world/world_services.h"
#include "tests/render/texbank_fixture.h"

namespace {

class TexbankBuild : public RenderScreen {
protected:
    void SetUp() override
    {
        RenderScreen::SetUp();
        ASSERT_NE(mem_level_create(), nullptr);
        texbank_clear();
        open_software(true);
    }
    void TearDown() override
    {
        gFontGlyphs = nullptr;
        texbank_free();
        texbank_clear();
        mem_level_destroy();
        RenderScreen::TearDown();
    }

    bool load_and_parse(const Bytes& b) { return texbank_load_bytes(b) && texbank_parse(); }

    // The software buffer of page p: 256 x 256 texels of the class format.
    static u32 texel(i32 page, u32 x, u32 y)
    {
        const TexturePage& p = gTextureBank.pages[page];
        u32 bytes = gTextureClasses[p.type & 0x7F].format->bit_count / 8;
        u32 v = 0;
        std::memcpy(&v, static_cast<const u8*>(p.buffer) + (y * 256 + x) * bytes, bytes);
        return v;
    }
    static u32 plain(u16 bank_texel)
    {
        u8 src[2] = {static_cast<u8>(bank_texel), static_cast<u8>(bank_texel >> 8)};
        u32 out = 0;
        EXPECT_TRUE(tex_convert_plain(reinterpret_cast<u8*>(&out), 4, src, 1, 0, 0, 1, 1, 0, false,
                                      *gTextureClasses[1].format));
        return out;
    }
    static float slot(u32 s)
    {
        float f;
        std::memcpy(&f, &s, 4);
        return f;
    }
};

TEST_F(TexbankBuild, SoftwarePagesAreWholeBuffersWithCoordinatesAgainst256)
{
    TextBankBuilder t;
    t.page_rle(1, 1, Bytes{}.i16_(-1).u16_(0x7FFF)).page_texels(1, 2, 2, {0x001F, 0x03E0, 0x7C00, 0});
    // A bordered texture at the page's corner: the border lies off the page.
    t.texture(TEX_BORDER, 1, -1, 0, 1, 0, 1).texture(0, 0, -1, 0, 0, 0, 0);
    ASSERT_TRUE(load_and_parse(t.build()));
    const TextureBank& b = gTextureBank;
    ASSERT_NE(b.pages[0].buffer, nullptr);
    EXPECT_EQ(texel(0, 0, 0), plain(0x7FFF));  // the 1 x 1 run-length page
    EXPECT_EQ(texel(1, 0, 0), plain(0x001F));
    EXPECT_EQ(texel(1, 1, 1), 0u);
    EXPECT_EQ(texel(1, 2, 0), 0u);
    const Texture& tx = b.textures[0];
    EXPECT_EQ(slot(tx.u0), 0.0f);
    EXPECT_EQ(slot(tx.u1), 2.0f / 256);
    EXPECT_EQ(slot(tx.v1), 2.0f / 256);
    EXPECT_EQ(b.pages[0].pixels, nullptr);  // texel sources dropped once built
}

TEST_F(TexbankBuild, EightBitPagesGoThroughTheirTexturesPalettes)
{
    TextBankBuilder t;
    t.palette_of(1, {0x7FFF, 0x001F, 0x7C00});
    t.page8(2, 1, {1, 2}).texture(0, 0, 0, 0, 1, 0, 0);
    ASSERT_TRUE(load_and_parse(t.build()));
    EXPECT_EQ(gTextureBank.pages[0].type, 1u);
    EXPECT_EQ(texel(0, 0, 0), plain(0x001F));
    EXPECT_EQ(texel(0, 1, 0), plain(0x7C00));
}

TEST_F(TexbankBuild, PaletteCycleBecomesAFlipBookOnNewPages)
{
    TextBankBuilder t;
    t.palette_of(1, {0, 0x001F, 0x03E0, 0x7C00});
    // A 200-wide frame: one per row, one row per page for a 200-high one.
    std::vector<u8> indices(200 * 200, 1);
    indices[0] = 3;
    t.page8(200, 200, indices).texture(0x2000, 0, 0, 0, 199, 0, 199).cycle(0, 0, 4, 1, 3);
    ASSERT_TRUE(load_and_parse(t.build()));
    const TextureBank& b = gTextureBank;
    ASSERT_EQ(b.page_count, 4);
    const TextureAnim& a = b.anims[0];
    ASSERT_EQ(a.kind, ANIM_FLIP);
    EXPECT_EQ(a.flip.count, 3);
    EXPECT_EQ(a.flip.delay, 4);
    EXPECT_EQ(a.frames[2].page, 3);
    EXPECT_EQ(a.frames[2].palette, -1);
    EXPECT_EQ(a.frames[2].flags, 0x2000 | TEX_PALETTE_FRAME);
    EXPECT_EQ(slot(a.frames[2].u1), 200.0f / 256);
    // Each frame shows the colours one step further round.
    EXPECT_EQ(texel(1, 1, 0), plain(0x001F));
    EXPECT_EQ(texel(2, 1, 0), plain(0x7C00));
    EXPECT_EQ(texel(3, 1, 0), plain(0x03E0));
    EXPECT_EQ(texel(1, 0, 0), plain(0x7C00));
    EXPECT_EQ(std::memcmp(&b.textures[0], &a.frames[0], sizeof(Texture)), 0);
}

TEST_F(TexbankBuild, UnplaceableCyclesAreInert)
{
    TextBankBuilder t;
    t.palette_of(1, {0, 0x001F, 0x03E0});
    std::vector<u8> indices(256 * 2, 1);
    // last before first; then a bordered frame as wide as the page, which is
    // clipped to it and so still fits one per row.
    t.page8(256, 2, indices).texture(TEX_BORDER, 0, 0, 0, 255, 0, 1).cycle(0, 0, 0, 2, 1).cycle(0, 0, 0, 1, 2);
    ASSERT_TRUE(load_and_parse(t.build()));
    EXPECT_EQ(gTextureBank.anims[0].kind, 0);
    EXPECT_EQ(gTextureBank.anims[1].kind, ANIM_FLIP);
    EXPECT_EQ(gTextureBank.page_count, 2);
}

TEST_F(TexbankBuild, RebuildingTwiceGivesTheSameBank)
{
    TextBankBuilder t;
    t.flat = 2;
    t.palette_of(1, {0, 0x001F, 0x03E0});
    t.page8(4, 4, std::vector<u8>(16, 1)).page16(8, 8);
    t.texture(0x1000, 0, 0, 0, 3, 0, 3).texture(TEX_BORDER | 0x2000, 1, -1, 2, 5, 2, 5);
    t.cycle(2, 0, 1, 1, 2).flip(3, 0, false, {2, 3});
    ASSERT_TRUE(load_and_parse(t.build()));
    auto snapshot = [] {
        const TextureBank& b = gTextureBank;
        std::vector<u8> out(reinterpret_cast<const u8*>(b.textures),
                            reinterpret_cast<const u8*>(b.textures + b.texture_count));
        for (i32 i = 0; i < b.anim_count; ++i) {
            out.insert(out.end(), b.anims[i].bytes, b.anims[i].bytes + 8);
            for (u32 k = 0; b.anims[i].kind == ANIM_FLIP && k < b.anims[i].flip.count; ++k)
                out.insert(out.end(), reinterpret_cast<const u8*>(&b.anims[i].frames[k]),
                           reinterpret_cast<const u8*>(&b.anims[i].frames[k + 1]));
        }
        for (i32 p = 0; p < b.page_count; ++p)
            for (u32 x = 0; x < 16; ++x)
                out.push_back(static_cast<u8>(texel(p, x, x)));
        return out;
    };
    std::vector<u8> first = snapshot();
    texbank_free();
    ASSERT_TRUE(texbank_parse());
    EXPECT_EQ(snapshot(), first);
}

// Below 640 x 480 without bilinear filtering the inside of a glyph's
// rectangle is blurred 1-2-1 before conversion; its edge texels, other
// textures and the chunk image are not touched, so a rebuild blurs the
// loaded texels again rather than the blurred ones.
TEST_F(TexbankBuild, FontGlyphsAreSmoothedAtLowResolution)
{
    // Two 3 x 3 textures side by side: a white centre on black.
    std::vector<u16> texels(6 * 3, 0x8000);
    texels[1 * 6 + 1] = texels[1 * 6 + 4] = 0xFFFF;
    TextBankBuilder t;
    t.page_texels(1, 6, 3, texels).texture(0, 0, -1, 0, 2, 0, 2).texture(0, 0, -1, 3, 5, 0, 2);
    Bytes image = t.build();
    FontGlyph glyphs[256] = {};
    glyphs[u8{'A'}] = FontGlyph{0, 8, 6, 8};
    // A glyph that several characters share is blurred once, not once each.
    glyphs[u8{'a'}] = glyphs[u8{'?'}] = glyphs[u8{'A'}];
    glyphs[u8{'B'}] = FontGlyph{1, 8, 0, 8};  // no advance: not a drawn glyph
    // The white centre among black solid texels: a quarter of white in each
    // channel, and solid.
    const u32 smooth = plain(0x8000 | 0x1C00 | 0x00E0 | 0x0007), sharp = plain(0xFFFF);

    gFontGlyphs = glyphs;
    struct Case {
        u8 bilinear;
        u32 glyph_centre;
    } cases[] = {{0, smooth}, {1, sharp}};
    for (const Case& c : cases) {
        gRenderFeatures.Bilinear = c.bilinear;
        for (int build = 0; build < 2; ++build) {
            texbank_free();
            texbank_clear();
            ASSERT_TRUE(load_and_parse(image));
            EXPECT_EQ(texel(0, 1, 1), c.glyph_centre) << int(c.bilinear) << " build " << build;
            EXPECT_EQ(texel(0, 4, 1), sharp);
            EXPECT_EQ(texel(0, 0, 0), plain(0x8000));
        }
    }
}

TEST_F(TexbankBuild, AConverterThatFailsFailsTheBuild)
{
    TextureClass saved = gTextureClasses[1];
    PlatPixelFormat rgb24 = *saved.format;
    rgb24.bit_count = 24;
    gTextureClasses[1].format = &rgb24;
    TextBankBuilder t;
    t.page16(2, 2).texture(0, 0, -1, 0, 1, 0, 1);
    bool built = load_and_parse(t.build());
    gTextureClasses[1] = saved;
    EXPECT_FALSE(built);
}

}  // namespace

namespace {

class TexbankQuantised : public RenderScreen {
protected:
    void SetUp() override
    {
        RenderScreen::SetUp();
        ASSERT_NE(mem_level_create(), nullptr);
        texbank_clear();
        open_hardware();
        saved_ = gTextureClasses[1];
        gTextureClasses[1].format = &indexed_;
        gTextureClasses[1].f[4] = 1;
    }
    void TearDown() override
    {
        texbank_free();
        texbank_clear();
        gTextureClasses[1] = saved_;
        mem_level_destroy();
        RenderScreen::TearDown();
    }
    TextureClass saved_{};
    PlatPixelFormat indexed_{32, 0x60, 0, 8, 0, 0, 0, 0};
};

// A quantised page: its few colours come back exactly through its own
// palette, and the surface holds indices.
TEST_F(TexbankQuantised, PagesBecomeIndicesIntoTheirOwnPalette)
{
    const std::vector<u16> texels = {0x001F, 0x03E0, 0x7C00, 0x001F};
    TextBankBuilder t;
    t.page_texels(1, 2, 2, texels).texture(0, 0, -1, 0, 1, 0, 1);
    ASSERT_TRUE(texbank_load_bytes(t.build()));
    ASSERT_TRUE(texbank_parse());
    const TexturePage& p = gTextureBank.pages[0];
    ASSERT_NE(p.surface, nullptr);
    ASSERT_NE(p.palette, nullptr);
    EXPECT_EQ(p.buffer, nullptr);  // the staging buffer is gone
    u32 entries[256];
    ASSERT_EQ(plat_surface_get_palette(p.surface, entries), PLAT_OK);
    PlatLock lock{};
    ASSERT_EQ(plat_surface_lock(p.surface, true, &lock), PLAT_OK);
    const u32 want[3] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};  // red, green, blue entries
    const u32 expect[4] = {want[0], want[1], want[2], want[0]};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(entries[lock.bits[(i / 2) * lock.pitch + i % 2]], expect[i]) << i;
    plat_surface_unlock(p.surface);
}

}  // namespace
