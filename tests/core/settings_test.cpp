#include "core/reg_store.h"
#include "core/render_options.h"
#include "core/settings.h"
#include "core/settings_range.h"
#include "core/work_pool.h"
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

const SettingsRow* row_named(const char* name)
{
    for (const SettingsRow& row : gSettingsRows)
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

float variable_of(const SettingsRow& row)
{
    if (row.kind == SETTING_FLOAT)
        return *static_cast<const float*>(row.variable);
    if (row.kind == SETTING_INT)
        return static_cast<float>(*static_cast<const i32*>(row.variable));
    return *static_cast<const u8*>(row.variable);
}

void set_variable(const SettingsRow& row, float v)
{
    if (row.kind == SETTING_FLOAT)
        *static_cast<float*>(row.variable) = v;
    else if (row.kind == SETTING_INT)
        *static_cast<i32*>(row.variable) = static_cast<i32>(v);
    else
        *static_cast<u8*>(row.variable) = static_cast<u8>(v);
}

// Each stored value through the store and the table's read into its
// variable, which holds `before` until then: amounts clamp to their range,
// selectors out of range keep the variable, NaN always keeps it, a flag is
// on for anything but 0, and text that is no number reads as 0.
TEST_F(Settings, StoredNumbersLoadWithinTheirRanges)
{
    struct Case {
        const char* name;
        const char* line;  // type and data of the stored value
        float before;
        float after;
    };
    const Case cases[] = {
        {"Quality", "sz\t3.9", 2, 3},
        {"Quality", "sz\t-3.9", 2, 0},
        {"Quality", "sz\t1e9", 2, 4},
        {"Quality", "sz\tinf", 2, 4},
        {"Quality", "sz\t-inf", 2, 0},
        {"Quality", "sz\tnan", 2, 2},
        {"Quality", "sz\tabc", 2, 0},
        {"Quality", "dword\t0xFFFFFFFF", 2, 4},
        {"Lighting", "sz\t0.0", 1, 0},
        {"Lighting", "sz\tabc", 1, 0},
        {"Lighting", "sz\t-1", 0, 1},
        {"Lighting", "sz\t1e9", 0, 1},
        {"Lighting", "sz\tinf", 0, 1},
        {"Lighting", "sz\tnan", 0, 0},
        {"Gamma", "sz\t0.500000", 1, 0.5f},
        {"Gamma", "sz\t1.800000", 1, 1.8f},
        {"Gamma", "sz\t3.9", 1, 1.8f},
        {"Gamma", "sz\t1e9", 1, 1.8f},
        {"Gamma", "sz\t-inf", 1, 0.2f},
        {"Gamma", "sz\tabc", 1, 0.2f},
        {"Gamma", "sz\tnan", 1, 1},
        {"Brightness", "sz\tinf", 0, 0.9f},
        {"Brightness", "sz\t-0.5", 0.5f, 0},
        {"Contrast", "sz\t0", 1, 0.1f},
        {"Contrast", "dword\t0x00000002", 0.5f, 1},
        {"DrawDistanceScale", "sz\t0.500000", 0, 0.5f},
        {"DrawDistanceScale", "sz\t1e9", 0, 1},
        {"DrawDistanceScale", "sz\t-2", 1, 0},
        {"DrawDistanceMode", "dword\t0x00000000", 1, 0},
        {"DrawDistanceMode", "sz\t1e9", 1, 1},
        {"Language", "dword\t0x00000003", 2, 3},
        {"Language", "sz\t255", 2, 255},
        {"Language", "sz\t1e9", 2, 2},
        {"Language", "sz\t-1", 2, 2},
        {"Language", "dword\t0xFFFFFFFF", 2, 2},
        {"Language", "sz\tinf", 2, 2},
        {"CameraMode", "sz\t-inf", 5, 5},
        {"ControlType", "sz\t7", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.line);
        const SettingsRow* row = row_named(c.name);
        ASSERT_NE(row, nullptr);
        write_store(std::string(c.name) + "\t" + c.line + "\n");
        set_variable(*row, c.before);
        settings_load();
        EXPECT_EQ(variable_of(*row), c.after);
    }
    gLanguageSetting = gControlTypeSetting = gCameraModeSetting = 0;
    DrawDistanceMode = 1;
    DrawDistanceScale = 0.0f;
}

TEST_F(Settings, SoftwareTwinsShareTheirRange)
{
    write_store("SoftwareGamma\tsz\t1e9\nSoftwareQuality\tsz\t-7\nSoftwareDither\tsz\t9\n");
    gDeviceCaps[0] = 1;
    gRenderOptions.Dither = 0;
    settings_load();
    EXPECT_EQ(gRenderOptions.Gamma, 1.8f);
    EXPECT_EQ(gRenderOptions.Quality, 0u);
    EXPECT_EQ(gRenderOptions.Dither, 1);
}

// A row of the table with no range would read as its default whatever was
// stored.
TEST(SettingRanges, EverySettingsRowHasOne)
{
    for (const SettingsRow& row : gSettingsRows) {
        SCOPED_TRACE(row.name);
        const SettingRange* range = settings_range_find(row.name);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->outside == RANGE_FLAG, row.kind == SETTING_FLAG);
    }
}

// The numbers read outside the table, through the same read, with the
// default each reader passes.
TEST_F(Settings, OtherStoredNumbersReadWithinTheirRanges)
{
    struct Case {
        const char* name;
        const char* line;
        float def;
        float read;
    };
    const Case cases[] = {
        {"FrameAdvanceDelay", "sz\t2.5", 1, 2.5f},
        {"FrameAdvanceDelay", "sz\t1e9", 1, 60},
        {"FrameAdvanceDelay", "sz\tinf", 1, 60},
        {"FrameAdvanceDelay", "sz\t-5", 1, 0},
        {"FrameAdvanceDelay", "sz\tnan", 1, 1},
        {"FrameAdvanceDelay", "sz\tabc", 1, 0},
        {"SoundVolume", "sz\t1e9", 127, 128},
        {"SoundVolume", "sz\t-1", 127, 0},
        {"SoundVolume", "sz\tnan", 128, 128},
        {"MusicVolume", "dword\t0xFFFFFFFF", 96, 128},
        {"SpeakerMode", "sz\t3", 4, 3},
        {"SpeakerMode", "sz\t7", 4, 4},
        {"SpeakerMode", "sz\t0", 4, 4},
        {"SoundDevice", "sz\t-1", 0, 0},
        {"SoundDevice", "sz\t2", 0, 2},
        {"ScreenW", "dword\t0xFFFFFFFF", 640, 16384},
        {"ScreenH", "sz\t0", 480, 1},
        {"ScreenBPP", "sz\t-inf", 32, 8},
        {"SoftwareScreenBPP", "sz\t64", 32, 32},
        {"SoftwareScreenW", "sz\t1e9", 320, 16384},
        {"SoftwareThreads", "sz\t1e12", 0, static_cast<float>(kWorkPoolMaxThreads)},
        {"SoftwareThreads", "sz\t-4", 0, 0},
        {"NoSuchSetting", "sz\t5", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.line);
        write_store(std::string(c.name) + "\t" + c.line + "\n");
        EXPECT_EQ(settings_range_read(c.name, c.def), c.read);
    }
    write_store("");
    EXPECT_EQ(settings_range_read("SpeakerMode", 9), 9) << "absent: the default as given";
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
