/*
 * Checks how render_configure turns the device capability bytes in gDeviceCaps and the options in
 * gRenderOptions into gRenderFeatures, blend rows, material rows, texture classes and light
 * colours, along with render_probe_support and render_combine_options. Each case sets the
 * capabilities first, then the options, then calls render_configure, which reads both at call
 * time. Its return value says whether textures must be rebuilt. The fixture snapshots the options,
 * features and capability bytes and restores them afterwards, so one test's settings never reach
 * another.
 */
#include "render/render_config.h"

#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "render/light.h"

#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "world/world_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace {

// Positional, so it follows RenderOptions' field order: the "indexed asked for" case differs from
// it only in the seventh field, and the alpha-off cases in the eighth.
const RenderOptions kDefaults = {4, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 0.0f, 1.0f, 1.0f};

// Every capability except the two software flags.
void all_caps()
{
    // memset writes the byte 1 into each entry, which works because the capabilities are single
    // bytes, as the u8 snapshot in the fixture also assumes.
    std::memset(gDeviceCaps, 1, kDeviceCapCount);
    gDeviceCaps[CAP_SOFTWARE_DEVICE] = 0;
    gDeviceCaps[CAP_SOFTWARE_RASTERIZER] = 0;
}

void caps_without(std::initializer_list<DeviceCap> off)
{
    // Starting from all_caps makes each call independent of whatever an earlier case switched off.
    all_caps();
    for (DeviceCap c : off)
        gDeviceCaps[c] = 0;
}

// The software device as the display layer opens it: plain and alpha
// formats only, colour keying, no alpha test, indexed textures or key alpha.
void software_caps()
{
    caps_without({CAP_INDEXED_TEXTURES, CAP_ALPHA_TEST, CAP_KEY_ALPHA, CAP_ALPHA_PALETTE, CAP_ZBIAS, CAP_SOURCE_ONE,
                  CAP_STIPPLE_ONLY, CAP_MODULATE_ALPHA});
    // Set after caps_without, because all_caps inside it clears these two flags again.
    gDeviceCaps[CAP_SOFTWARE_DEVICE] = 1;
    gDeviceCaps[CAP_SOFTWARE_RASTERIZER] = 1;
}

struct RenderConfigTest : ::testing::Test {
    void SetUp() override
    {
        saved_options = gRenderOptions;
        saved_features = gRenderFeatures;
        std::memcpy(saved_caps, gDeviceCaps, sizeof saved_caps);
        // Each test starts from the defaults, with no start region (so the light-mode depth cue is
        // not taken from a map) and empty texture formats.
        gRenderOptions = kDefaults;
        gStartRegion = nullptr;
        gTextureFormats = TextureFormats{};
    }
    void TearDown() override
    {
        gRenderOptions = saved_options;
        gRenderFeatures = saved_features;
        std::memcpy(gDeviceCaps, saved_caps, sizeof saved_caps);
        // Cleared again because a test may point it at a static region.
        gStartRegion = nullptr;
    }
    RenderOptions saved_options;
    RenderFeatures saved_features;
    u8 saved_caps[kDeviceCapCount];
};

// Compares the four fields, so rows can be checked with EXPECT_TRUE.
bool operator==(const BlendRow& a, const BlendRow& b)
{
    return a.blend == b.blend && a.alpha_source == b.alpha_source && a.translucent == b.translucent &&
           a.keyed == b.keyed;
}

