// The display choice and opening on the headless back end, with the
// settings store in a file of its own.
#include "core/reg_store.h"
#include "core/work_pool.h"
#include "display/disp_open.h"
#include "display/disp_quality.h"
#include "tests/display/disp_tree.h"
#include "tests/fixtures/registry_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Each test starts from an empty settings store, the default pixel layout and a reset headless
// back end; the helpers read back what the display code published in its globals.
class DisplayOpen : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // Cleared before the back end resets, so a layout left in the environment cannot change
        // the masks the next enumeration reports.
        unsetenv("OSTREVANE_PIXEL_LAYOUT");
        headless_display_reset();
    }
    void TearDown() override
    {
        // Driver records are freed before the registry fixture tears down, so no open choice
        // outlives the store.
        disp_free_drivers();
        unsetenv("OSTREVANE_PIXEL_LAYOUT");
        RegistryTest::TearDown();
    }

    static std::string text(const Guid& g) { return reg_guid_text(&g); }
    static std::string primary() { return reg_guid_text(nullptr); }

    // Keeps only the back end's "mode " calls with that prefix cut, e.g. "mode 640x480x16@60"
    // becomes "640x480x16@60"; rfind at position 0 is a prefix test.
    static std::vector<std::string> mode_calls()
    {
        std::vector<std::string> out;
        for (const std::string& c : headless_display_calls())
            if (c.rfind("mode ", 0) == 0)
                out.push_back(c.substr(5));
        return out;
    }
    // Joins the chosen driver, device, format and resolution names with slashes and adds "
    // fallback" when DISP_FALLBACK is set, e.g. "test driver 0/device 1/32 bit/640x480 fallback";
    // gives "closed" when nothing is open.
    static std::string opened()
    {
        const DisplayChoice& c = gDisplayChoice;
        if (!gDisplayOpen)
            return "closed";
        return std::string(c.driver->name) + "/" + c.device->name + "/" + c.format->name + "/" + c.resolution->name +
               (c.flags & DISP_FALLBACK ? " fallback" : "");
    }
};

// Two hardware drivers and a device each, 16 and 32 bits at two sizes.
std::vector<HeadlessDriver> two_drivers()
{
    // Driver 0 is primary with devices 1 and 2, and driver 1 has device 3; both drivers share the
    // same four modes.
    std::vector<PlatSurfaceDesc> modes = {headless_mode(640, 480, 16), headless_mode(800, 600, 16),
                                          headless_mode(640, 480, 32), headless_mode(800, 600, 32)};
    return {test_driver(true, 0, {test_device(1, DB_16 | DB_32), test_device(2, DB_16 | DB_32)}, modes),
            test_driver(false, 1, {test_device(3, DB_16 | DB_32)}, modes)};
}

TEST_F(DisplayOpen, FirstStartOpensTheSoftwareDeviceAndPublishesTheScreen)
{
    ASSERT_TRUE(disp_enumerate());
    ASSERT_TRUE(disp_open_from_registry());
    EXPECT_EQ(opened(), "Headless display/Software rasterizer/16 bit/320x200 fallback");
    EXPECT_EQ(gScreenMetrics.width, 320u);
    EXPECT_EQ(gScreenMetrics.height, 200u);
    EXPECT_EQ(gScreenMetrics.depth, 16u);
    EXPECT_EQ(gDeviceCaps[CAP_SOFTWARE_DEVICE], 1);
    ASSERT_NE(gSoftDepthBuffer, nullptr);
    ASSERT_NE(gRenderTarget, nullptr);
    EXPECT_NE(gRenderTarget, gBackBuffer) << "the software device draws into a memory surface";
    EXPECT_EQ(gDisplayChoice.hardware_bpp, 16u) << "the other kind's remembered values default to 16 bits";
    EXPECT_EQ(gDisplayChoice.hardware_width, 640u);
    const LogicalViewport& v = gScreenMetrics.viewport;
    // The viewport's right edge is 320 moved two float steps toward zero, not 320 itself.
    EXPECT_EQ(v.right, std::nextafter(std::nextafter(320.0f, 0.0f), 0.0f));
    EXPECT_EQ(v.scale_y, -v.height * 0.5f);
}

