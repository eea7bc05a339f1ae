#include "core/reg_store.h"
#include "core/render_options.h"
#include "core/settings.h"
#include "display/disp_quality.h"
#include "display/disp_services.h"
#include "game/game_settings.h"
#include "tests/fixtures/registry_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cmath>
#include <string>

namespace {

class Settings : public RegistryTest {
protected:
    const RenderOptions defaults = gRenderOptions;

    void SetUp() override
    {
        RegistryTest::SetUp();
        gRenderOptions = defaults;
        gDeviceCaps[0] = 0;
    }
};

TEST_F(Settings, StoredTextAndWordsLoadByRowKind)
{
    struct Case {
        const char* line;  // the stored value of the hardware rows' names
        i32 quality;       // integer row, from 4
        u8 lighting;       // flag row, from 1
        float gamma;       // float row, from 1.0
    };
    const Case cases[] = {
        {"sz\t3.9", 3, 1, 3.9f},
        {"sz\t-3.9", -3, 1, -3.9f},
        {"sz\t0.0", 0, 0, 0.0f},
        {"sz\t2", 2, 1, 2.0f},
        {"sz\tabc", 0, 0, 0.0f},
        {"sz\tnan", 4, 1, NAN},
        {"sz\t1e20", INT_MAX, 1, 1e20f},
        {"sz\t-1e20", INT_MIN, 1, -1e20f},
        {"dword\t0x00000002", 2, 1, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        write_store(std::string("Quality\t") + c.line + "\nLighting\t" + c.line + "\nGamma\t" + c.line + "\n");
        gRenderOptions = defaults;
        settings_load();
        EXPECT_EQ(static_cast<i32>(gRenderOptions.Quality), c.quality);
        EXPECT_EQ(gRenderOptions.Lighting, c.lighting);
        if (std::isnan(c.gamma))
            EXPECT_TRUE(std::isnan(gRenderOptions.Gamma));
        else
            EXPECT_EQ(gRenderOptions.Gamma, c.gamma);
        EXPECT_EQ(gRenderOptions.Contrast, 1.0f) << "a missing value keeps the variable";
    }
}

TEST_F(Settings, DeviceKindChoosesTheTwin)
{
    write_store(
        "Quality\tdword\t0x00000001\n"
        "SoftwareQuality\tdword\t0x00000002\n"
        "Dither\tdword\t0x00000000\n"
        "Language\tdword\t0x00000003\n");
    settings_load();
    EXPECT_EQ(gRenderOptions.Quality, 1u);
    EXPECT_EQ(gRenderOptions.Dither, 0);
    EXPECT_EQ(gLanguageSetting, 3);

    gRenderOptions = defaults;
    gLanguageSetting = 0;
    gDeviceCaps[0] = 1;
    settings_load();
    EXPECT_EQ(gRenderOptions.Quality, 2u);
    EXPECT_EQ(gRenderOptions.Dither, 1) << "\"Dither\" belongs to the other device kind";
    EXPECT_EQ(gLanguageSetting, 3) << "read whatever the device";
}

TEST_F(Settings, SaveWritesOnlyTheOpenDeviceKindsRows)
{
    write_store("SoftwareQuality\tdword\t0x00000001\n");
    gRenderOptions.Quality = 2;
    gRenderOptions.Brightness = 0.25f;
    gCameraModeSetting = 5;
    settings_save();
    std::string text = store_text();
    EXPECT_NE(text.find("SoftwareQuality\tdword\t0x00000001\n"), std::string::npos) << "the twin is untouched";
    EXPECT_NE(text.find("\nQuality\tdword\t0x00000002\n"), std::string::npos);
    EXPECT_NE(text.find("\nBrightness\tsz\t0.250000\n"), std::string::npos);
    EXPECT_NE(text.find("\nFades\tdword\t0x00000001\n"), std::string::npos);
    EXPECT_NE(text.find("\nCameraMode\tdword\t0x00000005\n"), std::string::npos);
    EXPECT_EQ(text.find("SoftwareBrightness"), std::string::npos);

    // What was saved loads back unchanged.
    RenderOptions saved = gRenderOptions;
    gRenderOptions = defaults;
    settings_load();
    EXPECT_EQ(gRenderOptions.Quality, saved.Quality);
    EXPECT_EQ(gRenderOptions.Brightness, saved.Brightness);
}

TEST_F(Settings, PresetThenSavedValuesAsAtStartUp)
{
    write_store("SoftwareGamma\tsz\t0.800000\nSoftwareQuality\tdword\t0x00000001\n");
    gDeviceCaps[0] = 1;
    settings_load();
    disp_apply_quality_preset();
    settings_load();
    EXPECT_EQ(gRenderOptions.Quality, 1u) << "saved values win over the preset";
    EXPECT_EQ(gRenderOptions.Gamma, 0.8f);
    EXPECT_EQ(gRenderOptions.AlphaDepthCue, 1) << "from the preset's level 2";
    EXPECT_EQ(gRenderOptions.Perspective, 0);
}

TEST(QualityPresetTable, RowsAndLevels)
{
    struct Case {
        u8 software;
        u32 level;
        RenderOptions expect;
        u32 mode;
        float scale;
    };
    const Case cases[] = {
        {0, 3, {3, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 0.0f, 1.0f, 1.0f}, 0, 1.0f},
        {0, 0, {0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.0f, 1.0f, 1.0f}, 0, 1.0f},
        {1, 2, {2, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 1, 0.0f, 1.0f, 1.0f}, 0, 0.0f},
        {1, 1, {1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0.0f, 1.0f, 1.0f}, 0, 0.0f},
    };
    EXPECT_EQ(gQualityPresets[kQualityPresetHardware].current, 3u);
    EXPECT_EQ(gQualityPresets[kQualityPresetHardware].highest, 3u);
    EXPECT_EQ(gQualityPresets[kQualityPresetSoftware].current, 2u);
    EXPECT_EQ(gQualityPresets[kQualityPresetSoftware].highest, 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "software " << int(c.software) << " level " << c.level);
        gDeviceCaps[0] = c.software;
        gQualityPresets[c.software].current = c.level;
        DrawDistanceMode = 7;
        DrawDistanceScale = 7.0f;
        disp_apply_quality_preset();
        EXPECT_EQ(std::memcmp(&gRenderOptions, &c.expect, sizeof c.expect), 0);
        EXPECT_EQ(DrawDistanceMode, c.mode);
        EXPECT_EQ(DrawDistanceScale, c.scale);
    }
}

TEST(GammaRamp, Entries)
{
    u16 ramp[kGammaRampSize];
    disp_gamma_ramp(0.0f, 1.0f, 1.0f, ramp);
    for (u32 i = 0; i < kGammaRampSize; i++)
        ASSERT_EQ(ramp[i], i * 65535 / 255) << i;
    EXPECT_EQ(ramp[255], 0xFFFF);

    disp_gamma_ramp(0.5f, 1.0f, 1.0f, ramp);
    EXPECT_EQ(ramp[127], 65406) << "(127 / 255 + 0.5) x 65535";
    for (u32 i = 128; i < kGammaRampSize; i++)
        ASSERT_EQ(ramp[i], 0xFFFF) << i;

    struct Case {
        const char* what;
        float b, c, g;
        u32 i;
        u16 entry;
    };
    const Case cases[] = {
        {"gamma 2 at the middle", 0.0f, 1.0f, 2.0f, 128, 16512},
        {"negative brightness", -0.5f, 1.0f, 1.0f, 100, 0},
        {"contrast 0", 0.0f, 0.0f, 1.0f, 200, 0},
        {"NaN brightness", NAN, 1.0f, 1.0f, 50, 0},
        {"NaN gamma", 0.0f, 1.0f, NAN, 50, 0},
        {"infinite contrast", 0.0f, INFINITY, 1.0f, 1, 0xFFFF},
        {"infinite contrast at 0", 0.0f, INFINITY, 1.0f, 0, 0},  // 0 x inf is NaN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        disp_gamma_ramp(c.b, c.c, c.g, ramp);
        EXPECT_EQ(ramp[c.i], c.entry);
    }
}

}  // namespace
