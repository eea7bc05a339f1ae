// The OpenGL device on the SDL back end, under SDL's offscreen video driver
// (which makes its contexts through EGL, so llvmpipe serves where there is
// no GPU): listed beside the software device, chosen when the settings name
// none, and its frame presented through the window's renderer. Skipped,
// with the reason, where SDL opens no 3.3 context.
#include "core/reg_store.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "platform/gl/plat_gl.h"
#include "platform/plat_display.h"
#include "platform/plat_failure.h"
#include "raster/tl_vertex.h"
#include "tests/fixtures/registry_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Before any test starts SDL; the dummy driver has no OpenGL.
const bool sOffscreenDriver = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return true;
}();

class SdlGl : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        unsetenv("OSTREVANE_PIXEL_LAYOUT");
        ASSERT_TRUE(plat_display_start());
        started_ = true;
        if (!plat_gl_available())
            GTEST_SKIP() << "SDL opens no OpenGL 3.3 context here: " << plat_failure_text();
    }
    void TearDown() override
    {
        disp_free_drivers();
        if (started_)
            plat_display_stop();
        RegistryTest::TearDown();
    }
    bool started_ = false;
};

TEST_F(SdlGl, NamedChoiceDrawsAndPresentsThroughOpenGl)
{
    ASSERT_TRUE(disp_enumerate());
    auto* driver = reinterpret_cast<DisplayDriver*>(gDisplayDrivers.first);
    ASSERT_NE(driver, nullptr);
    u32 hardware = 0, software = 0;
    for (ListNode* n = driver->devices.first; n; n = n->next) {
        const RenderDevice* d = reinterpret_cast<const RenderDevice*>(n);
        (d->caps[CAP_SOFTWARE_RASTERIZER] ? software : hardware) += 1;
    }
    EXPECT_EQ(hardware, 1u);
    EXPECT_EQ(software, 1u);

    // Named: with none named, an OpenGL that renders in software (llvmpipe
    // here) would be passed over for the software device.
    std::string gl = reg_guid_text(&kPlatGlDeviceGuid);
    ASSERT_TRUE(disp_open_choice("", gl.c_str(), 16, 16, {640, 480}, {640, 480}));
    ASSERT_NE(gD3dDevice, nullptr) << "the OpenGL device opens when named";
    EXPECT_EQ(gScreenMetrics.width, 640u);
    ASSERT_EQ(gDirect3D->begin_scene(gD3dDevice), PLAT_OK);
    PlatRect all{0, 0, 640, 480};
    ASSERT_EQ(gDirect3D->clear(gD3dViewport, &all, 1, CLEAR_TARGET | CLEAR_ZBUFFER, 0x0000FF, 1.0f, 0), PLAT_OK);
    const TlVertex quad[4] = {{100, 100, 0.5f, 1, 0xFFFF0000, 0, 0, 0}, {200, 100, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                              {200, 200, 0.5f, 1, 0xFFFF0000, 0, 0, 0}, {100, 200, 0.5f, 1, 0xFFFF0000, 0, 0, 0}};
    ASSERT_EQ(gDirect3D->set_texture_stage_state(gD3dDevice, 0, TSS_COLOROP, TOP_DISABLE), PLAT_OK);
    ASSERT_EQ(gDirect3D->draw_primitive(gD3dDevice, PT_TRIANGLEFAN, FVF_TLVERTEX, quad, 4, 0), PLAT_OK);
    ASSERT_EQ(gDirect3D->end_scene(gD3dDevice), PLAT_OK);
    ASSERT_EQ(plat_flip(gPrimarySurface, gRenderTarget, true), PLAT_OK);
    u32 inside = 0, outside = 0;
    ASSERT_TRUE(plat_presented_pixel(gDirectDraw, 150, 150, &inside));
    ASSERT_TRUE(plat_presented_pixel(gDirectDraw, 300, 300, &outside));
    EXPECT_EQ(inside, 0xF800u);
    EXPECT_EQ(outside, 0x001Fu);
}

} // namespace
