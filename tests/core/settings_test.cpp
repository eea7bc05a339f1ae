#include "core/gamma_ramp.h"
#include "core/reg_store.h"
#include "core/render_options.h"
#include "core/settings.h"
#include "core/settings_range.h"
#include "core/work_pool.h"
#include "display/disp_quality.h"
#include "display/disp_services.h"
#include "game/game_settings.h"
#include "platform/headless/plat_display_headless.h"
#include "platform/plat_display.h"
#include "render/render_config.h"
#include "tests/fixtures/kept_globals.h"
#include "tests/fixtures/registry_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// The render options as the program starts: they are constant-initialised,
// so this copy is made before any test can change them.
const RenderOptions kStartUpOptions = gRenderOptions;

// Every variable the settings table, the quality preset and the device kind
// write, put back when the test ends.
struct KeptSettings : KeptGlobals {
    KeptSettings()
        : KeptGlobals(gRenderOptions, DrawDistanceMode, DrawDistanceScale, gLanguageSetting, gControlTypeSetting,
                      gCameraModeSetting, gDeviceCaps, gQualityPresets)
    {
    }
};

class Settings : public RegistryTest {
protected:
    KeptSettings kept;
    const RenderOptions defaults = kStartUpOptions;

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

// Each stored value through the store, the table's load into its variable
// (which holds `before` until then), the renderer's configuration as a mode's
// start runs it, and the table's save. A value is kept as stored, an integer
// truncated toward zero and saturated, a flag on for anything but 0 (NaN
// too), text that is no number 0; a value that would be a fault where it is
// used is held: the variable keeps its value, and the save writes that.
TEST_F(Settings, StoredValuesLoadAndSaveAsStoredUnlessTheyWouldBeAFault)
{
    struct Case {
        const char* name;
        const char* line;  // type and data of the stored value
        float before;
        float after;
        const char* saved;
    };
    const Case cases[] = {
        // Kept, and saved as they were stored.
        {"DrawDistanceScale", "sz\t2.5", 0, 2.5f, "sz\t2.500000"},
        {"DrawDistanceScale", "sz\t-1", 1, -1, "sz\t-1.000000"},
        {"DrawDistanceScale", "dword\t0x00000002", 1, 2, "sz\t2.000000"},
        {"ControlType", "sz\t300", 0, 300, "dword\t0x0000012C"},
        {"Language", "dword\t0x0000012C", 2, 300, "dword\t0x0000012C"},
        {"CameraMode", "sz\t-1", 5, -1, "dword\t0xFFFFFFFF"},
        {"DrawDistanceMode", "sz\t1e9", 1, 1e9f, "dword\t0x3B9ACA00"},
        {"Quality", "sz\t3.9", 2, 3, "dword\t0x00000003"},
        {"Language", "sz\t-3.9", 2, -3, "dword\t0xFFFFFFFD"},
        {"Language", "sz\t1e12", 2, static_cast<float>(INT_MAX), "dword\t0x7FFFFFFF"},
        // The renderer makes a Quality outside 0..4 its highest level.
        {"Quality", "sz\t-1", 2, 4, "dword\t0x00000004"},
        {"Quality", "sz\t7", 2, 4, "dword\t0x00000004"},
        {"Quality", "dword\t0xFFFFFFFF", 2, 4, "dword\t0x00000004"},
        {"Lighting", "sz\tnan", 0, 1, "dword\t0x00000001"},
        {"Lighting", "sz\t-1", 0, 1, "dword\t0x00000001"},
        {"Lighting", "sz\tinf", 0, 1, "dword\t0x00000001"},
        {"Lighting", "sz\t0.0", 1, 0, "dword\t0x00000000"},
        {"Lighting", "sz\tabc", 1, 0, "dword\t0x00000000"},
        // Held: NaN, and an infinity no integer holds.
        {"DrawDistanceScale", "sz\tnan", 0.5f, 0.5f, "sz\t0.500000"},
        {"Quality", "sz\tnan", 2, 2, "dword\t0x00000002"},
        {"Quality", "sz\tinf", 2, 2, "dword\t0x00000002"},
        {"Quality", "sz\t-inf", 2, 2, "dword\t0x00000002"},
        {"Language", "sz\tinf", 2, 2, "dword\t0x00000002"},
        {"ControlType", "sz\tnan", 7, 7, "dword\t0x00000007"},
    };
    // Each save writes the whole store; a round takes as many cases as
    // have names of their own.
    std::vector<const Case*> left;
    for (const Case& c : cases)
        left.push_back(&c);
    while (!left.empty()) {
        std::vector<const Case*> round, later;
        std::string lines;
        for (const Case* c : left) {
            bool taken = std::any_of(round.begin(), round.end(),
                                     [&](const Case* r) { return std::strcmp(r->name, c->name) == 0; });
            (taken ? later : round).push_back(c);
            if (taken)
                continue;
            const SettingsRow* row = row_named(c->name);
            ASSERT_NE(row, nullptr) << c->name;
            set_variable(*row, c->before);
            lines += std::string(c->name) + "\t" + c->line + "\n";
        }
        write_store(lines);
        settings_load();
        render_configure();
        settings_save();
        const std::string text = store_text();
        for (const Case* c : round) {
            SCOPED_TRACE(testing::Message() << c->name << " " << c->line);
            EXPECT_EQ(variable_of(*row_named(c->name)), c->after);
            std::string line = "\n";
            line += c->name;
            line += '\t';
            line += c->saved;
            line += '\n';
            EXPECT_NE(text.find(line), std::string::npos) << text;
        }
        left = later;
    }
}

// A display in `mode` and a frame that holds every level of every channel,
// one grey a pixel: how many colours present shows of it through a
// triple's gamma ramp.
struct PresentedGreys {
    PlatDriver* driver = nullptr;
    PlatSurface* primary = nullptr;
    PlatSurface* frame = nullptr;