TEST_F(DisplayOpen, ScreenLayoutFollowsTheRenderTargetsGreenMask)
{
    struct Case {
        const char* layout;
        u8 screen565;
        u32 plain_red;
        u32 alpha_green;
    };
    // The first case leaves the layout unset and expects 565 masks; the second sets "555" and
    // expects 555 masks throughout.
    const Case cases[] = {{nullptr, 1, 0xF800, 0x7E00000}, {"555", 0, 0x7C00, 0x3E00000}};
    for (const Case& c : cases) {
        if (c.layout)
            setenv("OSTREVANE_PIXEL_LAYOUT", c.layout, 1);
        // Reset after setenv so the back end sees the layout before enumeration.
        headless_display_reset();
        ASSERT_TRUE(disp_enumerate());
        ASSERT_TRUE(disp_open_startup());
        EXPECT_EQ(gScreen565, c.screen565);
        EXPECT_EQ(gTextureFormats.plain.r_mask, c.plain_red);
        EXPECT_EQ(gTextureFormats.alpha.g_mask, c.alpha_green);
        EXPECT_EQ(gTextureFormats.alpha.a_mask, 0xF8000000u);
        EXPECT_EQ(gModePixelFormat.g_mask, c.screen565 ? 0x7E0u : 0x3E0u);
        // What it has is what it says: plain pages, no indexed ones.
        EXPECT_EQ(gDeviceCaps[CAP_PLAIN_TEXTURES], 1);
        EXPECT_EQ(gDeviceCaps[CAP_INDEXED_TEXTURES], 0);
        // Freed each round so the next enumeration builds fresh records.
        disp_free_drivers();
    }
}

TEST_F(DisplayOpen, MissingDriverOpensTheFirstWithFallback)
{
    headless_display_set_drivers(two_drivers());
    ASSERT_TRUE(disp_enumerate());
    // The stored driver names a guid no driver has, while the device names device 3 of driver 1;
    // the open falls back to the primary driver 0 and its first device instead of following the
    // device.
    reg_set_string("DisplayDevice", text(test_guid(999)).c_str());
    reg_set_string("D3DDevice", text(test_guid(3)).c_str());
    ASSERT_TRUE(disp_open_from_registry());
    EXPECT_EQ(opened(), "test driver 0/device 1/32 bit/640x480 fallback");
}

TEST_F(DisplayOpen, MissingDeviceFallsBackAndSkipsSoftwareDevices)
{
    auto drivers = two_drivers();
    HeadlessDriver soft = headless_software_driver(640, 480);
    // The software device goes in second place in driver 0's device list, between devices 1 and 2.
    drivers[0].devices.insert(drivers[0].devices.begin() + 1, soft.devices[0]);
    headless_display_set_drivers(drivers);
    ASSERT_TRUE(disp_enumerate());
    reg_set_string("DisplayDevice", primary().c_str());
    // Only the device is unknown, so the fallback stays on the named primary driver.
    reg_set_string("D3DDevice", text(test_guid(999)).c_str());
    ASSERT_TRUE(disp_open_from_registry());
    EXPECT_EQ(opened(), "test driver 0/device 1/32 bit/640x480 fallback")
        << "the software device sorts first but is passed over while falling back";
}

