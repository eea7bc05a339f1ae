#pragma once
// The renderer's small screen on the OpenGL device of the headless display
// (EGL without a surface; llvmpipe where there is no GPU). Every test of it
// is skipped, with the reason, on a machine where no 3.3 context opens.
#include "platform/gl/plat_gl.h"
#include "platform/plat_failure.h"
#include "tests/render/render_screen.h"

#include <cstdlib>

class GlScreen : public RenderScreen {
protected:
    void SetUp() override
    {
        RenderScreen::SetUp();
        if (!plat_gl_available())
            GTEST_SKIP() << "no OpenGL 3.3 context on this machine: " << plat_failure_text();
    }

    void open_gl()
    {
        headless_display_set_drivers({headless_gl_driver(kScreenW, kScreenH)});
        ASSERT_TRUE(disp_enumerate());
        std::string driver = reg_guid_text(nullptr), device = reg_guid_text(&kPlatGlDeviceGuid);
        ASSERT_TRUE(disp_open_choice(driver.c_str(), device.c_str(), 16, 16, {kScreenW, kScreenH},
                                     {kScreenW, kScreenH}));
        ASSERT_NE(gD3dDevice, nullptr) << plat_failure_text();
        ASSERT_FALSE(prim_software());
    }

    // A pixel of the frame as 0xRRGGBB, each channel widened to 8 bits.
    static u32 rgb(u32 x, u32 y)
    {
        PlatPixelFormat f{};
        plat_surface_pixel_format(gRenderTarget, &f);
        return plat_unpack_argb(pixel(x, y), f) & 0xFFFFFF;
    }

    // Whether every channel of two 0xRRGGBB colours lies within `tolerance`.
    static bool near(u32 a, u32 b, i32 tolerance)
    {
        for (u32 shift : {16u, 8u, 0u}) {
            i32 d = static_cast<i32>((a >> shift) & 0xFF) - static_cast<i32>((b >> shift) & 0xFF);
            if (d > tolerance || d < -tolerance)
                return false;
        }
        return true;
    }
};

// An OpenGL screen with the level arena and an empty texture bank, for
// draws of textured pages.
class GlLevelScreen : public GlScreen {
protected:
    void SetUp() override
    {
        GlScreen::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NE(mem_level_create(), nullptr);
        texbank_clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            texbank_free();
            texbank_clear();
            mem_level_destroy();
        }
        GlScreen::TearDown();
    }
};
