// The frame: clears, the frame's lock or scene, reconfiguration, the
// backdrop, present and its one recovery, and the device's reset states.
#include "render/render_services.h"
#include "tests/fixtures/service_scope.h"
#include "tests/render/render_screen.h"

namespace {

using Texts = std::vector<std::string>;

// Derives from RenderScreen only to get its screen, device setup and recorded-call helpers.
class RenderFrame : public RenderScreen {};

// Returned by the pic_show hook; a nonzero value makes render_clear clear depth only.
i32 sPicture;
// Records the order in which the texture-bank hooks are called.
Texts sBankCalls;

TEST_F(RenderFrame, WithoutADisplayNothingIsDrawnOrShown)
{
    ASSERT_FALSE(gDisplayOpen);
    render_clear();
    render_clear_black();
    render_blit_backdrop(nullptr);
    render_reset_states();
    EXPECT_FALSE(render_frame());
    // Presenting with no display gives the generic error rather than success.
    EXPECT_EQ(render_present(), PLAT_ERR_GENERIC);
}

TEST_F(RenderFrame, ResetWritesTheFixedStatesInOrder)
{
    open_hardware();
    // Clamping is switched off and the three features are fixed, so the expected state list below
    // is deterministic.
    gDeviceCaps[CAP_CLAMP] = 0;
    gRenderFeatures.Bilinear = 1;
    gRenderFeatures.Perspective = 1;
    gRenderFeatures.Dither = 0;
    render_reset_states();
    Texts want;
    const u32 states[][2] = {{1, 0},   {2, 0},   {3, 1},   {4, 1},  {5, 0},   {6, 0},  {7, 1},  {8, 3},
                             {9, 2},   {11, 0},  {12, 13}, {13, 0xFFFFFFFFu},      {14, 1}, {15, 0}, {16, 1},
                             {17, 2},  {18, 2},  {19, 5},  {20, 6}, {21, 2},  {22, 1}, {23, 4}, {24, 0},
                             {25, 5},  {26, 0},  {27, 0},  {28, 0}, {29, 0},  {31, 1}, {32, 0}, {33, 0},
                             {34, 0},  {35, 3},  {36, 0},  {37, 100},         {38, 1}, {39, 0}, {40, 0},
                             {41, 0},  {43, 0},  {44, 1},  {45, 1}, {46, 0},  {47, 0}, {48, 0}, {49, 1}};
    for (const auto& s : states)
        want.push_back("rs " + std::to_string(s[0]) + " " + std::to_string(s[1]));
    // Every state from 64 to 95 is written as 0xFFFFFFFF, which prints as 4294967295.
    for (u32 i = 64; i <= 95; ++i)
        want.push_back("rs " + std::to_string(i) + " 4294967295");
    want.push_back("tex 0 none");
    const u32 stage0[][2] = {{1, 1},  {2, 2},  {3, 1},  {4, 2},  {5, 2},  {6, 1},  {7, 0},  {8, 0},
                             {9, 0},  {10, 0}, {11, 0}, {12, 1}, {13, 1}, {14, 1}, {15, 0}, {16, 2},
                             {17, 2}, {18, 1}, {19, 0}, {20, 0}, {21, 1}, {22, 0}, {23, 0}};
    for (const auto& s : stage0)
        want.push_back("tss 0 " + std::to_string(s[0]) + " " + std::to_string(s[1]));
    want.push_back("tss 1 1 1");
    want.push_back("tss 1 4 1");
    EXPECT_EQ(d3d_texts(), want);
    EXPECT_EQ(gRenderStateCache.texture, nullptr);
    EXPECT_EQ(gRenderStateCache.colour_op, TOP_DISABLE);
    EXPECT_EQ(gRenderStateCache.z_enable, 1);

    // With the software rasterizer flagged, the reset issues no device calls at all.
    gDeviceCaps[CAP_SOFTWARE_RASTERIZER] = 1;
    headless_d3d_clear_calls();
    render_reset_states();
    EXPECT_TRUE(d3d_texts().empty()) << "nothing on the software rasterizer";
}

TEST_F(RenderFrame, DeviceFrameClearsDrawsInAScene)
{
    open_hardware();
    ServiceScope<RenderServices> render{gRender};
    render->pic_show = [] { return sPicture; };
    const u8 rgb[3] = {0x12, 0x34, 0x56};
    // The three bytes pack as 0xRRGGBB: {0x12, 0x34, 0x56} gives 0x123456.
    render_set_clear_colour(rgb);
    EXPECT_EQ(gClearColour, 0x123456u);
    sPicture = 0;
    render_clear();
    queue_rect(0, 0, 10, 10, 0.5f, 0xFFFFFFFFu, 0);
    ASSERT_TRUE(render_frame());
    // The clear with flags 3 comes before the scene begins, and the single queued rectangle is
    // drawn inside the begin/end pair.
    EXPECT_EQ(d3d_texts(), (Texts{"clear 3 123456 1", "begin", "draw 6 4", "end"}));

    headless_d3d_clear_calls();
    // With a picture showing, both clears use flags 2 instead of 3.
    sPicture = 1;
    render_clear();
    render_clear_black();
    EXPECT_EQ(d3d_texts(), (Texts{"clear 2 123456 1", "clear 2 000000 1"}))
        << "a full-screen picture keeps the clear to depth only";
    gDeviceCaps[CAP_ZBUFFER] = 0;
    headless_d3d_clear_calls();
    render_clear();
    EXPECT_TRUE(d3d_texts().empty()) << "no depth buffer, nothing to clear under a picture";

    // A null colour resets the clear colour to 0.
    render_set_clear_colour(nullptr);
    EXPECT_EQ(gClearColour, 0u);
}

TEST_F(RenderFrame, FailedSceneFailsTheFrame)
{
    open_hardware();
    headless_display_faults().begin_scene_fails = true;
    queue_rect(0, 0, 10, 10, 0.5f, 0xFFFFFFFFu, 0);
    EXPECT_FALSE(render_frame());
    // When beginning the scene fails, nothing is drawn and no end is issued.
    EXPECT_EQ(d3d_texts(), Texts{"begin"});
    headless_display_faults().begin_scene_fails = false;
    headless_display_faults().end_scene_fails = true;
    EXPECT_FALSE(render_frame());
}

TEST_F(RenderFrame, PendingOptionsReconfigureRebuildAndReset)
{
    open_hardware();
    ServiceScope<RenderServices> render{gRender};
    render->texbank_free = [] { sBankCalls.push_back("free"); };
    render->texbank_parse = [] {
        sBankCalls.push_back("parse");
        return true;
    };
    sBankCalls.clear();
    // Any difference from what the device gives makes the pending reconfigure ask for a rebuild:
    // the bank is freed and then parsed.
    gRenderFeatures.Indexed = 1;  // differs from what the device gives: a rebuild
    gRenderPending = 1;
    ASSERT_TRUE(render_frame());
    EXPECT_EQ(gRenderPending, 0);
    EXPECT_EQ(gRenderFeatures.Indexed, 0);
    EXPECT_EQ(sBankCalls, (Texts{"free", "parse"}));
    ASSERT_FALSE(d3d_texts().empty());
    // "rs 1 0" is the first state render_reset_states writes, so the reset runs before the scene
    // begins.
    EXPECT_EQ(d3d_texts().front(), "rs 1 0") << "the states are reset before the scene";
    EXPECT_EQ(d3d_texts().back(), "end");

    sBankCalls.clear();
    gRenderPending = 1;
    ASSERT_TRUE(render_frame());
    EXPECT_TRUE(sBankCalls.empty()) << "nothing texture-related changed";
}

TEST_F(RenderFrame, SoftwareClearFillsColourAndDepth)
{
    open_software(true);
    const u8 rgb[3] = {128, 0, 255};
    render_set_clear_colour(rgb);
    render_clear();
    // 128 / 255 of the red mask, truncated, then masked.
    EXPECT_EQ(pixel(5, 5), 0x7800 | 0x1F);
    EXPECT_EQ(depth(319, 199), 0xFFFF);
    // Dirtying the depth buffer shows that each clear resets depth to 0xFFFF.
    gSoftDepthBuffer[0] = 7;
    render_clear_black();
    EXPECT_EQ(pixel(5, 5), 0);
    EXPECT_EQ(depth(0, 0), 0xFFFF);
    gSoftDepthBuffer[0] = 7;
    render_set_clear_colour(rgb);
    render_clear();
    // A null backdrop blacks out the colour and still resets depth.
    render_blit_backdrop(nullptr);
    EXPECT_EQ(pixel(5, 5), 0) << "no backdrop shows black";
    EXPECT_EQ(depth(0, 0), 0xFFFF);
}

TEST_F(RenderFrame, SoftwareBackdropIsCopied)
{
    open_software(true);
    PlatSurfaceDesc d{};
    d.size = sizeof d;
    d.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT;
    d.caps = SC_OFFSCREEN | SC_SYSTEMMEMORY;
    d.width = kScreenW;
    d.height = kScreenH;
    PlatSurface* backdrop = nullptr;
    ASSERT_EQ(plat_surface_create(gDirectDraw, d, &backdrop), PLAT_OK);
    // 0x07E0 is pure green in the 565 layout the screen opened with.
    plat_surface_fill(backdrop, nullptr, 0x07E0);
    render_blit_backdrop(backdrop);
    EXPECT_EQ(pixel(100, 100), 0x07E0);
    plat_surface_release(backdrop);
}

TEST_F(RenderFrame, SoftwarePresentShowsTheFrame)
{
    open_software(false);
    const u8 rgb[3] = {0, 0, 255};
    render_set_clear_colour(rgb);
    render_clear();
    queue_rect(0, 0, 160, 100, 0.5f, 0xFFFF0000u, 0);
    ASSERT_TRUE(render_frame());
    // The frame releases its surface lock before returning.
    EXPECT_EQ(gFrameLock.bits, nullptr) << "unlocked after the frame";
    EXPECT_EQ(render_present(), PLAT_OK);
    u32 shown = 0;
    ASSERT_TRUE(plat_presented_pixel(gDirectDraw, 50, 50, &shown));
    // In the 555 layout, the red rectangle over the top-left 160 × 100 shows as 0x7C00, and the
    // blue clear shows 0x001F outside it.
    EXPECT_EQ(shown, 0x7C00u);
    ASSERT_TRUE(plat_presented_pixel(gDirectDraw, 250, 150, &shown));
    EXPECT_EQ(shown, 0x001Fu);
}

TEST_F(RenderFrame, LostSurfaceIsRestoredClearedAndRetriedOnce)
{
    struct Case {
        bool software;
        u32 flips_lost;
        u32 result;
        u32 flips_left;
    } cases[] = {{true, 0, PLAT_OK, 0}, {true, 1, PLAT_OK, 0}, {true, 3, PLAT_ERR_SURFACE_LOST, 1},
                 {false, 1, PLAT_OK, 0}, {false, 3, PLAT_ERR_SURFACE_LOST, 1}};
    for (const Case& c : cases) {
        if (c.software)
            open_software(true);
        else
            open_hardware();
        headless_display_faults().flips_lost = c.flips_lost;
        EXPECT_EQ(render_present(), c.result) << c.software << " " << c.flips_lost;
        EXPECT_EQ(headless_display_faults().flips_lost, c.flips_left) << "exactly one retry";
        // The drivers and the headless display are reset so that each case opens a fresh device.
        disp_free_drivers();
        headless_display_reset();
    }

    open_software(true);
    const u8 rgb[3] = {0, 255, 0};
    render_set_clear_colour(rgb);
    // After the surfaces are lost, present restores them and clears them to the green clear colour
    // before the frame is shown.
    headless_display_lose_surfaces();
    EXPECT_EQ(render_present(), PLAT_OK);
    u32 shown = 0;
    ASSERT_TRUE(plat_presented_pixel(gDirectDraw, 10, 10, &shown));
    EXPECT_EQ(shown, 0x07E0u) << "the restored frame is cleared before it is shown";
}

} // namespace