    explicit PresentedGreys(const PlatSurfaceDesc& mode)
    {
        headless_display_reset();
        HeadlessDriver tree = headless_software_driver(640, 480);
        tree.modes = {mode};
        headless_display_set_drivers({tree});
        EXPECT_TRUE(plat_display_start());
        EXPECT_EQ(plat_driver_create(nullptr, &driver), PLAT_OK);
        EXPECT_EQ(plat_set_display_mode(driver, mode.width, mode.height, mode.format.bit_count, 60), PLAT_OK);
        PlatSurfaceDesc desc{};
        desc.flags = SD_CAPS;
        desc.caps = SC_PRIMARY;
        EXPECT_EQ(plat_surface_create(driver, desc, &primary), PLAT_OK);
        desc.flags = SD_WIDTH | SD_HEIGHT | SD_CAPS;
        desc.width = 256;
        desc.height = 1;
        desc.caps = SC_OFFSCREEN | SC_SYSTEMMEMORY;
        EXPECT_EQ(plat_surface_create(driver, desc, &frame), PLAT_OK);
        PlatLock lock{};
        EXPECT_EQ(plat_surface_lock(frame, true, &lock), PLAT_OK);
        const u32 bytes = mode.format.bit_count / 8;
        for (u32 x = 0; x < 256; x++) {
            u32 grey = plat_pack_rgb(x, x, x, mode.format);
            std::memcpy(lock.bits + x * bytes, &grey, bytes);
        }
        plat_surface_unlock(frame);
    }
    ~PresentedGreys()
    {
        plat_surface_release(frame);
        plat_surface_release(primary);
        plat_driver_release(driver);
        plat_display_stop();
    }

