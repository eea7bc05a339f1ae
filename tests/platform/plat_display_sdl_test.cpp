// The display on the SDL back end, under SDL's dummy video driver: the tree
// it reports, a mode opened through the display layer, and a presented
// frame read back after the gamma ramp.
#include "core/reg_store.h"
#include "display/disp_open.h"
#include "display/disp_quality.h"
#include "platform/plat_display.h"
#include "tests/fixtures/registry_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

class SdlDisplay : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        unsetenv("OSTREVANE_PIXEL_LAYOUT");
    }
    void TearDown() override
    {
        disp_free_drivers();
        RegistryTest::TearDown();
    }
};

TEST_F(SdlDisplay, SoftwareDeviceOpensAndPresentsThroughTheGammaRamp)
{
    ASSERT_TRUE(disp_enumerate());
    auto* driver = reinterpret_cast<DisplayDriver*>(gDisplayDrivers.first);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->guid, nullptr);
    auto* device = reinterpret_cast<RenderDevice*>(driver->devices.first);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->caps[CAP_SOFTWARE_DEVICE] && device->caps[CAP_SOFTWARE_RASTERIZER]);
    bool has_640 = false;
    for (ListNode* f = device->formats.first; f; f = f->next) {
        auto* format = reinterpret_cast<DisplayFormat*>(f);
        EXPECT_EQ(format->bpp, 16u);
        for (ListNode* r = format->resolutions.first; r; r = r->next)
            has_640 |= std::strcmp(reinterpret_cast<DisplayResolution*>(r)->name, "640x480") == 0;
    }
    EXPECT_TRUE(has_640);

    std::string device_text = reg_guid_text(device->guid);
    ASSERT_TRUE(disp_open_choice(reg_guid_text(nullptr), device_text.c_str(), 16, 16, {640, 480}, {640, 480}));
    EXPECT_EQ(gScreenMetrics.width, 640u);
    EXPECT_EQ(gScreenMetrics.height, 480u);
    EXPECT_EQ(gScreen565, 1);

    PlatLock lock;
    ASSERT_EQ(plat_surface_lock(gRenderTarget, true, &lock), PLAT_OK);
    for (u32 y = 0; y < lock.height; ++y)
        for (u32 x = 0; x < lock.width; ++x) {
            const u16 white = 0xFFFF;
            std::memcpy(lock.bits + y * lock.pitch + x * 2, &white, 2);
        }
    plat_surface_unlock(gRenderTarget);

    // Half contrast: every channel of white shown at half its range.
    ASSERT_TRUE(disp_set_gamma(0.0f, 0.5f, 1.0f));
    ASSERT_EQ(plat_surface_blt(gBackBuffer, nullptr, gRenderTarget, nullptr, 0), PLAT_OK);
    ASSERT_EQ(plat_flip(gPrimarySurface, gBackBuffer, true), PLAT_OK);
    u32 shown = 0;
    ASSERT_TRUE(plat_presented_pixel(gDirectDraw, 320, 240, &shown));
    EXPECT_EQ(shown, 0x7BEFu);
    ASSERT_TRUE(plat_presented_pixel(gDirectDraw, 639, 479, &shown));
    EXPECT_EQ(shown, 0x7BEFu);
}

} // namespace
