// The OpenGL device's operations on their own: what each state draws, the
// pixel-centre and perspective rules, textures (formats, colour key,
// palettes), the target's memory kept in step with the framebuffer, lost
// surfaces and the calls it refuses.
#include "tests/platform/gl_screen.h"

#include "display/screen_capture.h"

#include <functional>

namespace {

constexpr u32 kBlue = 0x000080;
constexpr u32 kCx = kScreenW / 2, kCy = kScreenH / 2;
const PlatPixelFormat kRgb565{32, PF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
const PlatPixelFormat kIndexed8{32, PF_RGB | PF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0};

class GlDevice : public GlScreen {
protected:
    void SetUp() override
    {
        GlScreen::SetUp();
        if (IsSkipped())
            return;
        open_gl();
        ASSERT_EQ(gDirect3D->begin_scene(gD3dDevice), PLAT_OK);
        clear(kBlue);
    }
    void TearDown() override
    {
        for (PlatSurface* s : textures_)
            plat_surface_release(s);
        for (PlatPalette* p : palettes_)
            plat_palette_release(p);
        GlScreen::TearDown();
    }

    static void rs(u32 state, u32 value) { ASSERT_EQ(gDirect3D->set_render_state(gD3dDevice, state, value), PLAT_OK); }
    static void tss(u32 state, u32 value)
    {
        ASSERT_EQ(gDirect3D->set_texture_stage_state(gD3dDevice, 0, state, value), PLAT_OK);
    }
    static void clear(u32 colour)
    {
        PlatRect all{0, 0, static_cast<i32>(kScreenW), static_cast<i32>(kScreenH)};
        ASSERT_EQ(gDirect3D->clear(gD3dViewport, &all, 1, CLEAR_TARGET | CLEAR_ZBUFFER, colour, 1.0f, 0), PLAT_OK);
    }
    static u32 fan(const std::vector<TlVertex>& v, u32 type = PT_TRIANGLEFAN)
    {
        return gDirect3D->draw_primitive(gD3dDevice, type, FVF_TLVERTEX, v.data(), static_cast<u32>(v.size()), 0);
    }
    // A rectangle; the left edge's vertices take `left`, the right's `right`.
    static std::vector<TlVertex> rect(float x0, float y0, float x1, float y1, float z, u32 left, u32 right,
                                      float rhw_left = 1.0f, float rhw_right = 1.0f)
    {
        return {TlVertex{x0, y0, z, rhw_left, left, 0, 0.0f, 0.0f}, TlVertex{x1, y0, z, rhw_right, right, 0, 1.0f, 0.0f},
                TlVertex{x1, y1, z, rhw_right, right, 0, 1.0f, 1.0f}, TlVertex{x0, y1, z, rhw_left, left, 0, 0.0f, 1.0f}};
    }
    static void quad(float z, u32 colour) { ASSERT_EQ(fan(rect(0, 0, kScreenW, kScreenH, z, colour, colour)), PLAT_OK); }

    // A texture surface of the format with the texels as given, row-major.
    PlatSurface* texture(const PlatPixelFormat& format, u32 w, u32 h, const std::vector<u32>& texels)
    {
        PlatSurfaceDesc d{};
        d.size = sizeof d;
        d.flags = SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT | SD_CAPS;
        d.width = w;
        d.height = h;
        d.format = format;
        d.caps = SC_TEXTURE;
        PlatSurface* s = nullptr;
        EXPECT_EQ(plat_surface_create(gDirectDraw, d, &s), PLAT_OK);
        if (!s)
            return nullptr;
        PlatLock lock{};
        EXPECT_EQ(plat_surface_lock(s, true, &lock), PLAT_OK);
        u32 bytes = format.bit_count / 8;
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x)
                std::memcpy(lock.bits + y * lock.pitch + x * bytes, &texels[y * w + x], bytes);
        plat_surface_unlock(s);
        textures_.push_back(s);
        return s;
    }
    static void textured()
    {
        tss(TSS_COLOROP, TOP_SELECTARG1);
        tss(TSS_COLORARG1, TA_TEXTURE);
        tss(TSS_ALPHAOP, TOP_SELECTARG1);
        tss(TSS_ALPHAARG1, TA_TEXTURE);
    }
    // A red 1 x 1 texture, bound and drawn over the whole frame.
    PlatSurface* draw_red()
    {
        textured();
        PlatSurface* red = texture(kRgb565, 1, 1, {0xF800});
        EXPECT_EQ(gDirect3D->set_texture(gD3dDevice, 0, red), PLAT_OK);
        quad(0.5f, 0xFFFFFFFF);
        return red;
    }

    std::vector<PlatSurface*> textures_;
    std::vector<PlatPalette*> palettes_;
};

// Each case draws on a dark blue frame with a depth of 1.0 and the device's
// states as it opened them, then reads the frame's centre.
TEST_F(GlDevice, EveryStateDrawsWhatItNames)
{
    struct Case {
        const char* name;
        std::function<void()> draw;
        u32 expected;
    } cases[] = {
        {"gouraud mixes the edges", [] { fan(rect(0, 0, kScreenW, kScreenH, 0.5f, 0xFFFF0000, 0xFF0000FF)); },
         0x800080},
        {"flat takes each triangle's first vertex",
         [] {
             rs(RS_SHADEMODE, SHADE_FLAT);
             std::vector<TlVertex> v = rect(0, 0, kScreenW, kScreenH, 0.5f, 0xFFFF0000, 0xFF0000FF);
             fan({v[0], v[1], v[2], v[0], v[2], v[3]}, PT_TRIANGLELIST);
         },
         0xFF0000},
        {"src alpha, inverse src alpha",
         [] {
             rs(RS_ALPHABLENDENABLE, 1), rs(RS_SRCBLEND, BLENDF_SRCALPHA), rs(RS_DESTBLEND, BLENDF_INVSRCALPHA);
             quad(0.5f, 0x80FF0000);
         },
         0x800040},
        {"one, inverse src alpha",
         [] {
             rs(RS_ALPHABLENDENABLE, 1), rs(RS_SRCBLEND, BLENDF_ONE), rs(RS_DESTBLEND, BLENDF_INVSRCALPHA);
             quad(0.5f, 0x80800000);
         },
         0x800040},
        {"one, one",
         [] {
             rs(RS_ALPHABLENDENABLE, 1), rs(RS_SRCBLEND, BLENDF_ONE), rs(RS_DESTBLEND, BLENDF_ONE);
             quad(0.5f, 0x80800000);
         },
         0x800080},
        {"src alpha, one",
         [] {
             rs(RS_ALPHABLENDENABLE, 1), rs(RS_SRCBLEND, BLENDF_SRCALPHA), rs(RS_DESTBLEND, BLENDF_ONE);
             quad(0.5f, 0x80FF0000);
         },
         0x800080},
        {"alpha test greater than 0 drops alpha 0",
         [] {
             rs(RS_ALPHATESTENABLE, 1), rs(RS_ALPHAFUNC, CMPF_GREATER), rs(RS_ALPHAREF, 0);
             tss(TSS_ALPHAOP, TOP_SELECTARG2);
             tss(TSS_COLOROP, TOP_SELECTARG2);
             quad(0.5f, 0x00FF0000);
             quad(0.5f, 0x0100FF00);
         },
         0x00FF00},
        {"less-or-equal keeps the nearer", [] { quad(0.25f, 0xFF00FF00), quad(0.75f, 0xFFFF0000); }, 0x00FF00},
        {"always draws the farther",
         [] { quad(0.25f, 0xFF00FF00), rs(RS_ZFUNC, CMPF_ALWAYS), quad(0.75f, 0xFFFF0000); },
         0xFF0000},
        {"no depth write leaves the far one room",
         [] { rs(RS_ZWRITEENABLE, 0), quad(0.25f, 0xFF00FF00), rs(RS_ZWRITEENABLE, 1), quad(0.75f, 0xFFFF0000); },
         0xFF0000},
        {"no depth test draws in order", [] { rs(RS_ZENABLE, 0), quad(0.25f, 0xFF00FF00), quad(0.75f, 0xFFFF0000); },
         0xFF0000},
        {"z bias wins a strictly-less test on the same plane",
         [] { quad(0.5f, 0xFF00FF00), rs(RS_ZFUNC, 2), rs(RS_ZBIAS, 16), quad(0.5f, 0xFFFF0000); }, 0xFF0000},
        {"without bias the same plane fails strictly-less",
         [] { quad(0.5f, 0xFF00FF00), rs(RS_ZFUNC, 2), quad(0.5f, 0xFFFF0000); }, 0x00FF00},
        // The rectangle's corners run clockwise on the screen.
        {"culling clockwise hides it", [] { rs(RS_CULLMODE, 2), quad(0.5f, 0xFFFF0000); }, kBlue},
        {"culling counter-clockwise keeps it", [] { rs(RS_CULLMODE, 3), quad(0.5f, 0xFFFF0000); }, 0xFF0000},
    };
    for (const Case& c : cases) {
        render_reset_states();
        tss(TSS_COLOROP, TOP_DISABLE);
        clear(kBlue);
        c.draw();
        EXPECT_TRUE(near(rgb(kCx, kCy), c.expected, 10)) << c.name << ": " << std::hex << rgb(kCx, kCy);
    }
}

// Pixel centres lie on whole coordinates: a rectangle from 10 to 20 covers
// pixels 10 to 19.
TEST_F(GlDevice, RectangleCoversThePixelsWhoseCentresItHolds)
{
    ASSERT_EQ(fan(rect(10, 10, 20, 20, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF)), PLAT_OK);
    for (u32 at : {10u, 19u}) {
        EXPECT_EQ(rgb(at, 15), 0xFFFFFFu) << at;
        EXPECT_EQ(rgb(15, at), 0xFFFFFFu) << at;
    }
    for (u32 at : {9u, 20u}) {
        EXPECT_NE(rgb(at, 15), 0xFFFFFFu) << at;
        EXPECT_NE(rgb(15, at), 0xFFFFFFu) << at;
    }
}

// The right edge is three times as far as the left: at 65% of the way
// across, perspective-correct u is 0.38 (the red half) where an affine
// one would be 0.65 (the green half).
TEST_F(GlDevice, TextureCoordinatesFollowPerspective)
{
    PlatSurface* t = texture(kRgb565, 2, 1, {0xF800, 0x07E0});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(gDirect3D->set_texture(gD3dDevice, 0, t), PLAT_OK);
    textured();
    ASSERT_EQ(fan(rect(0, 0, 200, kScreenH, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF, 1.0f, 1.0f / 3.0f)), PLAT_OK);
    EXPECT_EQ(rgb(130, kCy), 0xFF0000u);
    EXPECT_EQ(rgb(160, kCy), 0x00FF00u);
}

// Texel 0 is keyed; the key is taken on the texel nearest the sample, so it
// holds under bilinear filtering too, and only while the state is on. The
// probes sit on texel centres, where wrapped filtering adds nothing.
TEST_F(GlDevice, ColourKeyDropsKeyedTexelsUnderEitherFilter)
{
    PlatSurface* t = texture(kRgb565, 2, 1, {0x0000, 0xFFFF});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(plat_surface_set_color_key(t, 0, 0), PLAT_OK);
    ASSERT_EQ(gDirect3D->set_texture(gD3dDevice, 0, t), PLAT_OK);
    textured();
    for (u32 filter : {FILTER_POINT, FILTER_LINEAR}) {
        for (u32 key : {1u, 0u}) {
            clear(kBlue);
            rs(RS_TEXTUREMAG, filter);
            rs(RS_TEXTUREMIN, filter);
            rs(RS_COLORKEYENABLE, key);
            quad(0.5f, 0xFFFFFFFF);
            EXPECT_EQ(rgb(kScreenW / 4, kCy), key ? 0x000084u : 0u) << "filter " << filter << " key " << key;
            EXPECT_EQ(rgb(kScreenW * 3 / 4, kCy), 0xFFFFFFu) << "filter " << filter << " key " << key;
        }
    }
}

// Formats with alpha keep it, alpha-modulated by the diffuse colour; an
// indexed texture shows its palette and, after the entries change, the new
// colours at the next draw.
TEST_F(GlDevice, TextureFormatsAndPalettesReachTheFrame)
{
    const PlatPixelFormat* formats;
    u32 count = plat_gl_texture_formats(&formats);
    ASSERT_EQ(count, 5u);
    const PlatPixelFormat& argb8888 = formats[3];
    PlatSurface* alpha = texture(argb8888, 1, 1, {0x80FF0000});
    rs(RS_ALPHABLENDENABLE, 1);
    rs(RS_SRCBLEND, BLENDF_SRCALPHA);
    rs(RS_DESTBLEND, BLENDF_INVSRCALPHA);
    ASSERT_EQ(gDirect3D->set_texture(gD3dDevice, 0, alpha), PLAT_OK);
    textured();
    quad(0.5f, 0xFFFFFFFF);
    EXPECT_TRUE(near(rgb(kCx, kCy), 0x800040, 10)) << std::hex << rgb(kCx, kCy);
    rs(RS_ALPHABLENDENABLE, 0);

    u32 entries[256] = {};
    entries[1] = 0x0000FF; // bytes R, G, B
    PlatPalette* palette = nullptr;
    ASSERT_EQ(plat_palette_create(gDirectDraw, entries, &palette), PLAT_OK);
    palettes_.push_back(palette);
    PlatSurface* indexed = texture(kIndexed8, 1, 1, {1});
    ASSERT_EQ(plat_surface_set_palette(indexed, palette), PLAT_OK);
    ASSERT_EQ(gDirect3D->set_texture(gD3dDevice, 0, indexed), PLAT_OK);
    quad(0.5f, 0xFFFFFFFF);
    EXPECT_EQ(rgb(kCx, kCy), 0xFF0000u);
    const u32 green = 0x00FF00;
    ASSERT_EQ(plat_palette_set_entries(palette, 1, 1, &green), PLAT_OK);
    quad(0.5f, 0xFFFFFFFF);
    EXPECT_EQ(rgb(kCx, kCy), 0x00FF00u);
}

// A texture released between scenes is bound no longer: the next scene's
// untextured draw neither reads it nor draws it.
TEST_F(GlDevice, ATextureReleasedBetweenScenesIsNotBoundInTheNext)
{
    PlatSurface* red = draw_red();
    ASSERT_EQ(rgb(kCx, kCy), 0xFF0000u);
    textures_.pop_back();
    ASSERT_EQ(gDirect3D->end_scene(gD3dDevice), PLAT_OK);
    plat_surface_release(red);
    ASSERT_EQ(gDirect3D->begin_scene(gD3dDevice), PLAT_OK);
    clear(kBlue);
    tss(TSS_COLOROP, TOP_DISABLE);
    quad(0.5f, 0xFFFFFFFF);
    EXPECT_EQ(rgb(kCx, kCy), 0xFFFFFFu);
}

// A surface made where a released one was gets its own upload, and evicted
// textures come back at the next draw.
TEST_F(GlDevice, UploadsFollowTheSurfacesTheyWereMadeFrom)
{
    PlatSurface* red = draw_red();
    ASSERT_EQ(rgb(kCx, kCy), 0xFF0000u);
    textures_.pop_back();
    plat_surface_release(red);
    ASSERT_EQ(gDirect3D->end_scene(gD3dDevice), PLAT_OK);
    ASSERT_EQ(gDirect3D->begin_scene(gD3dDevice), PLAT_OK);
    PlatSurface* green = texture(kRgb565, 1, 1, {0x07E0});
    ASSERT_EQ(gDirect3D->set_texture(gD3dDevice, 0, green), PLAT_OK);
    quad(0.5f, 0xFFFFFFFF);
    EXPECT_EQ(rgb(kCx, kCy), 0x00FF00u);
    ASSERT_EQ(plat_evict_managed_textures(gDirectDraw), PLAT_OK);
    clear(kBlue);
    quad(0.5f, 0xFFFFFFFF);
    EXPECT_EQ(rgb(kCx, kCy), 0x00FF00u);
}

// What is written to the target's memory (a stretched blit, a colour fill)
// is under what is drawn next; what is drawn is in memory for a lock and a
// screenshot, and the present shows it through the gamma ramp.
TEST_F(GlDevice, TargetMemoryAndFramebufferStayInStep)
{
    PlatSurfaceDesc d{};
    d.size = sizeof d;
    d.flags = SD_WIDTH | SD_HEIGHT | SD_CAPS;
    d.width = 2;
    d.height = 1;
    d.caps = SC_OFFSCREEN;
    PlatSurface* picture = nullptr;
    ASSERT_EQ(plat_surface_create(gDirectDraw, d, &picture), PLAT_OK);
    PlatLock lock{};
    ASSERT_EQ(plat_surface_lock(picture, true, &lock), PLAT_OK);
    const u16 texels[2] = {0xFFFF, 0x07E0};
    std::memcpy(lock.bits, texels, sizeof texels);
    plat_surface_unlock(picture);
    ASSERT_EQ(plat_surface_blt(gRenderTarget, nullptr, picture, nullptr, 0), PLAT_OK);
    PlatRect corner{0, 0, 8, 8};
    ASSERT_EQ(plat_surface_fill(gRenderTarget, &corner, 0x001F), PLAT_OK);
    ASSERT_EQ(fan(rect(100, 50, 140, 150, 0.5f, 0xFFFF0000, 0xFFFF0000)), PLAT_OK);
    EXPECT_EQ(rgb(50, kCy), 0xFFFFFFu) << "the blit's left half";
    EXPECT_EQ(rgb(250, kCy), 0x00FF00u) << "the blit's right half";
    EXPECT_EQ(rgb(4, 4), 0x0000FFu) << "the fill";
    EXPECT_EQ(rgb(120, kCy), 0xFF0000u) << "the draw";
    ASSERT_EQ(fan(rect(180, 50, 220, 150, 0.5f, 0xFF00FF00, 0xFF00FF00)), PLAT_OK);
    ASSERT_TRUE(screen_capture_tga(dir.file("shot.tga").c_str(), gDirectDraw, gRenderTarget));
    std::string shot = dir.read("shot.tga");
    ASSERT_EQ(shot.size(), 18u + kScreenW * kScreenH * 3);
    EXPECT_EQ(shot.substr(18 + (kCy * kScreenW + 200) * 3, 3), std::string("\0\xFC\0", 3)) << "the screenshot, BGR";
    ASSERT_EQ(gDirect3D->end_scene(gD3dDevice), PLAT_OK);

    PlatGammaRamp inverse;
    for (u32 i = 0; i < 256; ++i)
        inverse.red[i] = inverse.green[i] = inverse.blue[i] = static_cast<u16>((255 - i) * 257);
    ASSERT_EQ(plat_gamma_set(gPrimarySurface, inverse, 0), PLAT_OK);
    ASSERT_EQ(plat_flip(gPrimarySurface, gRenderTarget, true), PLAT_OK);
    u32 shown = 0;
    ASSERT_TRUE(plat_presented_pixel(gDirectDraw, 120, kCy, &shown));
    EXPECT_EQ(shown, 0x07FFu) << "red through the inverse ramp is cyan";
    plat_surface_release(picture);
}

TEST_F(GlDevice, LostTargetFailsScenesAndDrawsUntilRestored)
{
    headless_display_lose_surfaces();
    EXPECT_EQ(gDirect3D->begin_scene(gD3dDevice), PLAT_ERR_SURFACE_LOST);
    EXPECT_EQ(fan(rect(0, 0, 10, 10, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF)), PLAT_ERR_SURFACE_LOST);
    EXPECT_EQ(plat_flip(gPrimarySurface, gRenderTarget, true), PLAT_ERR_SURFACE_LOST);
    ASSERT_EQ(plat_restore_all(gDirectDraw), PLAT_OK);
    EXPECT_EQ(gDirect3D->begin_scene(gD3dDevice), PLAT_OK);
    EXPECT_EQ(fan(rect(0, 0, 10, 10, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF)), PLAT_OK);
    EXPECT_EQ(plat_flip(gPrimarySurface, gRenderTarget, true), PLAT_OK);
}

// A reopen makes a new context, whose texture names may be the old ones
// again: a surface of the old display binds nothing there, so neither its
// texels nor those of the new texture that took its name are drawn for it.
TEST_F(GlDevice, SurfacesOfTheOldDisplayAreNotDrawnAfterAReopen)
{
    PlatSurface* old = draw_red();
    ASSERT_EQ(rgb(kCx, kCy), 0xFF0000u);
    ASSERT_EQ(gDirect3D->end_scene(gD3dDevice), PLAT_OK);
    ASSERT_TRUE(disp_reopen());
    ASSERT_EQ(gDirect3D->begin_scene(gD3dDevice), PLAT_OK);
    clear(kBlue);
    textured();
    PlatSurface* now = texture(kRgb565, 1, 1, {0x07E0});
    ASSERT_EQ(gDirect3D->set_texture(gD3dDevice, 0, now), PLAT_OK);
    ASSERT_EQ(fan(rect(0, 0, kCx, kScreenH, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF)), PLAT_OK);
    EXPECT_EQ(gDirect3D->set_texture(gD3dDevice, 0, old), PLAT_ERR_SURFACE_LOST);
    ASSERT_EQ(fan(rect(kCx, 0, kScreenW, kScreenH, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF)), PLAT_OK);
    EXPECT_EQ(rgb(kCx / 2, kCy), 0x00FF00u);
    EXPECT_EQ(rgb(kCx + kCx / 2, kCy), 0xFFFFFFu) << "drawn untextured";
}

// The calls the recording device refuses are refused here too, and an index
// past the vertices is refused rather than read.
TEST_F(GlDevice, MalformedCallsAreRefused)
{
    std::vector<TlVertex> v = rect(0, 0, 10, 10, 0.5f, 0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(gDirect3D->draw_primitive(gD3dDevice, PT_TRIANGLEFAN, 0x142, v.data(), 4, 0), PLAT_ERR_INVALID);
    PlatRect all{0, 0, 10, 10};
    EXPECT_EQ(gDirect3D->clear(gD3dViewport, &all, 0, CLEAR_TARGET, 0, 1.0f, 0), PLAT_ERR_INVALID);
    const u16 indices[3] = {0, 1, 4};
    EXPECT_EQ(gDirect3D->draw_indexed_primitive(gD3dDevice, PT_TRIANGLELIST, FVF_TLVERTEX, v.data(), 4, indices, 3, 0),
              PLAT_ERR_INVALID);
    const u16 good[3] = {0, 1, 2};
    EXPECT_EQ(gDirect3D->draw_indexed_primitive(gD3dDevice, PT_TRIANGLELIST, FVF_TLVERTEX, v.data(), 4, good, 3, 0),
              PLAT_OK);
}

} // namespace

namespace {

class GlChoice : public GlScreen {};

// With no device named in the settings the OpenGL device opens where it is
// drawn in hardware, the software device where this machine's GL renders in
// software (llvmpipe here, without a GPU) or the device cannot be made;
// named, it opens whenever it can be made.
TEST_F(GlChoice, OpensWhenNamedOrDrawnInHardwareAndFallsBackToTheSoftwareDevice)
{
    bool in_software = plat_gl_in_software();
    std::string gl = reg_guid_text(&kPlatGlDeviceGuid);
    struct Case {
        bool named, fails, drawn_by_gl;
    } cases[] = {
        {false, false, !in_software},
        {false, true, false},
        {true, false, true},
        {true, true, false},
    };
    for (const Case& c : cases) {
        headless_display_set_drivers({headless_gl_driver(kScreenW, kScreenH)});
        headless_display_faults().device_create_fails = c.fails;
        ASSERT_TRUE(disp_enumerate());
        ASSERT_TRUE(disp_open_choice("", c.named ? gl.c_str() : "", 16, 16, {kScreenW, kScreenH},
                                     {kScreenW, kScreenH}))
            << c.named << c.fails;
        EXPECT_EQ(gD3dDevice != nullptr, c.drawn_by_gl) << c.named << c.fails;
        EXPECT_EQ(prim_software(), !c.drawn_by_gl) << c.named << c.fails;
        disp_free_drivers();
    }
}

// What makes an OpenGL one that renders in software.
TEST(GlRenderer, SoftwareRenderersAreKnownByNameOrByNoAcceleration)
{
    struct Case {
        const char* renderer;
        bool accelerated, in_software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true, true},
        {"softpipe", true, true},
        {"Software Rasterizer (swrast)", true, true},
        {"LLVMPIPE", true, true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", true, false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", true, false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false, true},
        {"", true, false},
        {nullptr, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat_gl_renderer_in_software(c.renderer, c.accelerated), c.in_software)
            << (c.renderer ? c.renderer : "(none)") << " " << c.accelerated;
}

} // namespace
