// The display on the SDL back end, under SDL's dummy video driver: the tree
// it reports, a mode opened through the display layer, and a presented
// frame read back after the gamma ramp and from the window.
#include "core/reg_store.h"
#include "display/disp_open.h"
#include "display/disp_quality.h"
#include "platform/plat_display.h"
#include "tests/fixtures/registry_fixture.h"

#include <SDL.h>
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
        unsetenv("OSTREVANE_PIXEL_LAYOUT");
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

// The window the display draws in: the one with a renderer.
SDL_Renderer* window_renderer()
{
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id))
            if (SDL_Renderer* r = SDL_GetRenderer(w))
                return r;
    return nullptr;
}

// The software device opened at 640 x 480 in the layout named, a frame of
// one 16-bit value presented, and the window's pixel at its centre.
u32 window_shows(const char* layout, u16 value)
{
    setenv("OSTREVANE_PIXEL_LAYOUT", layout, 1);
    disp_free_drivers();
    if (!disp_enumerate())
        return 1;
    auto* driver = reinterpret_cast<DisplayDriver*>(gDisplayDrivers.first);
    std::string device_text = reg_guid_text(reinterpret_cast<RenderDevice*>(driver->devices.first)->guid);
    if (!disp_open_choice(reg_guid_text(nullptr), device_text.c_str(), 16, 16, {640, 480}, {640, 480}))
        return 2;
    PlatLock lock;
    if (plat_surface_lock(gRenderTarget, true, &lock) != PLAT_OK)
        return 3;
    for (u32 y = 0; y < lock.height; ++y)
        for (u32 x = 0; x < lock.width; ++x)
            std::memcpy(lock.bits + y * lock.pitch + x * 2, &value, 2);
    plat_surface_unlock(gRenderTarget);
    if (plat_surface_blt(gBackBuffer, nullptr, gRenderTarget, nullptr, 0) != PLAT_OK ||
        plat_flip(gPrimarySurface, gBackBuffer, true) != PLAT_OK)
        return 4;
    SDL_Renderer* renderer = window_renderer();
    int w = 0, h = 0;
    if (!renderer || SDL_GetRendererOutputSize(renderer, &w, &h) != 0)
        return 5;
    SDL_Rect centre{w / 2, h / 2, 1, 1};
    u32 pixel = 0;
    if (SDL_RenderReadPixels(renderer, &centre, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0)
        return 6;
    return pixel & 0xFFFFFF;
}

// Each channel's 5 or 6 bits reach the window with their top bits repeated
// below them: none full is black, full is 255, and the layouts agree.
TEST_F(SdlDisplay, TheWindowShowsEachChannelOverItsWholeRange)
{
    struct Case {
        const char* layout;
        u16 value;
        u32 shown;
    };
    const Case cases[] = {
        {"565", 0x0000, 0x000000}, {"565", 0xFFFF, 0xFFFFFF}, {"565", 0xF800, 0xFF0000}, {"565", 0x07E0, 0x00FF00},
        {"565", 0x001F, 0x0000FF}, {"565", 0x8410, 0x848284}, {"565", 0x0821, 0x080408},
        {"555", 0x7FFF, 0xFFFFFF}, {"555", 0x7C00, 0xFF0000}, {"555", 0x03E0, 0x00FF00}, {"555", 0x001F, 0x0000FF},
        {"555", 0x4210, 0x848484},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window_shows(c.layout, c.value), c.shown) << c.layout << " " << std::hex << c.value;
}

} // namespace
