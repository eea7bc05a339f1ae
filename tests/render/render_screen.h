#pragma once
// A 320 x 200 screen on the headless display for the renderer's tests: the
// software device in either 16-bit layout, or a hardware-like device that
// records what it is asked to draw, with the overlay clip a mode entry
// gives it. Nodes for the ordering table come from the frame pool.
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "core/reg_store.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "platform/headless/plat_display_headless.h"
#include "platform/plat_display_backend.h"
#include "render/otable.h"
#include "render/prim.h"
#include "render/render_config.h"
#include "render/render_frame.h"
#include "render/sprite.h"
#include "render/texbank.h"
#include "tests/display/disp_tree.h"
#include "tests/fixtures/registry_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

constexpr u32 kScreenW = 320;
constexpr u32 kScreenH = 200;

class RenderScreen : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        unsetenv("OSTREVANE_PIXEL_LAYOUT");
        headless_display_reset();
        ASSERT_TRUE(addr_space_init());
        ASSERT_NE(mem_frame_create(), nullptr);
        saved_features_ = gRenderFeatures;
        otable_setup(0, 1, 0.01f, 5.0f);
    }
    void TearDown() override
    {
        otable_clear();
        mem_frame_destroy();
        disp_free_drivers();
        gSoftThreads = 1;
        unsetenv("OSTREVANE_PIXEL_LAYOUT");
        gRenderFeatures = saved_features_;
        gClearColour = 0;
        gRenderPending = 0;
        texbank_reset();
        gOverlayClip = OverlayClip{};
        RegistryTest::TearDown();
    }

    void open_software(bool rgb565)
    {
        if (!rgb565)
            setenv("OSTREVANE_PIXEL_LAYOUT", "555", 1);
        headless_display_set_drivers({headless_software_driver(kScreenW, kScreenH)});
        ASSERT_TRUE(disp_enumerate());
        std::string driver = reg_guid_text(nullptr), device = reg_guid_text(&kPlatSoftwareDeviceGuid);
        ASSERT_TRUE(disp_open_choice(driver.c_str(), device.c_str(), 16, 16, {kScreenW, kScreenH},
                                     {kScreenW, kScreenH}));
        ASSERT_EQ(gScreen565, rgb565 ? 1 : 0);
        ASSERT_TRUE(prim_software());
        ASSERT_NE(gSoftDepthBuffer, nullptr);
        sprite_reset_clip();
    }

    // Every capability but the software ones, z bias and stipple-only
    // blending, whatever the tree's device reported; the states reset.
    // `device_palettes`: the driver and device also take 8-bit palettised
    // textures.
    void open_hardware(bool device_palettes = false)
    {
        HeadlessDevice dev = test_device(1, DB_16);
        HeadlessDriver drv = test_driver(true, 0, {}, {headless_mode(kScreenW, kScreenH, 16)});
        if (device_palettes) {
            dev.texture_formats.push_back(PlatPixelFormat{32, PF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0});
            drv.hw.palette_caps |= PC_8BIT;
        }
        drv.devices = {dev};
        headless_display_set_drivers({drv});
        ASSERT_TRUE(disp_enumerate());
        Guid guid = test_guid(1);
        std::string driver = reg_guid_text(nullptr), device = reg_guid_text(&guid);
        ASSERT_TRUE(disp_open_choice(driver.c_str(), device.c_str(), 16, 16, {kScreenW, kScreenH},
                                     {kScreenW, kScreenH}));
        ASSERT_NE(gD3dDevice, nullptr);
        for (u32 i = 0; i < kDeviceCapCount; ++i)
            gDeviceCaps[i] = 1;
        gDeviceCaps[CAP_SOFTWARE_DEVICE] = gDeviceCaps[CAP_SOFTWARE_RASTERIZER] = 0;
        gDeviceCaps[CAP_ZBIAS] = gDeviceCaps[CAP_STIPPLE_ONLY] = 0;
        ASSERT_FALSE(prim_software());
        render_reset_states();
        sprite_reset_clip();
        headless_d3d_clear_calls();
    }

    static std::vector<std::string> d3d_texts()
    {
        std::vector<std::string> out;
        for (const HeadlessD3dCall& c : headless_d3d_calls())
            out.push_back(c.text);
        return out;
    }
    // The vertices of the recorded call i.
    static std::vector<TlVertex> d3d_vertices(std::size_t i)
    {
        const std::vector<u8>& bytes = headless_d3d_calls().at(i).vertices;
        std::vector<TlVertex> out(bytes.size() / sizeof(TlVertex));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(TlVertex));
        return out;
    }

    // A rectangle as a four-vertex fan at depth z, queued on (layer, bucket).
    static OrderingTableNode* queue_rect(float x0, float y0, float x1, float y1, float z, u32 colour, PrimFlags flags,
                                         u32 layer = 0, u32 bucket = 0)
    {
        OrderingTableNode* n = otable_alloc_node(4);
        EXPECT_NE(n, nullptr);
        if (!n)
            return nullptr;
        auto* v = addr_ptr<TlVertex>(n->vertices);
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        for (int i = 0; i < 4; ++i)
            v[i] = TlVertex{xs[i], ys[i], z, 1.0f, colour, 0, 0.0f, 0.0f};
        n->flags = flags | PRIM_FAN;
        otable_push(n, layer, bucket);
        return n;
    }

    // A pixel of the frame surface.
    static u16 pixel(u32 x, u32 y)
    {
        PlatLock lock{};
        EXPECT_EQ(plat_surface_lock(gRenderTarget, true, &lock), PLAT_OK);
        u16 value = 0;
        std::memcpy(&value, lock.bits + y * lock.pitch + x * 2, 2);
        plat_surface_unlock(gRenderTarget);
        return value;
    }
    static u16 depth(u32 x, u32 y) { return gSoftDepthBuffer[y * kScreenW + x]; }

private:
    RenderFeatures saved_features_{};
};
