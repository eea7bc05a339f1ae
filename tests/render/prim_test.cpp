// Both draw paths: the software rasterizer's pixels and depths on a small
// screen, and what the recording device is asked to do.
#include "core/work_pool.h"
#include "raster/raster_queue.h"
#include "tests/render/render_screen.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace {

using Texts = std::vector<std::string>;

// A frame's every pixel and depth.
struct SoftFrame {
    std::vector<u16> colour, depth;
    // The defaulted comparison needs both the colour and depth vectors equal, pixel for pixel.
    bool operator==(const SoftFrame&) const = default;
};

class SoftwareDraw : public RenderScreen {
protected:
    // A seeded frame of overlapping quads in every depth and blend mode.
    static SoftFrame draw_mixed_frame(const std::vector<u16>& texels);
};
// Device tests open the recording hardware device and compare the text of each call it receives.
class DeviceDraw : public RenderScreen {};

TEST_F(SoftwareDraw, FullScreenRedQuadGivesTheLayoutsExactPixelAndDepth)
{
    struct Case {
        bool rgb565;
        u16 red;
    } cases[] = {{false, 0x7C00}, {true, 0xF800}};
    // The 555 layout puts full red at 0x7C00 and the 565 layout at 0xF800. Depth 0.5 is stored as
    // 0.5 * 65535 truncated, which is 32767.
    for (const Case& c : cases) {
        open_software(c.rgb565);
        render_clear();
        queue_rect(0, 0, kScreenW, kScreenH, 0.5f, 0xFFFF0000u, 0);
        ASSERT_TRUE(render_frame());
        for (auto [x, y] : {std::pair{160u, 100u}, {1u, 1u}, {318u, 198u}}) {
            EXPECT_EQ(pixel(x, y), c.red) << "565 " << c.rgb565 << " at " << x << "," << y;
            EXPECT_EQ(depth(x, y), static_cast<u16>(0.5f * 65535.0f));
        }
        disp_free_drivers();
        // Clearing the layout variable means the next open starts without the previous case's
        // layout.
        unsetenv("OSTREVANE_PIXEL_LAYOUT");
    }
}

TEST_F(SoftwareDraw, NearerQuadWinsAndBiasPullsTheDepth)
{
    open_software(true);
    render_clear();
    queue_rect(0, 0, 100, 100, 0.25f, 0xFF00FF00u, 0);          // green, near
    queue_rect(0, 0, 100, 100, 0.75f, 0xFFFF0000u, 0);          // red, far, drawn first
    queue_rect(200, 0, 300, 100, 0.5f, 0xFF0000FFu, PRIM_ZBIAS);  // blue, pulled
    queue_rect(200, 120, 300, 190, 0.0001f, 0xFF0000FFu, PRIM_ZBIAS);
    ASSERT_TRUE(render_frame());
    EXPECT_EQ(pixel(50, 50), 0x07E0);
    EXPECT_EQ(depth(50, 50), static_cast<u16>(0.25f * 65535.0f));
    EXPECT_EQ(pixel(250, 50), 0x001F);
    // The biased quad's depth is pulled nearer by kDepthPull before it is written.
    EXPECT_EQ(depth(250, 50), static_cast<u16>((0.5f - kDepthPull) * 65535.0f));
    EXPECT_EQ(depth(250, 150), 0) << "the pull stops at the near plane";
    EXPECT_EQ(pixel(150, 150), 0) << "outside every quad the clear colour stays";
    // Outside every quad the depth buffer keeps its clear value, 0xFFFF.
    EXPECT_EQ(depth(150, 150), 0xFFFF);
}

