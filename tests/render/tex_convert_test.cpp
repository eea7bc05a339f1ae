/*
 * Checks the texture converters one texel or palette at a time. Page converters turn a 16-bit
 * source texel into a pixel of a target format described by a PlatPixelFormat. Indexed converters
 * do the same through a palette, and helper tables adjust, normalise, boost and filter colours.
 * The fixture zeroes gRenderFeatures and turns the colour-key cap on, saving both and the
 * software-device cap, so each case sets only the feature bits it needs. Targets of 24 bits make
 * the converters fail without writing.
 */
#include "display/disp_enum.h"
#include "display/disp_services.h"
#include "render/tex_convert.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the bit count and the four channel masks vary; the first three fields are 32, 0x40 and 0
// for every format here.
PlatPixelFormat format(u32 bits, u32 r, u32 g, u32 b, u32 a) { return {32, 0x40, 0, bits, r, g, b, a}; }
const PlatPixelFormat kArgb8888 = format(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
// ARGB 1555 keeps an alpha bit at 0x8000; the 565 format has no alpha mask, which the black-safe
// case depends on.
const PlatPixelFormat kArgb1555 = format(16, 0x7C00, 0x3E0, 0x1F, 0x8000);
const PlatPixelFormat kRgb565 = format(16, 0xF800, 0x7E0, 0x1F, 0);

struct TexConvertTest : ::testing::Test {
    void SetUp() override
    {
        saved_ = gRenderFeatures;
        saved_software_ = gDeviceCaps[CAP_SOFTWARE_DEVICE];
        saved_key_ = gDeviceCaps[CAP_COLOUR_KEY];
        gRenderFeatures = {};
        gDeviceCaps[CAP_COLOUR_KEY] = 1;
    }
    void TearDown() override
    {
        gRenderFeatures = saved_;
        gDeviceCaps[CAP_SOFTWARE_DEVICE] = saved_software_;
        gDeviceCaps[CAP_COLOUR_KEY] = saved_key_;
    }
    RenderFeatures saved_{};
    u8 saved_software_ = 0;
    u8 saved_key_ = 0;
};

// One texel through a page converter into a 32-bit or 16-bit pixel.
u32 one(TexPageConvertFn fn, u16 texel, u32 mode, bool black_safe, const PlatPixelFormat& f)
{
    // The texel is split low byte first, the order the converters read it in.
    u8 src[2] = {static_cast<u8>(texel), static_cast<u8>(texel >> 8)};
    // 0xDEADBEEF marks unwritten bytes. For a 16-bit format only the low half is returned, so the
    // untouched upper half never affects a case.
    u32 out = 0xDEADBEEF;
    EXPECT_TRUE(fn(reinterpret_cast<u8*>(&out), 4, src, 1, 0, 0, 1, 1, mode, black_safe, f));
    return f.bit_count == 16 ? out & 0xFFFF : out;
}

TEST_F(TexConvertTest, FamiliesPerTexelAndMode)
{
    struct Case {
        const char* what;
        TexPageConvertFn fn;
        u16 texel;
        u32 mode;
        bool black_safe, key_usable, half_blend;
        const PlatPixelFormat* f;
        u32 want;
    };
    // With black_safe set and a usable colour key, opaque black 0x8000 becomes 0x8001: the lowest
    // blue step, so it no longer equals pure black. Texel 0 gives 0. Under alpha mode 1, white
    // gets alpha 0x7F, and HalfBlend halves the colour channels to 0x7F as well.
    const Case cases[] = {
        {"transparent", tex_convert_plain, 0, 0, true, true, false, &kArgb8888, 0},
        {"plain 0x8000 opaque black", tex_convert_plain, 0x8000, 2, false, true, false, &kArgb1555, 0x8000},
        {"plain 0x8000 black-safe", tex_convert_plain, 0x8000, 0, true, true, false, &kArgb1555, 0x8001},
        {"black-safe without a colour key", tex_convert_plain, 0x8000, 0, true, false, false, &kArgb1555, 0x8000},
        // Keying by the alpha test leaves the colour key on for a format
        // without alpha bits, so black there still needs its substitute.
        {"black-safe, keying by alpha test, no alpha bits", tex_convert_plain, 0x8000, 0, true, false, false, &kRgb565,
         0x0001},
        {"plain white", tex_convert_plain, 0x7FFF, 0, false, false, false, &kArgb8888, 0xFFFFFFFF},
        {"alpha 0x8000 mode 0", tex_convert_alpha, 0x8000, 0, false, false, false, &kArgb8888, 0xFF000000},
        {"alpha mode 1", tex_convert_alpha, 0xFFFF, 1, false, false, false, &kArgb8888, 0x7FFFFFFF},
        {"alpha mode 1 half blend", tex_convert_alpha, 0xFFFF, 1, false, false, true, &kArgb8888, 0x7F7F7F7F},
        {"alpha mode 3 white", tex_convert_alpha, 0xFFFF, 3, false, false, false, &kArgb8888, 0xFF000000},
        {"alpha mode 4 of 0x8000", tex_convert_alpha, 0x8000, 4, false, false, false, &kArgb8888, 0x007F7F7F},
        {"alpha mode 4 half blend", tex_convert_alpha, 0x8000, 4, false, false, true, &kArgb8888, 0},
        {"keyed 0x8000 mode 2", tex_convert_keyed, 0x8000, 2, true, true, false, &kArgb8888, 0xFF7F7F7F},
        {"keyed 0x8000 mode 3", tex_convert_keyed, 0x8000, 3, true, true, false, &kArgb8888, 0xFF000000},
        {"keyed mode 3 bright", tex_convert_keyed, 0xFFFF, 3, true, true, false, &kArgb8888, 0xFF000001},
        {"keyed mode 1", tex_convert_keyed, 0x801F, 1, false, false, false, &kArgb8888, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both features are written for every case, so no case's settings leak into the next.
        gRenderFeatures.ColourKeyUsable = c.key_usable;
        gRenderFeatures.HalfBlend = c.half_blend;
        EXPECT_EQ(one(c.fn, c.texel, c.mode, c.black_safe, *c.f), c.want);
    }
}

// 24 bits is neither 32 nor 16, so every row's page and indexed converter must return false. out
// still holding the sentinel shows that nothing was written before that check.
TEST_F(TexConvertTest, OtherBitCountsFailBeforeWriting)
{
    u8 src[2] = {0xFF, 0x7F};
    u32 out = 0xDEADBEEF;
    PlatPixelFormat rgb24 = format(24, 0xFF0000, 0xFF00, 0xFF, 0);
    for (const TexConverterRow& row : gTexConverters) {
        // Rows without a page converter are skipped, and their indexed converter is not called.
        if (!row.page)
            continue;
        EXPECT_FALSE(row.page(reinterpret_cast<u8*>(&out), 4, src, 1, 0, 0, 1, 1, 0, false, rgb24));
        u8 index = 1;
        EXPECT_FALSE(row.indexed(reinterpret_cast<u8*>(&out), 4, &index, 1, 0, 0, 0, 0, 1, 1, src, 0, false, rgb24));
    }
    EXPECT_EQ(out, 0xDEADBEEFu);
}

TEST_F(TexConvertTest, PalettesAndIndexedPages)
{
    const u8 colours[4] = {0xFF, 0x7F, 0x1F, 0x00};  // white, then red
    const u8 modes[2] = {0, 0};
    const u8 indices[3] = {0, 1, 0};
    u32 out[3] = {1, 1, 1};
    // Three indices into a 3 × 1 row with a pitch of 3 × 4 = 12 bytes; entry 1 becomes opaque red,
    // 0xFFFF0000.
    ASSERT_TRUE(gTexConverters[TEXCONV_PLAIN].indexed(reinterpret_cast<u8*>(out), 12, indices, 3, 0, 0, 0, 0, 3, 1,
                                                      colours, 0, false, kArgb8888));
    EXPECT_EQ(out[0], 0u);  // index 0 is transparent even when colour 0 is white
    EXPECT_EQ(out[1], 0xFFFF0000u);
    EXPECT_EQ(out[2], 0u);

    const u8 black[2] = {0, 0};
    u32 entry = 0;
    // The last argument turns the black substitute on: black becomes 0xFF000001 with it and
    // 0xFF000000 without.
    tex_palette_plain(&entry, black, modes, 1, true);
    EXPECT_EQ(entry, 0xFF000001u);
    tex_palette_plain(&entry, black, modes, 1, false);
    EXPECT_EQ(entry, 0xFF000000u);
}

TEST_F(TexConvertTest, Normaliser)
{
    float r = 0.2f, g = 0.3f, b = 0.4f;
    tex_normalise_colour(&r, &g, &b, 0);
    EXPECT_EQ(r, 0.5f);
    EXPECT_EQ(b, 0.5f);
    // k = 1.5: red passes 1.25, so it is held at 1 and k becomes 1.25.
    r = 1.0f, g = 0.5f, b = 0.0f;
    tex_normalise_colour(&r, &g, &b, 0.5f);
    EXPECT_FLOAT_EQ(r, 1.0f);
    // Green is scaled by the reduced k: 0.5 × 1.25 = 0.625.
    EXPECT_FLOAT_EQ(g, 0.625f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    // Blue passing 1.25 scales the channels before it.
    r = 0.4f, g = 0.0f, b = 1.0f;
    tex_normalise_colour(&r, &g, &b, 0.5f);
    // Red was first scaled to 0.4 × 1.5 = 0.6. Once blue caps k at 1.25, red is rescaled by 1.25 /
    // 1.5, giving 0.5.
    EXPECT_FLOAT_EQ(r, 0.6f * 1.25f / 1.5f);
    EXPECT_FLOAT_EQ(b, 1.0f);
}

// Each adjuster rewrites alpha according to its mode. Opaque mode 3 gives 255, blended mode 1
// gives 128, and unblended gives 0, even for black that mode 2 turns grey.
TEST_F(TexConvertTest, ColourAdjustAndBoost)
{
    u8 c[4] = {255, 255, 255, 9};
    gColourAdjusters[ADJUST_OPAQUE](&c[0], &c[1], &c[2], &c[3], 3);
    EXPECT_EQ(c[3], 255);
    gColourAdjusters[ADJUST_BLENDED](&c[0], &c[1], &c[2], &c[3], 1);
    EXPECT_EQ(c[3], 128);
    u8 d[4] = {0, 0, 0, 7};
    gColourAdjusters[ADJUST_UNBLENDED](&d[0], &d[1], &d[2], &d[3], 3);
    EXPECT_EQ(d[3], 0);
    gColourAdjusters[ADJUST_UNBLENDED](&d[0], &d[1], &d[2], &d[3], 2);  // zero luminance: grey, no alpha
    EXPECT_EQ(d[0], 128);
    EXPECT_EQ(d[3], 0);

    // Without the additive device path, the colour is boosted and false is returned. A hardware
    // device with Additive returns true with the colour unchanged, while a software device with
    // Additive still boosts.
    u8 r = 128, g = 64, b = 0;
    EXPECT_FALSE(tex_boost_colour(&r, &g, &b));
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 128);
    r = 200, g = 100, b = 50;
    gRenderFeatures.Additive = 1;
    gDeviceCaps[CAP_SOFTWARE_DEVICE] = 0;
    EXPECT_TRUE(tex_boost_colour(&r, &g, &b));
    EXPECT_EQ(r, 200);
    gDeviceCaps[CAP_SOFTWARE_DEVICE] = 1;
    EXPECT_FALSE(tex_boost_colour(&r, &g, &b));
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 150);
    EXPECT_EQ(b, 75);
}

TEST_F(TexConvertTest, Filter121)
{
    struct Case {
        u16 field;
        u16 want;
    };
    // Uniform 3 x 3 fields: solid keeps bit 15, see-through loses it, black stays 0.
    for (Case c : {Case{0x801F, 0x801F}, Case{0x001F, 0x001F}, Case{0x0000, 0x0000}, Case{0xFFFF, 0xFFFF}}) {
        std::vector<u16> src(9, c.field);
        u16 out = 0x1234;
        // The source pointer is the centre of a 3 × 3 field with a row pitch of 3, and there is
        // one output texel.
        tex_filter_121(&out, 1, src.data() + 4, 3, 1, 1);
        EXPECT_EQ(out, c.want) << std::hex << c.field;
    }
    // A lone centre texel keeps a quarter of its colour.
    std::vector<u16> src(9, 0);
    src[4] = 0x801F;
    u16 out = 0;
    tex_filter_121(&out, 1, src.data() + 4, 3, 1, 1);
    // Blue 31 × 4 / 16 rounds down to 7, and the top bit of the solid centre is kept.
    EXPECT_EQ(out, 0x8007);
}

}  // namespace
