/*
 * Runs each frame on one of two back ends, chosen by prim_software(): the software rasterizer,
 * which draws into gRenderTarget while it is locked into gFrameLock, or the 3D device, which draws
 * between begin_scene and end_scene. render_frame applies pending option changes, opens the frame,
 * draws the world, flushes the ordering table and closes it. render_present then shows the frame,
 * first copying the software device's memory frame to the back buffer. The clears and the backdrop
 * blit prepare colour and depth before a frame. render_reset_states sends the device's fixed
 * states and records the same values in gRenderStateCache.
 */
#include "render/render_frame.h"

#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "render/otable.h"
#include "render/prim.h"
#include "render/render_config.h"
#include "render/render_services.h"
#include "render/tex_colour.h"
#include "render/world_frame.h"

#include <cstring>

u32 gClearColour;
u8 gRenderPending;
PlatLock gFrameLock;

// The frame surface locked for the rasterizer, or the device's scene begun.
static bool frame_open()
{
    if (prim_software()) {
        if (plat_surface_lock(gRenderTarget, true, &gFrameLock) != PLAT_OK) {
            // A failed lock leaves gFrameLock zeroed, keeping its bits null outside a frame.
            gFrameLock = PlatLock{};
            return false;
        }
        return true;
    }
    return gDirect3D->begin_scene(gD3dDevice) == PLAT_OK;
}

static bool frame_close()
{
    if (prim_software()) {
        // Queued primitives are flushed while the surface is still locked; only then is it
        // unlocked and the lock zeroed.
        prim_flush();
        plat_surface_unlock(gRenderTarget);
        gFrameLock = PlatLock{};
        // The software close reports success whatever the unlock returns.
        return true;
    }
    return gDirect3D->end_scene(gD3dDevice) == PLAT_OK;
}

bool render_frame()
{
    // Start-up pictures can be shown before a display opens; there is
    // nothing to draw into then.
    if (!gDisplayOpen)
        return false;
    // The early return above leaves the flag set, so a change made with no display open is applied
    // at the first frame that has one.
    if (gRenderPending) {
        // Texture rebuilds go through the table while the bank is built
        // elsewhere.
        if (render_configure() == 1) {
            // The old bank is freed before the new one is parsed.
            gRender.texbank_free();
            gRender.texbank_parse();
        }
        // The states are resent after every reconfigure because they read gRenderFeatures
        // (bilinear, dither, perspective), which render_configure may have changed.
        render_reset_states();
        gRenderPending = 0;
    }
    // When the frame cannot be opened, nothing is drawn and the ordering table is not flushed.
    if (!frame_open())
        return false;
    world_draw_frame();
    otable_flush();
    // The frame's result is the close's result, so a failed end_scene reports false after
    // everything was drawn.
    return frame_close();
}

void render_draw_overlay_now()
{
    if (!gDisplayOpen) {
        // With no display, or a frame that cannot open, the table is emptied without drawing so
        // its nodes are not carried over.
        otable_clear();
        return;
    }
    if (!frame_open()) {
        otable_clear();
        return;
    }
    otable_flush();
    // The close's result is not checked here.
    frame_close();
}

void render_set_clear_colour(const u8* rgb)
{
    // Packs the bytes as 0x00RRGGBB. For example {0x20, 0x40, 0x80} gives 0x00204080, and null
    // gives 0.
    gClearColour = rgb ? static_cast<u32>(rgb[0]) << 16 | static_cast<u32>(rgb[1]) << 8 | rgb[2] : 0u;
}

static void fill_soft_depth()
{
    // Two bytes per pixel, each set to 0xFF, so every depth entry takes its largest value; a 640 x
    // 480 screen clears 614400 bytes.
    if (gSoftDepthBuffer)
        std::memset(gSoftDepthBuffer, 0xFF, static_cast<std::size_t>(gScreenMetrics.width) * gScreenMetrics.height * 2);
}

// A device clear of the whole screen; the depth only where there is one.
static void device_clear(bool target, u32 colour)
{
    bool depth = gDeviceCaps[CAP_ZBUFFER] != 0;
    u32 flags = (target ? CLEAR_TARGET : 0u) | (depth ? CLEAR_ZBUFFER : 0u);
    // With no colour to clear and no z-buffer there is nothing to clear, and the device is not
    // called.
    if (!flags)
        return;
    PlatRect whole{0, 0, static_cast<i32>(gScreenMetrics.width), static_cast<i32>(gScreenMetrics.height)};
    // One rectangle over the whole screen; depth is cleared to 1.0 and stencil to 0.
    gDirect3D->clear(gD3dViewport, &whole, 1, flags, colour, 1.0f, 0);
}