TEST_F(SoftwareDraw, FlushDrawsLayersFarBucketsAndNewestFirst)
{
    open_software(true);
    render_clear();
    // Without depth tests the last drawn covers the others.
    const PrimFlags flat = PRIM_NO_ZTEST | PRIM_NO_ZWRITE;
    queue_rect(0, 0, 40, 40, 0.5f, 0xFF0000FFu, flat, 0, 0);      // A: last of all
    queue_rect(0, 0, 40, 40, 0.5f, 0xFFFF0000u, flat, 0, 0);      // B: newer than A, before it
    queue_rect(0, 0, 80, 80, 0.5f, 0xFF00FF00u, flat, 0, 2047);   // far bucket, before B
    queue_rect(0, 0, 120, 120, 0.5f, 0xFFFFFFFFu, flat, 2, 0);    // deepest layer first
    ASSERT_TRUE(render_frame());
    EXPECT_EQ(pixel(20, 20), 0x001F);
    EXPECT_EQ(pixel(60, 60), 0x07E0);
    EXPECT_EQ(pixel(100, 100), 0xFFFF);
    EXPECT_EQ(depth(20, 20), 0xFFFF) << "no depth write";
}

TEST_F(SoftwareDraw, TexturedQuadShowsItsPageQuadrants)
{
    open_software(true);
    render_clear();
    std::vector<u16> texels(256 * 256);
    const u16 quadrant[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    for (u32 y = 0; y < 256; ++y)
        for (u32 x = 0; x < 256; ++x)
            texels[y * 256 + x] = quadrant[(y / 128) * 2 + x / 128];
    TexturePage page{1, 256, 256, nullptr, nullptr, nullptr, texels.data(), nullptr, nullptr};
    gTextureBank.pages = &page;
    gTextureBank.page_count = 1;
    // PRIM_MONO with a white diffuse shows the texels as they are. The corners map u and v from 0
    // to 1 across the screen.
    OrderingTableNode* n = queue_rect(0, 0, kScreenW, kScreenH, 0.5f, 0xFFFFFFFFu, PRIM_MONO);
    auto* v = addr_ptr<TlVertex>(n->vertices);
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        v[i].u = us[i];
        v[i].v = vs[i];
    }
    n->page = 0;
    ASSERT_TRUE(render_frame());
    // Pixel (80, 50) sits at u = v = 0.25 of the page, which is the top-left quadrant. (240, 150)
    // lands in the bottom-right one.
    EXPECT_EQ(pixel(80, 50), 0xF800);
    EXPECT_EQ(pixel(240, 50), 0x07E0);
    EXPECT_EQ(pixel(80, 150), 0x001F);
    EXPECT_EQ(pixel(240, 150), 0xFFFF);
}

// The seed is fixed, so every call queues the same 80 quads. Their flags cycle through the eight
// modes, and every third quad has page -1.
SoftFrame SoftwareDraw::draw_mixed_frame(const std::vector<u16>& texels)
{
    render_clear();
    // The page lives on this stack frame. The bank is pointed away from it before returning so no
    // pointer to it is left behind.
    TexturePage page{1, 256, 256, nullptr, nullptr, nullptr, const_cast<u16*>(texels.data()), nullptr, nullptr};
    gTextureBank.pages = &page;
    gTextureBank.page_count = 1;
    const PrimFlags modes[] = {0,
                               PRIM_LIT,
                               PRIM_LIT | PRIM_COLOURKEY,
                               PRIM_NO_ZTEST | PRIM_NO_ZWRITE,
                               PRIM_ZBIAS | PRIM_MONO,
                               1u << PRIM_BLEND_SHIFT,
                               2u << PRIM_BLEND_SHIFT | PRIM_LIT,
                               3u << PRIM_BLEND_SHIFT | PRIM_ALPHA_NO_KEY};
    std::mt19937 rng(5);
    auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (int i = 0; i < 80; ++i) {
        // Positions start at -40, so some quads cross the left and top edges and must clip
        // identically on every path.
        const float x = in(-40, kScreenW), y = in(-40, kScreenH), w = in(10, 160), h = in(10, 120);
        OrderingTableNode* n = queue_rect(x, y, x + w, y + h, in(0, 1), static_cast<u32>(rng()),
                                                 modes[static_cast<size_t>(i) % std::size(modes)]);
        auto* v = addr_ptr<TlVertex>(n->vertices);
        for (int k = 0; k < 4; ++k) {
            // Each corner's x is nudged by up to 8 pixels, so the quads become general
            // quadrilaterals instead of axis-aligned rectangles.
            v[k].x += in(-8, 8);
            v[k].u = in(0, 1);
            v[k].v = in(0, 1);
        }
        n->page = (i % 3 == 0) ? -1 : 0;
    }
    EXPECT_TRUE(render_frame());
    SoftFrame out;
    for (u32 y = 0; y < kScreenH; ++y)
        for (u32 x = 0; x < kScreenW; ++x) {
            out.colour.push_back(pixel(x, y));
            out.depth.push_back(depth(x, y));
        }
    gTextureBank.pages = nullptr;
    gTextureBank.page_count = 0;
    return out;
}