// The want columns show a trade-off. With every capability, ColourKeyUsable is 0 while
// AlphaTestUsable is 1. Once alpha test is removed the two swap, and removing the colour key alone
// changes nothing. Without a plain format, Indexed comes on and both texture-alpha features go
// off.
TEST_F(RenderConfigTest, FeaturesOverCapabilitySets)
{
    struct Case {
        const char* name;
        // The case lambdas capture nothing, so they convert to this plain function pointer.
        void (*caps)();
        RenderOptions options;
        // Indexed, Alpha, Additive, TextureAlpha, AlphaColourKey, ColourKeyUsable, AlphaTestUsable, HalfBlend,
        // ColouredLighting, DepthCueAlpha
        u8 want[10];
    } cases[] = {
        {"every capability", all_caps, kDefaults, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1}},
        {"no plain format", [] { caps_without({CAP_PLAIN_TEXTURES}); }, kDefaults, {1, 1, 1, 0, 0, 1, 0, 1, 1, 1}},
        {"no colour key", [] { caps_without({CAP_COLOUR_KEY}); }, kDefaults, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1}},
        {"no alpha test", [] { caps_without({CAP_ALPHA_TEST}); }, kDefaults, {0, 1, 1, 1, 1, 1, 0, 1, 1, 1}},
        {"no blending at all", [] { caps_without({CAP_ALPHA_SHADE, CAP_GOURAUD_ALPHA, CAP_ADDITIVE}); }, kDefaults,
         {0, 0, 0, 1, 1, 0, 1, 1, 1, 0}},
        {"software device", software_caps, kDefaults, {0, 1, 1, 1, 0, 1, 0, 0, 0, 1}},
        {"alpha off, depth cue by alpha on", all_caps,
         RenderOptions{4, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0.0f, 1.0f, 1.0f}, {0, 1, 1, 1, 1, 0, 1, 1, 1, 1}},
        {"alpha and its depth cue off", all_caps,
         RenderOptions{4, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0.0f, 1.0f, 1.0f}, {0, 0, 0, 1, 1, 0, 1, 1, 1, 0}},
        {"indexed asked for", all_caps, RenderOptions{4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0.0f, 1.0f, 1.0f},
         {1, 1, 1, 0, 0, 1, 0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // The capabilities go in before the options, so that render_configure sees the pair that
        // belongs to this case.
        c.caps();
        gRenderOptions = c.options;
        render_configure();
        const RenderFeatures& f = gRenderFeatures;
        u8 got[10] = {f.Indexed,         f.Alpha,           f.Additive,  f.TextureAlpha,     f.AlphaColourKey,
                      f.ColourKeyUsable, f.AlphaTestUsable, f.HalfBlend, f.ColouredLighting, f.DepthCueAlpha};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(got[i], c.want[i]) << c.name << ", feature " << i;
    }
}

TEST_F(RenderConfigTest, QualityOutsideTheRangeBecomesFour)
{
    all_caps();
    // Any value outside the accepted range is replaced, so 7 comes back as 4.
    gRenderOptions.Quality = 7;
    render_configure();
    EXPECT_EQ(gRenderOptions.Quality, 4u);
}

TEST_F(RenderConfigTest, LightModeOfTheStartRegionPicksTheDepthCue)
{
    all_caps();
    // Static: the renderer keeps the pointer past this test's frame.
    static MapRegion region;
    region = {};
    gStartRegion = &region;
    // Mode 2 gives a lit depth cue only while lighting is on, mode 3 gives a depth cue by alpha,
    // and modes 0 and 1 give none.
    struct Case {
        u32 mode;
        u8 lighting;
        u8 cue, lit, alpha;
    } cases[] = {{2, 1, 1, 1, 0}, {2, 0, 0, 0, 0}, {3, 1, 1, 0, 1}, {1, 1, 0, 0, 0}, {0, 1, 0, 0, 0}};
    for (const Case& c : cases) {
        region.light_mode = c.mode;
        gRenderOptions.Lighting = c.lighting;
        render_configure();
        EXPECT_EQ(gRenderFeatures.DepthCue, c.cue) << c.mode;
        EXPECT_EQ(gRenderFeatures.DepthCueLit, c.lit) << c.mode;
        EXPECT_EQ(gRenderFeatures.DepthCueAlpha, c.alpha) << c.mode;
    }
}