// With no device named, a hardware device that renders in software (an
// OpenGL on llvmpipe) is passed over for the software device; named, it is
// opened; and a real hardware device beside it still comes first.
TEST_F(DisplayOpen, NoDeviceNamedPassesOverHardwareDrawnInSoftware)
{
    // Each case lists device 1, the software device and device 2 in that order; drawn_in_software
    // marks hardware devices that render in software.
    struct Case {
        const char* name;
        bool device1_in_software, device2_in_software;
        std::string wanted;
        std::string want;
    } cases[] = {
        {"none named, the one hardware device in software", true, true, "",
         "test driver 0/Software rasterizer/16 bit/640x480 fallback"},
        {"none named, a real one beside it", true, false, "", "test driver 0/device 2/16 bit/640x480 fallback"},
        {"none named, all real", false, false, "", "test driver 0/device 1/16 bit/640x480 fallback"},
        {"named, in software", true, true, text(test_guid(1)), "test driver 0/device 1/16 bit/640x480"},
        {"an unknown one named", true, true, text(test_guid(999)),
         "test driver 0/Software rasterizer/16 bit/640x480 fallback"},
    };
    for (const Case& c : cases) {
        HeadlessDevice one = test_device(1, DB_16), two = test_device(2, DB_16);
        one.drawn_in_software = c.device1_in_software;
        two.drawn_in_software = c.device2_in_software;
        HeadlessDriver soft = headless_software_driver(640, 480);
        HeadlessDriver drv = test_driver(true, 0, {one, soft.devices[0], two}, {headless_mode(640, 480, 16)});
        headless_display_set_drivers({drv});
        ASSERT_TRUE(disp_enumerate());
        // Both kinds' depths and the software size are pinned to 16 bits and 640x480, so the cases
        // differ only in the device choice.
        reg_set_string("DisplayDevice", primary().c_str());
        reg_set_string("D3DDevice", c.wanted.c_str());
        reg_set_dword("ScreenBPP", 16);
        reg_set_dword("SoftwareScreenBPP", 16);
        reg_set_dword("SoftwareScreenW", 640);
        reg_set_dword("SoftwareScreenH", 480);
        ASSERT_TRUE(disp_open_from_registry()) << c.name;
        EXPECT_EQ(opened(), c.want) << c.name;
        // Closed and freed so that each case enumerates its own tree.
        disp_close();
        disp_free_drivers();
    }
}

TEST_F(DisplayOpen, StoredChoiceIsReadWhole)
{
    // Both texts come back in one result buffer; each is kept before the next
    // read.
    headless_display_set_drivers(two_drivers());
    ASSERT_TRUE(disp_enumerate());
    // test_guid(101) is driver 1's guid, since test_driver adds 100, and device 3 belongs to that
    // driver, so both stored names match and no fallback is flagged.
    reg_set_string("DisplayDevice", text(test_guid(101)).c_str());
    reg_set_string("D3DDevice", text(test_guid(3)).c_str());
    reg_set_dword("ScreenBPP", 16);
    reg_set_dword("ScreenW", 800);
    reg_set_dword("ScreenH", 600);
    ASSERT_TRUE(disp_open_from_registry());
    EXPECT_EQ(opened(), "test driver 1/device 3/16 bit/800x600");
}

TEST_F(DisplayOpen, ModesAreTriedDownThenUp)
{
    headless_display_set_drivers(two_drivers());
    ASSERT_TRUE(disp_enumerate());
    for (u32 bpp : {16u, 32u})
        for (auto [w, h] : {std::pair{640u, 480u}, std::pair{800u, 600u}})
            headless_display_faults().refused_modes.push_back({w, h, bpp});
    // Clearing here leaves only the open's own calls to count.
    headless_display_clear_calls();
    std::string driver = primary(), device = text(test_guid(1));
    // Asks for 24 bits at 1024x768; no mode has that depth or that size.
    EXPECT_FALSE(disp_open_choice(driver.c_str(), device.c_str(), 24, 16, {1024, 768}, {320, 200}));
    std::vector<std::string> calls = mode_calls();
    // 3 devices times 4 modes times two refresh rates (60, then 0) gives 24 calls.
    ASSERT_EQ(calls.size(), 24u) << "each device of each driver tries all four";
    // From the requested 24 bits the depths go down to 16 and then up to 32; within each depth,
    // sizes go down from 1024x768, first 800x600 and then 640x480.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 8), (std::vector<std::string>{"800x600x16@60", "800x600x16@0", "640x480x16@60",
                                                      "640x480x16@0", "800x600x32@60", "800x600x32@0",
                                                      "640x480x32@60", "640x480x32@0"}));
    EXPECT_FALSE(gDisplayOpen);
}

TEST_F(DisplayOpen, RefusedRefreshRateFallsBackToTheDefault)
{
    headless_display_set_drivers(two_drivers());
    ASSERT_TRUE(disp_enumerate());
    // Only the 60 Hz attempt fails, so the attempt at refresh 0 follows and succeeds.
    headless_display_faults().refuse_refresh_60 = true;
    headless_display_clear_calls();
    std::string driver = primary(), device = text(test_guid(1));
    ASSERT_TRUE(disp_open_choice(driver.c_str(), device.c_str(), 16, 16, {640, 480}, {320, 200}));
    EXPECT_EQ(mode_calls(), (std::vector<std::string>{"640x480x16@60", "640x480x16@0"}));
    EXPECT_EQ(opened(), "test driver 0/device 1/16 bit/640x480");
}