// Drawn in bands on the device's threads, frame after frame and across
// reopenings of the device, the frame is the one thread's.
TEST_F(SoftwareDraw, FrameOnSeveralThreadsIsTheOneThreadFrame)
{
    std::vector<u16> texels(256 * 256);
    std::mt19937 rng(9);
    for (u16& t : texels)
        t = (rng() % 6 == 0) ? 0 : static_cast<u16>(rng());
    const double band_work = gRasterBandWork;
    for (bool rgb565 : {false, true}) {
        open_software(rgb565);
        // The reference frame is drawn on one thread and must equal every frame drawn with more
        // threads.
        ASSERT_EQ(work_pool_threads(), 1) << "one thread is the default";
        const SoftFrame one = draw_mixed_frame(texels);
        disp_free_drivers();
        for (i32 threads : {2, 3, 8}) {
            // gSoftThreads takes effect when the device opens. It is set back to 1 before the next
            // reference open.
            gSoftThreads = threads;
            open_software(rgb565);
            EXPECT_EQ(work_pool_threads(), threads);
            // Every frame on every thread, then with the shipped threshold.
            for (double work : {0.0, band_work})
                for (int frame = 0; frame < 3; ++frame) {
                    gRasterBandWork = work;
                    const SoftFrame banded = draw_mixed_frame(texels);
                    // The threshold is restored right after each frame, so a failing check still
                    // leaves the global as it was found.
                    gRasterBandWork = band_work;
                    EXPECT_TRUE(banded == one) << "565 " << rgb565 << ", " << threads << " threads, frame " << frame
                                               << ", threshold " << work;
                }
            gSoftThreads = 1;
            disp_free_drivers();
        }
        unsetenv("OSTREVANE_PIXEL_LAYOUT");
    }
}

// With helper threads a draw waits for the flush; the frame's close flushes.
TEST_F(SoftwareDraw, ThreadedDrawsWaitForTheFlush)
{
    // The device opens with four threads, and the global is reset at once. The open already took
    // the thread count.
    gSoftThreads = 4;
    open_software(true);
    gSoftThreads = 1;
    render_clear();
    // The draw writes through gFrameLock, so the target is locked for it here, and the helper
    // reads pixels through the same lock.
    ASSERT_EQ(plat_surface_lock(gRenderTarget, true, &gFrameLock), PLAT_OK);
    auto at = [](u32 x, u32 y) {
        u16 v;
        std::memcpy(&v, gFrameLock.bits + y * gFrameLock.pitch + x * 2, 2);
        return v;
    };
    TlVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFF0000u, 0, 0, 0}, {300, 0, 0.5f, 1, 0xFFFF0000u, 0, 0, 0},
                     {0, 190, 0.5f, 1, 0xFFFF0000u, 0, 0, 0}};
    prim_draw(v, 3, nullptr, 0, nullptr, nullptr, PRIM_NO_ZTEST);
    v[1].x = 1;  // the draw holds its own copy
    // Before the flush nothing has reached the surface. The draw is only queued for the helper
    // threads.
    EXPECT_EQ(at(50, 50), 0);
    prim_flush();
    EXPECT_EQ(at(50, 50), 0xF800);
    plat_surface_unlock(gRenderTarget);
    // The lock is cleared so no later code writes through a surface that has been unlocked.
    gFrameLock = PlatLock{};
}