void render_clear()
{
    // Positive when a full-screen picture was just copied into the frame.
    i32 picture = gRender.pic_show();
    // pic_show has already run even when no display is open.
    if (!gDisplayOpen)
        return;
    if (prim_software()) {
        // A picture that was just copied in is not filled over, but the depth is cleared either
        // way.
        if (picture <= 0)
            plat_surface_fill(gRenderTarget, nullptr, tex_colour_to_pixel(gClearColour, gModePixelFormat));
        fill_soft_depth();
        return;
    }
    // Only the colour clear depends on the picture; the depth is cleared whenever there is a
    // z-buffer.
    device_clear(picture <= 0, gClearColour);
}

void render_clear_black()
{
    if (!gDisplayOpen)
        return;
    // The target is filled black on both back ends, so the device clear that follows only clears
    // depth.
    plat_surface_fill(gRenderTarget, nullptr, 0);
    if (prim_software())
        fill_soft_depth();
    else
        device_clear(false, 0);
}

void render_blit_backdrop(PlatSurface* surface)
{
    if (!gDisplayOpen)
        return;
    bool copied = false;
    if (surface) {
        plat_surface_page_lock(surface);
        copied = plat_surface_blt(gRenderTarget, nullptr, surface, nullptr, 0) == PLAT_OK;
        // Waits until the copy has finished before the source page is unlocked.
        while (plat_surface_blt_status(gRenderTarget) == PLAT_ERR_STILL_DRAWING) {
        }
        plat_surface_page_unlock(surface);
    }
    if (prim_software()) {
        // No surface, or a failed copy, leaves a black frame.
        if (!copied)
            plat_surface_fill(gRenderTarget, nullptr, 0);
        fill_soft_depth();
        return;
    }
    device_clear(!copied, 0);
}

// One attempt at showing the frame. The software device draws into memory,
// which is copied to the back buffer first; on a retry the copy's result does
// not stop the flip.
static u32 show_frame(bool retry)
{
    // A hardware device renders into the flipping chain itself and flips straight to the primary
    // surface.
    if (!gDeviceCaps[CAP_SOFTWARE_DEVICE])
        return plat_flip(gPrimarySurface, gRenderTarget, true);
    plat_surface_page_lock(gRenderTarget);
    u32 r = plat_surface_blt(gBackBuffer, nullptr, gRenderTarget, nullptr, 0);
    // Waits for the copy to finish before the source page is unlocked and the flip is made.
    while (plat_surface_blt_status(gBackBuffer) == PLAT_ERR_STILL_DRAWING) {
    }
    plat_surface_page_unlock(gRenderTarget);
    // On the first attempt a failed copy is returned, so render_present can recover from a lost
    // surface.
    if (r != PLAT_OK && !retry)
        return r;
    return plat_flip(gPrimarySurface, gBackBuffer, true);
}

u32 render_present()
{
    if (!gDisplayOpen)
        return PLAT_ERR_GENERIC;
    u32 r = show_frame(false);
    // Only a lost surface is retried, and only once; any other result is returned as it is.
    if (r != PLAT_ERR_SURFACE_LOST)
        return r;
    plat_restore_all(gDirectDraw);
    // Restored surfaces have lost their contents, so the retry shows the cleared frame, not the
    // drawn one.
    render_clear();
    return show_frame(true);
}