TEST_F(DisplayOpen, SameChoiceTwiceMakesNoCallsAndClearsFallback)
{
    headless_display_set_drivers(two_drivers());
    ASSERT_TRUE(disp_enumerate());
    std::string driver = primary(), device = text(test_guid(2));
    ASSERT_TRUE(disp_open_choice(driver.c_str(), device.c_str(), 32, 16, {800, 600}, {320, 200}));
    PlatSurface* target = gRenderTarget;
    // Set by hand so that the repeat call can be seen clearing it.
    gDisplayChoice.flags |= DISP_FALLBACK;
    headless_display_clear_calls();
    ASSERT_TRUE(disp_open_choice(driver.c_str(), device.c_str(), 32, 16, {800, 600}, {320, 200}));
    // The repeat with identical arguments never reaches the back end and keeps the same render
    // target.
    EXPECT_TRUE(headless_display_calls().empty());
    EXPECT_EQ(gRenderTarget, target);
    EXPECT_EQ(opened(), "test driver 0/device 2/32 bit/800x600");
}

TEST_F(DisplayOpen, DeviceWithoutColourKeyingIsPassedOver)
{
    auto drivers = two_drivers();
    // Device 1 loses colour keying and device 2 loses its only texture format, which leaves device
    // 3 of driver 1 as the first usable device.
    drivers[0].devices[0].hw.texture_caps &= ~TC_TRANSPARENCY;
    drivers[0].devices[1].texture_formats.clear();
    headless_display_set_drivers(drivers);
    ASSERT_TRUE(disp_enumerate());
    std::string driver = primary(), device = text(test_guid(1));
    ASSERT_TRUE(disp_open_choice(driver.c_str(), device.c_str(), 16, 16, {640, 480}, {320, 200}));
    EXPECT_EQ(opened(), "test driver 1/device 3/16 bit/640x480 fallback")
        << "device 1 cannot colour-key, device 2 has no texture format";
}

TEST_F(DisplayOpen, SaveWritesTheOpenKindOnlyAndReopenKeepsTheChoice)
{
    ASSERT_TRUE(disp_enumerate());
    ASSERT_TRUE(disp_open_startup());
    disp_save_choice();
    // The opened software choice is saved under the shared DisplayDevice and D3DDevice keys and
    // the Software size and depth keys.
    EXPECT_EQ(std::string(reg_get_string("D3DDevice", "")), text(headless_software_driver(640, 480).devices[0].guid));
    EXPECT_EQ(std::string(reg_get_string("DisplayDevice", "")), primary());
    EXPECT_EQ(reg_get_float("SoftwareScreenW", 0), 640.0f);
    EXPECT_EQ(reg_get_float("SoftwareScreenBPP", 0), 16.0f);
    // ScreenW was never written, so its -1 default comes back.
    EXPECT_EQ(reg_get_float("ScreenW", -1), -1.0f);
    std::string before = opened();
    // Reopening keeps the same driver, device, format and size but drops the fallback flag.
    ASSERT_TRUE(disp_reopen());
    EXPECT_EQ(opened(), before.substr(0, before.find(" fallback")));
    ASSERT_TRUE(disp_open_from_registry());
    EXPECT_EQ(opened(), "Headless display/Software rasterizer/16 bit/640x480")
        << "the saved choice opens without falling back";
}