// Without PRIM_MONO a primitive is coloured. PRIM_FAN and PRIM_ZBIAS add no raster bit. The four
// blend bits at 0x1000..0x8000 each map to their own raster bit. All bits together give 0x1FF,
// with no coloured bit because mono is set.
TEST(PrimFlagsToRaster, EveryBitLandsWhereTheRasterizerReadsIt)
{
    struct Case {
        PrimFlags p;
        RasterFlags r;
    } cases[] = {
        {0, RASTER_FLAG_COLOURED},
        {PRIM_FAN, RASTER_FLAG_COLOURED},
        {PRIM_ZBIAS, RASTER_FLAG_COLOURED},
        {PRIM_MONO, 0},
        {PRIM_LIT | PRIM_MONO, RASTER_FLAG_LIT},
        {PRIM_FLAT | PRIM_MONO, RASTER_FLAG_FLAT},
        {PRIM_COLOURKEY | PRIM_MONO, RASTER_FLAG_COLOURKEY},
        {PRIM_NO_ZTEST | PRIM_MONO, RASTER_FLAG_NO_ZTEST},
        {PRIM_NO_ZWRITE | PRIM_MONO, RASTER_FLAG_NO_ZWRITE},
        {0x1000 | PRIM_MONO, 0x080},
        {0x2000 | PRIM_MONO, RASTER_FLAG_ADD},
        {0x4000 | PRIM_MONO, RASTER_FLAG_BLEND},
        {0x8000 | PRIM_MONO, RASTER_FLAG_TEXEL_ALPHA},
        {0xFFFFFFFFu, 0x1FF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prim_raster_flags(c.p), c.r) << std::hex << c.p;
}

// A texture page whose surface the device binds.
struct DevicePage {
    PlatSurface* surface = nullptr;
    TexturePage page{};
    // The page is a 256 x 256 texture surface, either 16-bit 565 or 8-bit palette-indexed. The
    // page's first field is 1 for the former and 0 for the latter.
    void make(bool indexed = false)
    {
        PlatSurfaceDesc d{};
        d.size = sizeof d;
        d.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
        d.caps = SC_TEXTURE;
        d.width = d.height = 256;
        d.format = indexed ? PlatPixelFormat{sizeof(PlatPixelFormat), PF_RGB | PF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0}
                           : headless_rgb_format(16, 0xF800, 0x7E0, 0x1F, 0);
        ASSERT_EQ(plat_surface_create(gDirectDraw, d, &surface), PLAT_OK);
        page = TexturePage{indexed ? 0u : 1u, 256, 256, surface, nullptr, nullptr, nullptr, nullptr, nullptr};
    }
};

TEST_F(DeviceDraw, FlagsBecomeStatesAgainstTheResetCache)
{
    open_hardware();
    DevicePage tex;
    tex.make();
    struct Case {
        const char* name;
        PrimFlags flags;
        bool textured;
        std::function<void()> setup;
        Texts sent;
    } cases[] = {
        {"opaque untextured list", 0, false, nullptr, {"draw 4 3"}},
        {"fan", PRIM_FAN, false, nullptr, {"draw 6 3"}},
        {"flat", PRIM_FLAT, false, nullptr, {"rs 9 1", "draw 4 3"}},
        {"no gouraud device: flat since the reset", 0, false, [] { gDeviceCaps[CAP_GOURAUD] = 0; }, {"draw 4 3"}},
        {"mono", PRIM_MONO, false, nullptr, {"rs 11 1", "draw 4 3"}},
        {"colour key", PRIM_COLOURKEY, false,
         [] { gRenderFeatures.ColourKeyUsable = 1; gRenderFeatures.AlphaTestUsable = 0; }, {"rs 41 1", "draw 4 3"}},
        {"colour key by alpha test", PRIM_COLOURKEY, false,
         [] { gRenderFeatures.ColourKeyUsable = 0; gRenderFeatures.AlphaTestUsable = 1; }, {"rs 15 1", "draw 4 3"}},
        {"alpha source 2 turns the key off", PRIM_COLOURKEY | 0x8000, false,
         [] { gRenderFeatures.ColourKeyUsable = 1; gRenderFeatures.AlphaTestUsable = 0; }, {"draw 4 3"}},
        {"no depth test", PRIM_NO_ZTEST, false, nullptr, {"rs 23 8", "draw 4 3"}},
        {"no depth write", PRIM_NO_ZWRITE, false, nullptr, {"rs 14 0", "draw 4 3"}},
        {"no depth at all", PRIM_NO_ZTEST | PRIM_NO_ZWRITE, false, nullptr,
         {"rs 7 0", "rs 14 0", "rs 23 8", "draw 4 3"}},
        {"bias on a biasing device", PRIM_ZBIAS, false, [] { gDeviceCaps[CAP_ZBIAS] = 1; }, {"rs 47 16", "draw 4 3"}},
        {"bias pulls instead", PRIM_ZBIAS, false, nullptr, {"draw 4 3"}},
        {"alpha blend", 0x1000, false, [] { gRenderFeatures.HalfBlend = 0; }, {"rs 27 1", "draw 4 3"}},
        {"alpha blend halved", 0x1000, false, [] { gRenderFeatures.HalfBlend = 1; },
         {"rs 27 1", "rs 19 2", "draw 4 3"}},
        {"additive", 0x2000, false, nullptr, {"rs 27 1", "rs 19 2", "rs 20 2", "draw 4 3"}},
        {"alpha-weighted additive", 0x3000, false, nullptr, {"rs 27 1", "rs 20 2", "draw 4 3"}},
        {"stipple-only device", 0x1000, false,
         [] { gDeviceCaps[CAP_STIPPLE_ONLY] = 1; gRenderFeatures.HalfBlend = 0; }, {"rs 39 1", "draw 4 3"}},
        {"vertex alpha", 0x4000, false, nullptr, {"tss 0 4 3", "draw 4 3"}},
        {"texture times vertex alpha", 0xC000, false, nullptr, {"tss 0 4 4", "draw 4 3"}},
        {"textured", 0, true, nullptr, {"tex 0", "tss 0 1 2", "draw 4 3"}},
        {"textured and lit", PRIM_LIT, true, nullptr, {"tex 0", "tss 0 1 4", "draw 4 3"}},
        {"lit without modulation", PRIM_LIT, true, [] { gDeviceCaps[CAP_MODULATE] = 0; },
         {"tex 0", "tss 0 1 2", "draw 4 3"}},
    };
    u8 caps[kDeviceCapCount];
    std::memcpy(caps, gDeviceCaps, kDeviceCapCount);
    const RenderFeatures features = gRenderFeatures;
    // Each case starts from the saved caps and features, so one case's setup cannot leak into the
    // next.
    for (const Case& c : cases) {
        std::memcpy(gDeviceCaps, caps, kDeviceCapCount);
        gRenderFeatures = features;
        if (c.setup)
            c.setup();
        // Resetting the state cache and clearing the log leaves only the states this draw changes
        // from the reset, followed by its draw.
        render_reset_states();
        headless_d3d_clear_calls();
        TlVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}, {10, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 0},
                         {0, 10, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 1}};
        prim_draw(v, 3, nullptr, 0, c.textured ? &tex.page : nullptr, nullptr, c.flags);
        EXPECT_EQ(d3d_texts(), c.sent) << c.name;
        if (c.textured) {
            // For textured cases the first recorded call binds the page's surface.
            EXPECT_EQ(headless_d3d_calls().at(0).texture, tex.surface) << c.name;
        }
    }
}