void render_reset_states()
{
    if (!gDisplayOpen || prim_software())
        return;
    const RenderFeatures& f = gRenderFeatures;
    const u8* caps = gDeviceCaps;
    // Clamped addressing when the device supports it, otherwise wrapping.
    u32 address = caps[CAP_CLAMP] ? ADDRESS_CLAMP : ADDRESS_WRAP;
    u32 filter = f.Bilinear ? FILTER_LINEAR : FILTER_POINT;
    u32 zbuffer = caps[CAP_ZBUFFER] ? 1u : 0u;
    u32 shade = caps[CAP_GOURAUD] ? SHADE_GOURAUD : SHADE_FLAT;
    // Pairs of state and value, sent in this order. Alpha testing is off, but its reference of 0
    // and its greater-than test mean that enabling it drops texels whose alpha is 0.
    const u32 states[][2] = {
        {RS_TEXTUREHANDLE, 0},
        {RS_ANTIALIAS, 0},
        {RS_TEXTUREADDRESS, address},
        {RS_TEXTUREPERSPECTIVE, f.Perspective},
        {RS_WRAPU, 0},
        {RS_WRAPV, 0},
        {RS_ZENABLE, zbuffer},
        {RS_FILLMODE, FILL_SOLID},
        {RS_SHADEMODE, shade},
        {RS_MONOENABLE, 0},
        {RS_ROP2, 13},
        {RS_PLANEMASK, 0xFFFFFFFFu},
        {RS_ZWRITEENABLE, zbuffer},
        {RS_ALPHATESTENABLE, 0},
        {RS_LASTPIXEL, 1},
        {RS_TEXTUREMAG, filter},
        {RS_TEXTUREMIN, filter},
        {RS_SRCBLEND, BLENDF_SRCALPHA},
        {RS_DESTBLEND, BLENDF_INVSRCALPHA},
        {RS_TEXTUREMAPBLEND, 2},
        {RS_CULLMODE, CULLMODE_NONE},
        {RS_ZFUNC, CMPF_LESSEQUAL},
        {RS_ALPHAREF, 0},
        {RS_ALPHAFUNC, CMPF_GREATER},
        {RS_DITHERENABLE, f.Dither},
        {RS_ALPHABLENDENABLE, 0},
        {RS_FOGENABLE, 0},
        {RS_SPECULARENABLE, 0},
        {RS_SUBPIXEL, 1},
        {RS_SUBPIXELX, 0},
        {RS_STIPPLEDALPHA, caps[CAP_STIPPLE_ONLY]},
        {RS_FOGCOLOR, 0},
        {RS_FOGTABLEMODE, FOGMODE_LINEAR},
        {RS_FOGTABLESTART, 0},
        {RS_FOGTABLEEND, 100},
        {RS_FOGTABLEDENSITY, 1},
        {RS_STIPPLEENABLE, 0},
        {RS_EDGEANTIALIAS, 0},
        {RS_COLORKEYENABLE, 0},
        {RS_BORDERCOLOR, 0},
        {RS_TEXTUREADDRESSU, address},
        {RS_TEXTUREADDRESSV, address},
        {RS_MIPMAPLODBIAS, 0},
        {RS_ZBIAS, 0},
        {RS_RANGEFOGENABLE, 0},
        {RS_ANISOTROPY, 1},
    };
    for (const auto& s : states)
        gDirect3D->set_render_state(gD3dDevice, s[0], s[1]);
    // All 32 stipple pattern rows are set to all ones.
    for (u32 i = 0; i < 32; ++i)
        gDirect3D->set_render_state(gD3dDevice, RS_STIPPLEPATTERN00 + i, 0xFFFFFFFFu);
    gDirect3D->set_texture(gD3dDevice, 0, nullptr);
    const u32 stage0[][2] = {
        {TSS_COLOROP, TOP_DISABLE},
        {TSS_COLORARG1, TA_TEXTURE},
        {TSS_COLORARG2, TA_CURRENT},
        {TSS_ALPHAOP, TOP_SELECTARG1},
        {TSS_ALPHAARG1, TA_TEXTURE},
        {TSS_ALPHAARG2, TA_CURRENT},
        {TSS_BUMPENVMAT00, 0},
        {TSS_BUMPENVMAT00 + 1, 0},
        {TSS_BUMPENVMAT00 + 2, 0},
        {TSS_BUMPENVMAT00 + 3, 0},
        {TSS_TEXCOORDINDEX, 0},
        {TSS_ADDRESS, address},
        {TSS_ADDRESSU, address},
        {TSS_ADDRESSV, address},
        {TSS_BORDERCOLOR, 0},
        {TSS_MAGFILTER, filter},
        {TSS_MINFILTER, filter},
        {TSS_MIPFILTER, TFILTER_NONE},
        {TSS_MIPMAPLODBIAS, 0},
        {TSS_MAXMIPLEVEL, 0},
        {TSS_MAXANISOTROPY, 1},
        {TSS_BUMPENVLSCALE, 0},
        {TSS_BUMPENVLOFFSET, 0},
    };
    for (const auto& s : stage0)
        gDirect3D->set_texture_stage_state(gD3dDevice, 0, s[0], s[1]);
    // Stage 1's colour and alpha are both disabled, so only stage 0 takes part.
    gDirect3D->set_texture_stage_state(gD3dDevice, 1, TSS_COLOROP, TOP_DISABLE);
    gDirect3D->set_texture_stage_state(gD3dDevice, 1, TSS_ALPHAOP, TOP_DISABLE);

    // The cache copies the values just sent, so it agrees with the device. Changing one of these
    // states above also needs the same change here.
    RenderStateCache& c = gRenderStateCache;
    c.z_enable = static_cast<u8>(zbuffer);
    c.shade_mode = shade;
    c.mono_enable = 0;
    c.z_write = static_cast<u8>(zbuffer);
    c.alpha_test = 0;
    c.src_blend = BLENDF_SRCALPHA;
    c.dest_blend = BLENDF_INVSRCALPHA;
    c.z_func = CMPF_LESSEQUAL;
    c.alpha_blend = 0;
    c.stipple = 0;
    c.colour_key = 0;
    c.z_bias = 0;
    c.texture = nullptr;
    c.colour_op = TOP_DISABLE;
    c.alpha_op = TOP_SELECTARG1;
}