    u32 colours(const float triple[3])
    {
        PlatGammaRamp ramp;
        gamma_ramp(triple[0], triple[1], triple[2], ramp.red);
        std::memcpy(ramp.green, ramp.red, sizeof ramp.red);
        std::memcpy(ramp.blue, ramp.red, sizeof ramp.red);
        EXPECT_EQ(plat_gamma_set(primary, ramp, 0), PLAT_OK);
        EXPECT_EQ(plat_flip(primary, frame, true), PLAT_OK);
        std::set<u32> shown;
        u32 pixel = 0;
        for (u32 x = 0; x < 256; x++)
            if (plat_presented_pixel(driver, x, 0, &pixel))
                shown.insert(pixel);
        return static_cast<u32>(shown.size());
    }
};

// The three picture values make one gamma ramp. They load as stored, each
// held on its own only when NaN or infinite; a triple whose ramp would show
// a single level on screen is held as a whole: the three keep their values
// from before the read, and the save writes those. No load leaves a screen
// of one colour, in any mode the ramp goes through: the ramp's entries are
// 16-bit, but present keeps only their top bits, 5 in the narrowest channel.
TEST_F(Settings, StoredPictureValuesAreHeldTogetherWhenTheirRampWouldBeOneLevel)
{
    struct Case {
        const char* stored[3];  // Brightness, Contrast, Gamma; null: absent
        bool software;          // stored as the "Software" twins
        float after[3];
    };
    const float b = 0.1f, c = 0.9f, g = 1.2f;  // before the read
    const Case cases[] = {
        // Kept, a ramp run backwards and one lit only at the top too.
        {{"-0.5", "1.2", "2.0"}, false, {-0.5f, 1.2f, 2.0f}},
        {{"-0.5", "1.2", "2.0"}, true, {-0.5f, 1.2f, 2.0f}},
        {{"-1", "3", "1"}, false, {-1, 3, 1}},
        {{"1", "-1", "1"}, false, {1, -1, 1}},
        {{"0", "1", "1e9"}, false, {0, 1, 1e9f}},
        {{"0", "0.5", "-1"}, false, {0, 0.5f, -1}},
        {{nullptr, "1.2", nullptr}, false, {b, 1.2f, g}},
        // Two levels in 5 bits, at the dark end and at the light.
        {{"-0.968", "1", "1"}, false, {-0.968f, 1, 1}},
        {{"0.968", "1", "1"}, false, {0.968f, 1, 1}},
        {{"0", "0.032", "1"}, false, {0, 0.032f, 1}},
        // The menu's narrowest ramps: least contrast, least and most brightness.
        {{"0", "0.1", "1.8"}, false, {0, 0.1f, 1.8f}},
        {{"0.9", "0.1", "0.2"}, false, {0.9f, 0.1f, 0.2f}},
        // One level: all black, all white, all one grey.
        {{"-1", "1", "1"}, false, {b, c, g}},
        {{"-1", "1", "1"}, true, {b, c, g}},
        {{"0", "1e-30", "1"}, false, {b, c, g}},
        {{"1", "1", "1"}, false, {b, c, g}},
        {{"0.5", "0", "1"}, false, {b, c, g}},
        {{"0", "-1", "1"}, false, {b, c, g}},
        {{"0", "1", "0"}, false, {b, c, g}},
        {{"0", "1", "abc"}, false, {b, c, g}},
        {{"-1", nullptr, nullptr}, false, {b, c, g}},  // against the values before
        {{"1e9", nullptr, nullptr}, false, {b, c, g}},
        {{"nan", "0", "1"}, false, {b, c, g}},
        // Levels apart only in bits present drops: black, white, and black
        // or white with a few levels left in 8 bits but none in 5.
        {{"-0.999", "1", "1"}, false, {b, c, g}},
        {{"-0.999", "1", "1"}, true, {b, c, g}},
        {{"0", "0.001", "1"}, false, {b, c, g}},
        {{"0", "0.001", "1"}, true, {b, c, g}},
        {{"0.999", "1", "1"}, false, {b, c, g}},
        {{"0.999", "1", "1"}, true, {b, c, g}},
        {{"-0.99", "1", "1"}, false, {b, c, g}},
        {{"0.97", "1", "1"}, false, {b, c, g}},
        // NaN and infinities on their own.
        {{"nan", "1.2", "2.0"}, false, {b, 1.2f, 2.0f}},
        {{"-inf", "1", "1"}, false, {b, 1, 1}},
        {{"0", "inf", "1"}, false, {0, c, 1}},
        {{"0", "1", "inf"}, false, {0, 1, g}},
        {{"0", "1", "nan"}, false, {0, 1, g}},
    };
    const char* const names[3] = {"Brightness", "Contrast", "Gamma"};
    struct Load {
        std::string stored;
        float triple[3];
    };
    std::vector<Load> loads;
    for (const Case& k : cases) {
        std::string stored = k.software ? "Software" : "";
        for (const char* v : k.stored)
            stored += std::string(" ") + (v ? v : "-");
        SCOPED_TRACE(stored);
        const std::string prefix = k.software ? "Software" : "";
        std::string lines;
        for (u32 i = 0; i < 3; i++)
            if (k.stored[i])
                lines += prefix + names[i] + "\tsz\t" + k.stored[i] + "\n";
        write_store(lines);
        gDeviceCaps[0] = k.software;
        gRenderOptions.Brightness = b;
        gRenderOptions.Contrast = c;
        gRenderOptions.Gamma = g;
        settings_load();
        settings_save();
        const float loaded[3] = {gRenderOptions.Brightness, gRenderOptions.Contrast, gRenderOptions.Gamma};
        const std::string text = store_text();
        for (u32 i = 0; i < 3; i++) {
            EXPECT_EQ(loaded[i], k.after[i]) << names[i];
            std::string line = "\n";
            line += prefix + names[i] + "\tsz\t" + std::to_string(k.after[i]) + "\n";
            EXPECT_NE(text.find(line), std::string::npos) << text;
        }
        loads.push_back({stored, {loaded[0], loaded[1], loaded[2]}});
    }
    PlatSurfaceDesc rgb555 = headless_mode(320, 200, 16);
    rgb555.format = headless_rgb_format(16, 0x7C00, 0x03E0, 0x001F, 0);
    PlatSurfaceDesc rgb565 = headless_mode(320, 200, 16);
    rgb565.format = headless_rgb_format(16, 0xF800, 0x07E0, 0x001F, 0);
    const struct {
        const char* what;
        PlatSurfaceDesc mode;
    } modes[] = {{"RGB 555", rgb555}, {"RGB 565", rgb565}, {"32-bit", headless_mode(320, 200, 32)}};
    for (const auto& m : modes) {
        PresentedGreys screen(m.mode);
        for (const Load& l : loads)
            EXPECT_GT(screen.colours(l.triple), 1u) << l.stored << " in " << m.what;
    }
}

TEST_F(Settings, SoftwareTwinsShareTheirRow)
{
    write_store("SoftwareGamma\tsz\tnan\nSoftwareContrast\tsz\t1.2\nSoftwareQuality\tsz\t-7\nSoftwareDither\tsz\tnan\n");
    gDeviceCaps[0] = 1;
    gRenderOptions.Gamma = 0.8f;
    gRenderOptions.Dither = 0;
    settings_load();
    EXPECT_EQ(gRenderOptions.Gamma, 0.8f) << "held";
    EXPECT_EQ(gRenderOptions.Contrast, 1.2f);
    EXPECT_EQ(gRenderOptions.Quality, static_cast<u32>(-7));
    EXPECT_EQ(gRenderOptions.Dither, 1);
}

// Every row of the table has a row saying how its value is taken, and it
// takes the value as the table's row does.
TEST(SettingRanges, EverySettingsRowHasOne)
{
    for (const SettingsRow& row : gSettingsRows) {
        SCOPED_TRACE(row.name);
        const SettingRange* range = settings_range_find(row.name);
        ASSERT_NE(range, nullptr);
        const SettingRead read = row.kind == SETTING_FLAG ? READ_FLAG
                                 : row.kind == SETTING_INT ? READ_INTEGER
                                                           : READ_FLOAT;
        EXPECT_EQ(range->read, read);
    }
}

// The numbers read outside the table, through the same read, with the
// default each reader passes.
TEST_F(Settings, OtherStoredNumbersReadAsStoredUnlessTheyWouldBeAFault)
{
    struct Case {
        const char* name;
        const char* line;
        float def;
        float read;
    };
    const Case cases[] = {
        // The slideshow's hold: a minute at most.
        {"FrameAdvanceDelay", "sz\t2.5", 1, 2.5f},
        {"FrameAdvanceDelay", "sz\t-5", 1, -5},
        {"FrameAdvanceDelay", "sz\tabc", 1, 0},
        {"FrameAdvanceDelay", "sz\t60.5", 1, 60},
        {"FrameAdvanceDelay", "sz\t1e9", 1, 60},
        {"FrameAdvanceDelay", "sz\tinf", 1, 60},
        {"FrameAdvanceDelay", "sz\tnan", 1, 1},
        // Volumes: anything a 16-bit variable holds, signed or not.
        {"SoundVolume", "sz\t200", 127, 200},
        {"SoundVolume", "sz\t65535.9", 127, 65535.9f},
        {"SoundVolume", "sz\t-0.5", 127, -0.5f},
        {"SoundVolume", "sz\t-1", 127, -1},
        {"SoundVolume", "sz\t-200", 127, -200},
        {"MusicVolume", "sz\t-32768.9", 96, -32768.9f},
        {"SoundVolume", "sz\t65536", 127, 127},
        {"SoundVolume", "sz\t1e9", 127, 127},
        {"MusicVolume", "sz\t-32769", 96, 96},
        {"SoundVolume", "sz\tnan", 128, 128},
        {"MusicVolume", "dword\t0xFFFFFFFF", 96, 96},
        {"MusicVolume", "sz\tinf", 96, 96},
        {"SpeakerMode", "sz\t9", 4, 9},
        {"SpeakerMode", "sz\t0", 4, 0},
        {"SpeakerMode", "sz\tinf", 4, 4},
        {"SoundDevice", "sz\t-1", 0, -1},
        {"SoundDevice", "sz\tnan", 0, 0},
        // The display mode wanted.
        {"ScreenW", "sz\t0", 640, 0},
        {"ScreenW", "dword\t0xFFFFFFFF", 640, 4294967296.0f},
        {"ScreenH", "sz\t1e12", 480, 1e12f},
        {"ScreenBPP", "sz\t-inf", 32, 32},
        {"SoftwareScreenBPP", "sz\t64", 32, 64},
        {"SoftwareScreenW", "sz\tnan", 320, 320},
        // Threads: 64 at most.
        {"SoftwareThreads", "sz\t8", 0, 8},
        {"SoftwareThreads", "sz\t-4", 0, -4},
        {"SoftwareThreads", "sz\t1000", 0, static_cast<float>(kWorkPoolMaxThreads)},
        {"SoftwareThreads", "sz\tinf", 0, static_cast<float>(kWorkPoolMaxThreads)},
        {"SoftwareThreads", "sz\tnan", 0, 0},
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
    gQualityPresets[kQualityPresetSoftware].current = 2;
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
    KeptSettings kept;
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
    gamma_ramp(0.0f, 1.0f, 1.0f, ramp);
    for (u32 i = 0; i < kGammaRampSize; i++)
        ASSERT_EQ(ramp[i], i * 65535 / 255) << i;
    EXPECT_EQ(ramp[255], 0xFFFF);

    gamma_ramp(0.5f, 1.0f, 1.0f, ramp);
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
        gamma_ramp(c.b, c.c, c.g, ramp);
        EXPECT_EQ(ramp[c.i], c.entry);
    }
}

}  // namespace