// Where keying goes by the alpha test (AlphaColourKey), a keyed primitive on
// a page without alpha bits keeps the colour key: nothing else drops its key
// texels, which would show as opaque black.
TEST_F(DeviceDraw, KeyedPageWithoutAlphaKeepsTheColourKey)
{
    open_hardware();
    struct Case {
        const char* name;
        u32 a_mask;  // of the page's format; ~0u: no page
        u8 key_usable, colour_key_cap;
        PrimFlags flags;
        bool key_on;
    } cases[] = {
        {"plain page, keying by alpha test", 0, 0, 1, PRIM_COLOURKEY, true},
        {"one-bit alpha page, keying by alpha test", 0x8000, 0, 1, PRIM_COLOURKEY, false},
        {"plain page, colour key usable", 0, 1, 1, PRIM_COLOURKEY, true},
        {"plain page, no colour key on the device", 0, 0, 0, PRIM_COLOURKEY, false},
        {"plain page, alpha source 2 turns the key off", 0, 0, 1, PRIM_COLOURKEY | 0x8000, false},
        {"plain page, not keyed", 0, 0, 1, 0, false},
        {"no page, keying by alpha test", ~0u, 0, 1, PRIM_COLOURKEY, false},
    };
    const RenderFeatures features = gRenderFeatures;
    const u8 colour_key = gDeviceCaps[CAP_COLOUR_KEY];
    for (const Case& c : cases) {
        PlatSurface* surface = nullptr;
        TexturePage page{1, 256, 256, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        if (c.a_mask != ~0u) {
            PlatSurfaceDesc d{};
            d.size = sizeof d;
            d.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
            d.caps = SC_TEXTURE;
            d.width = d.height = 256;
            // The alpha page uses a 1-5-5-5 layout with the case's alpha mask. The plain page is
            // 565 with no alpha.
            d.format = c.a_mask ? headless_rgb_format(16, 0x7C00, 0x3E0, 0x1F, c.a_mask)
                                : headless_rgb_format(16, 0xF800, 0x7E0, 0x1F, 0);
            ASSERT_EQ(plat_surface_create(gDirectDraw, d, &surface), PLAT_OK);
            page.surface = surface;
        }
        gRenderFeatures = features;
        gRenderFeatures.ColourKeyUsable = c.key_usable;
        gRenderFeatures.AlphaTestUsable = 1;
        gDeviceCaps[CAP_COLOUR_KEY] = c.colour_key_cap;
        render_reset_states();
        headless_d3d_clear_calls();
        TlVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}, {10, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 0},
                         {0, 10, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 1}};
        prim_draw(v, 3, nullptr, 0, surface ? &page : nullptr, nullptr, c.flags);
        Texts sent = d3d_texts();
        // The colour-key state is looked for exactly once or not at all, whatever other states are
        // sent.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "rs 41 1"), c.key_on ? 1 : 0) << c.name;
        // Each case's surface is released before the next is made.
        if (surface)
            plat_surface_release(surface);
    }
    gRenderFeatures = features;
    gDeviceCaps[CAP_COLOUR_KEY] = colour_key;
}