TEST_F(RenderConfigTest, OnlyTextureAffectingChangesAskForARebuild)
{
    all_caps();
    render_configure();
    // A second call with identical inputs must report no rebuild.
    EXPECT_EQ(render_configure(), 0u) << "nothing changed";
    struct Case {
        const char* name;
        void (*change)(RenderOptions&);
        u32 rebuild;
    } cases[] = {
        {"brightness", [](RenderOptions& o) { o.Brightness = 0.5f; }, 0},
        {"contrast", [](RenderOptions& o) { o.Contrast = 2.0f; }, 0},
        {"gamma", [](RenderOptions& o) { o.Gamma = 1.5f; }, 0},
        {"perspective", [](RenderOptions& o) { o.Perspective = 0; }, 0},
        {"dither", [](RenderOptions& o) { o.Dither = 0; }, 0},
        {"indexed", [](RenderOptions& o) { o.Indexed = 1; }, 1},
        {"texture alpha", [](RenderOptions& o) { o.TextureAlpha = 0; o.AlphaColourKey = 0; }, 1},
        {"lighting (half blend)", [](RenderOptions& o) { o.Lighting = 0; }, 1},
    };
    for (const Case& c : cases) {
        // Resetting and configuring before each change means the checked return value reflects
        // only that single change.
        gRenderOptions = kDefaults;
        render_configure();
        c.change(gRenderOptions);
        EXPECT_EQ(render_configure(), c.rebuild) << c.name;
    }
}

TEST_F(RenderConfigTest, CombineLimitsToSupportAndMakesTheOptionsConsistent)
{
    // Without bilinear filtering the probe also withdraws alpha colour keys, as the next checks
    // show.
    caps_without({CAP_BILINEAR, CAP_DITHER});
    render_probe_support();
    EXPECT_EQ(gRenderSupport.Bilinear, 0);
    EXPECT_EQ(gRenderSupport.AlphaColourKey, 0) << "key alpha needs bilinear filtering";
    RenderOptions o = kDefaults;
    o.Quality = 2;
    o.Gamma = 1.25f;
    // The same struct serves as input and output, so the combiner must handle the two arguments
    // aliasing.
    render_combine_options(&o, &o);
    EXPECT_EQ(o.Quality, 2u);
    EXPECT_EQ(o.Gamma, 1.25f);
    EXPECT_EQ(o.Dither, 0);
    EXPECT_EQ(o.AlphaColourKey, 0);
    EXPECT_EQ(o.Bilinear, 0);

    all_caps();
    render_probe_support();
    RenderOptions in = kDefaults;
    in.Bilinear = 0;
    in.TextureAlpha = 0;
    RenderOptions out{};
    // Separate input and output confirm that the combiner writes only the output.
    render_combine_options(&in, &out);
    EXPECT_EQ(out.Bilinear, 1) << "alpha colour keys bring bilinear filtering";
    EXPECT_EQ(out.TextureAlpha, 1) << "and texture alpha";
    EXPECT_EQ(in.Bilinear, 0) << "the input stays as it was";
}

TEST_F(RenderConfigTest, BlendAndMaterialRowsOfAFullDevice)
{
    all_caps();
    render_configure();
    const BlendRow rows[kBlendModes] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 0, 0, 1}, {1, 1, 1, 1}, {3, 1, 1, 1}};
    const ColourAdjust adjust[kBlendModes] = {ADJUST_OPAQUE, ADJUST_BLENDED, ADJUST_OPAQUE, ADJUST_BLENDED,
                                              ADJUST_BLENDED};
    for (u32 i = 0; i < kBlendModes; ++i) {
        EXPECT_TRUE(gBlendRows[i] == rows[i]) << i;
        EXPECT_EQ(gColourAdjustSlots[i], adjust[i]) << i;
        // The vertex-alpha row is the plain row with bit 0 set in both blend and alpha_source; for
        // example row 2, {2, 0, 0, 1}, becomes {3, 1, 0, 1}.
        BlendRow va = rows[i];
        va.blend |= 1;
        va.alpha_source |= 1;
        EXPECT_TRUE(gBlendRowsVertexAlpha[i] == va) << i;
    }
    const TextureClass& c5 = gTextureClasses[5];
    EXPECT_EQ(c5.format, &gTextureFormats.colour_key);
    EXPECT_EQ(c5.blend, 3u) << "additive with alpha colour keys";
    EXPECT_EQ(gTextureClasses[2].converter, TEXCONV_ALPHA);

    // Material rows are indexed by class and kind together. The entries below show that the
    // vertex-alpha variant does not always follow the bit-0 rule: index 1 is unchanged, and index
    // 2 also drops the keyed flag.
    struct Case {
        u32 index;
        BlendRow row, vertex_alpha;
    } cases[] = {
        {1, {1, 1, 1, 1}, {1, 1, 1, 1}},  // kind 0, blended: made translucent
        {2, {0, 0, 0, 0}, {1, 1, 0, 0}},  // kind 0, additive on a plain class
        {7, {2, 0, 0, 1}, {3, 1, 0, 1}},  // kind 1, additive class
        {15, {1, 2, 0, 0}, {1, 3, 0, 0}}, // kind 3, one-bit alpha class
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(gMaterialBlendRows[c.index] == c.row) << c.index;
        EXPECT_TRUE(gMaterialBlendRowsVertexAlpha[c.index] == c.vertex_alpha) << c.index;
    }

    // Turning modulated alpha off leaves the additive material row without its vertex-alpha
    // variant.
    gDeviceCaps[CAP_MODULATE_ALPHA] = 0;
    render_configure();
    EXPECT_TRUE(gMaterialBlendRowsVertexAlpha[7] == (BlendRow{2, 0, 0, 1}))
        << "no vertex alpha on an additive row without modulated alpha";
}