// The software device starts its helper threads as it opens, as many as
// the settings name or else gSoftThreads, and joins them as it closes;
// reopening it starts them again, and a hardware device has none.
TEST_F(DisplayOpen, SoftwareDeviceHoldsItsThreadsWhileOpen)
{
    // Each case gives the stored SoftwareThreads text or none, the gSoftThreads value set before
    // opening, and the helper count expected while the device is open.
    const struct {
        const char* setting;  // SoftwareThreads, or none
        i32 soft_threads;
        i32 threads;
    } cases[] = {{nullptr, 1, 1}, {nullptr, 3, 3}, {"2", 3, 2}, {"0", 5, 5},
                 {"-4", 5, 5}, {"1e12", 1, kWorkPoolMaxThreads}, {"1", 8, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "none");
        // write_store replaces the store with one tab-separated line holding the name, "sz" and
        // the value.
        if (c.setting)
            write_store(std::string("SoftwareThreads\tsz\t") + c.setting + "\n");
        else
            write_store("");
        gSoftThreads = c.soft_threads;
        ASSERT_TRUE(disp_enumerate());
        // Round 0 opens and rounds 1 and 2 reopen; each round must end with the same helper count.
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(round == 0 ? disp_open_startup() : disp_reopen());
            EXPECT_EQ(work_pool_threads(), c.threads) << "round " << round;
        }
        disp_close();
        // Closing joins the helpers, which leaves the pool at one thread.
        EXPECT_EQ(work_pool_threads(), 1);
        gSoftThreads = 1;
        disp_free_drivers();
    }
    gSoftThreads = 4;
    headless_display_set_drivers(two_drivers());
    ASSERT_TRUE(disp_enumerate());
    // Device 3 of driver 1 is a hardware device, opened while gSoftThreads is 4.
    ASSERT_TRUE(disp_open_choice(primary().c_str(), text(test_guid(3)).c_str(), 16, 16, {640, 480}, {320, 200}));
    gSoftThreads = 1;
    EXPECT_EQ(work_pool_threads(), 1) << "a hardware device draws on no helpers";
}

// Freeing the driver records, or enumerating them again, leaves the choice
// naming none of them: nothing reopens, saves or reads through it.
TEST_F(DisplayOpen, FreedRecordsLeaveTheChoice)
{
    for (bool enumerate_again : {false, true}) {
        SCOPED_TRACE(enumerate_again ? "enumerated again" : "freed");
        ASSERT_TRUE(disp_enumerate());
        ASSERT_TRUE(disp_open_startup());
        // Enumerating again replaces the records that the open choice pointed into.
        if (enumerate_again)
            ASSERT_TRUE(disp_enumerate());
        else
            disp_free_drivers();
        const DisplayChoice& c = gDisplayChoice;
        EXPECT_EQ(c.driver, nullptr);
        EXPECT_EQ(c.device, nullptr);
        EXPECT_EQ(c.format, nullptr);
        EXPECT_EQ(c.resolution, nullptr);
        // Only the record pointers are cleared; 640 is the software width chosen by the startup
        // open.
        EXPECT_EQ(c.software_width, 640u) << "the remembered sizes stay";
        EXPECT_FALSE(disp_reopen());
        disp_save_choice();
        // The "none" default comes back, so saving with no records wrote no device.
        EXPECT_EQ(std::string(reg_get_string("D3DDevice", "none")), "none");
        disp_free_drivers();
    }
}

TEST_F(DisplayOpen, GammaGoesToTheOpenDisplaysControl)
{
    EXPECT_FALSE(disp_set_gamma(0, 1, 1)) << "no display open";
    ASSERT_TRUE(disp_enumerate());
    ASSERT_TRUE(disp_open_startup());
    ASSERT_TRUE(disp_set_gamma(0.5f, 1, 1));
    // A black back buffer flipped to the primary surface shows the gamma ramp's effect in the
    // presented pixel.
    plat_surface_fill(gBackBuffer, nullptr, 0x0000);
    ASSERT_EQ(plat_flip(gPrimarySurface, gBackBuffer, true), PLAT_OK);
    u32 shown = 0;
    ASSERT_TRUE(plat_presented_pixel(gDirectDraw, 0, 0, &shown));
    EXPECT_EQ(shown, 0x7BEFu) << "black lifted to half of every channel";
    disp_close();
    // With this fault the back end offers no gamma control, so setting gamma fails and the first
    // driver reports DRV_PRIMARY_GAMMA as 0.
    headless_display_faults().no_gamma_control = true;
    ASSERT_TRUE(disp_open_startup());
    EXPECT_FALSE(disp_set_gamma(0, 1, 1));
    // gDisplayDrivers.first is read as the first DisplayDriver record.
    auto* driver = reinterpret_cast<DisplayDriver*>(gDisplayDrivers.first);
    EXPECT_EQ(driver->caps[DRV_PRIMARY_GAMMA], 0);
}

} // namespace