TEST_F(DeviceDraw, SecondIdenticalPrimitiveSendsNoStateAndEmptyOnesNothing)
{
    open_hardware();
    DevicePage tex;
    tex.make();
    TlVertex v[3] = {{0, 0, 0.5f, 1, 0x80808080u, 0, 0, 0}, {10, 0, 0.5f, 1, 0x80808080u, 0, 1, 0},
                     {0, 10, 0.5f, 1, 0x80808080u, 0, 0, 1}};
    const PrimFlags p = PRIM_LIT | PRIM_FLAT | PRIM_NO_ZWRITE | 0x1000 | 0x4000;
    prim_draw(v, 3, nullptr, 0, &tex.page, nullptr, p);
    // The first draw sets several states beyond the draw itself.
    EXPECT_GT(d3d_texts().size(), 2u);
    headless_d3d_clear_calls();
    prim_draw(v, 3, nullptr, 0, &tex.page, nullptr, p);
    // Every state already matches the cache, so the second draw sends only the draw.
    EXPECT_EQ(d3d_texts(), Texts{"draw 4 3"});
    headless_d3d_clear_calls();
    prim_draw(v, 0, nullptr, 0, nullptr, nullptr, PRIM_NO_ZTEST);
    // Zero and negative vertex counts send nothing, not even a draw.
    prim_draw(v, -2, nullptr, 0, nullptr, nullptr, PRIM_NO_ZTEST);
    EXPECT_TRUE(d3d_texts().empty());
    const u16 indices[3] = {2, 1, 0};
    prim_draw(v, 3, indices, 3, &tex.page, nullptr, p | PRIM_FAN);
    EXPECT_EQ(d3d_texts(), Texts{"draw-indexed 6 3 3"});
    // Indices are passed to the device in the order given.
    EXPECT_EQ(headless_d3d_calls().at(0).indices, (std::vector<u16>{2, 1, 0}));
}