TEST_F(RenderConfigTest, TheSoftwareDeviceOnlyGetsPlainAndAlphaClasses)
{
    software_caps();
    for (u8 alpha : {0, 1}) {
        gRenderOptions.Alpha = alpha;
        gRenderOptions.AlphaDepthCue = alpha;
        render_configure();
        // Class 0 is skipped; only classes 1 and up are held to the two software formats.
        for (u32 i = 1; i < kTextureClasses; ++i)
            EXPECT_TRUE(gTextureClasses[i].format == &gTextureFormats.plain ||
                        gTextureClasses[i].format == &gTextureFormats.alpha)
                << "class " << i << " alpha " << int(alpha);
    }
}

} // namespace// A change of the coloured-lighting option recolours the lights already
// made: a red map light is grey while the option is off and red again once
// it is back on, and so is the region's ambient colour.
TEST_F(RenderConfigTest, ColouredLightingChangesRecolourTheMapsLights)
{
    // The address space and level memory are set up before the light lists, and the level is
    // destroyed only at the end, after the lights are removed.
    ASSERT_TRUE(addr_space_init());
    ASSERT_NE(mem_level_create(), nullptr);
    light_lists_create();
    all_caps();
    render_configure();
    Light* red = light_create(LIGHT_POINT, 1, 0, 0, 0, 0, 0, 1, 2, 0);
    ASSERT_NE(red, nullptr);
    light_list_add(gMapLightList, red);
    // The four arguments after the list leave the ambient pure green, as the expected {0, 1, 0}
    // with the option on shows.
    light_list_set_ambient(gMapLightList, 0, 255, 0, 255);
    Light* player = light_create(LIGHT_POINT, 0, 0, 1, 0, 0, 0, 1, 2, 0);
    light_list_add(gPlayerLightList, player);
    // With the option off, each pure primary turns into a grey whose level is that primary's
    // weight: red 0.2125, green 0.7154, blue 0.0721. Switching the option back on restores the
    // colour, and the player's light is recoloured the same way.
    struct Step {
        u8 option;
        float light[3], ambient[3], player[3];
    } steps[] = {
        {0, {0.2125f, 0.2125f, 0.2125f}, {0.7154f, 0.7154f, 0.7154f}, {0.0721f, 0.0721f, 0.0721f}},
        {1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {0, {0.2125f, 0.2125f, 0.2125f}, {0.7154f, 0.7154f, 0.7154f}, {0.0721f, 0.0721f, 0.0721f}},
        {1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.option));
        gRenderOptions.ColouredLighting = s.option;
        render_configure();
        ASSERT_EQ(gRenderFeatures.ColouredLighting, s.option);
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(red->colour.effective[c], s.light[c]);
            EXPECT_FLOAT_EQ(gMapLightList->ambient.effective[c], s.ambient[c]);
            EXPECT_FLOAT_EQ(player->colour.effective[c], s.player[c]);
        }
    }
    // The lights are removed and the ambient reset to black so that the shared lists are left
    // empty for later tests.
    light_list_remove(gMapLightList, red);
    light_list_remove(gPlayerLightList, player);
    light_list_set_ambient(gMapLightList, 0, 0, 0, 255);
    mem_level_destroy();
}