TEST_F(DeviceDraw, DepthPullWithoutBiasNeverGoesBelowZero)
{
    open_hardware();
    OrderingTableNode* n = queue_rect(0, 0, 10, 10, 0.5f, 0xFFFFFFFFu, PRIM_ZBIAS);
    auto* v = addr_ptr<TlVertex>(n->vertices);
    v[0].z = 0.0001f;
    v[1].z = 0.0f;
    v[2].z = 1.0f;
    otable_flush();
    std::vector<TlVertex> sent = d3d_vertices(0);
    ASSERT_EQ(sent.size(), 4u);
    // The device has no bias, so the flush subtracts kDepthPull and clamps at zero. 0.0001 and 0
    // both end at 0, 1.0 becomes 1 - kDepthPull, and the fourth corner, left at 0.5, becomes 0.5 -
    // kDepthPull.
    EXPECT_EQ(sent[0].z, 0.0f);
    EXPECT_EQ(sent[1].z, 0.0f);
    EXPECT_EQ(sent[2].z, 1.0f - kDepthPull);
    EXPECT_EQ(sent[3].z, 0.5f - kDepthPull);
}

TEST_F(DeviceDraw, FlushOrderIsLayerThenBucketThenNewestAndEmptiesTheTable)
{
    open_hardware();
    // Vertex counts name the nodes.
    auto node = [](i32 count, u32 layer, u32 bucket) {
        OrderingTableNode* n = otable_alloc_node(count);
        ASSERT_NE(n, nullptr);
        otable_push(n, layer, bucket);
    };
    node(3, 0, 0);     // A
    node(4, 0, 0);     // B, after A in the same bucket
    node(5, 0, 2047);
    node(6, 2, 0);
    node(7, 1, 5);
    // Depth 1e9 clamps to bucket 2047, so node 8 comes before node 7 in layer 1's bucket 5.
    node(8, 1, otable_bucket(1e9f));
    OrderingTableNode* empty = otable_alloc_node(0);
    // A node with no vertices is linked first in bucket 0 but draws nothing.
    otable_push(empty, 0, 0);
    otable_flush();
    // Expected order: layer 2, then layer 1 far bucket before near, then layer 0 the same way,
    // with bucket 0's newest node 4 before 3.
    EXPECT_EQ(d3d_texts(), (Texts{"draw 4 6", "draw 4 8", "draw 4 7", "draw 4 5", "draw 4 4", "draw 4 3"}));
    headless_d3d_clear_calls();
    // The first flush emptied every head, so this one finds nothing to draw.
    otable_flush();
    EXPECT_TRUE(d3d_texts().empty()) << "a second flush draws nothing";
}

TEST_F(DeviceDraw, NodesFindTheirPageAndPaletteInTheBank)
{
    open_hardware();
    DevicePage tex;
    tex.make(true);
    u32 entries[256] = {};
    PlatPalette* device_palette = nullptr;
    ASSERT_EQ(plat_palette_create(gDirectDraw, entries, &device_palette), PLAT_OK);
    TexturePalette palette{1, 4, entries, 0, device_palette, nullptr, nullptr};
    gTextureBank.pages = &tex.page;
    gTextureBank.page_count = 1;
    gTextureBank.palettes = &palette;
    gTextureBank.palette_count = 1;
    // b is pushed before a, so a, the newest, is drawn first. b's page 3 is past the bank's single
    // page.
    OrderingTableNode* b = queue_rect(0, 0, 10, 10, 0.5f, 0xFFFFFFFFu, 0);
    b->page = 3;  // no such page: drawn untextured, after a
    OrderingTableNode* a = queue_rect(0, 0, 10, 10, 0.5f, 0xFFFFFFFFu, 0);
    a->page = 0;
    a->palette = 0;
    otable_flush();
    EXPECT_EQ(d3d_texts(), (Texts{"tex 0", "tss 0 1 2", "draw 6 4", "tss 0 1 1", "draw 6 4"}))
        << "an untextured node disables the texture stage";
    // Drawing a attaches its palette to the page and sets the device palette on the page's
    // surface.
    EXPECT_EQ(tex.page.attached, &palette);
    EXPECT_EQ(tex.surface->palette, device_palette);
    plat_palette_release(device_palette);
}

} // namespace
