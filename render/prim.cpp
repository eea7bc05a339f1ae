/*
 * Turns each primitive's flag word into either device render states or rasterizer flags, and draws
 * it. prim_draw picks the back end through prim_software. The software path builds a target from
 * the locked frame, then either queues the draw for prim_flush when more than one worker thread
 * runs or rasterizes it at once. The device path sends only the states that differ from
 * gRenderStateCache, then draws a fan or a list, indexed or not. prim_draw_node resolves a queued
 * node's addresses and bank indices before calling prim_draw.
 */
#include "render/prim.h"

#include "core/addr_space.h"
#include "core/work_pool.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "raster/raster_queue.h"
#include "render/otable.h"
#include "render/render_config.h"
#include "render/render_frame.h"
#include "render/texbank.h"

TlVertex gVertexBuffer[kVertexBufferSize];
RenderStateCache gRenderStateCache;

RasterFlags prim_raster_flags(PrimFlags p)
{
    RasterFlags f = 0;
    if (p & PRIM_LIT)
        f |= RASTER_FLAG_LIT;
    if (p & PRIM_FLAT)
        f |= RASTER_FLAG_FLAT;
    if (p & PRIM_COLOURKEY)
        f |= RASTER_FLAG_COLOURKEY;
    if (p & PRIM_NO_ZTEST)
        f |= RASTER_FLAG_NO_ZTEST;
    if (p & PRIM_NO_ZWRITE)
        f |= RASTER_FLAG_NO_ZWRITE;
    // The alpha selector lands in raster bits 5–6 and the blend selector in bits 7–8; e.g. blend 2
    // (0x2000) gives (2 & 3) << 7 = 0x100.
    f |= ((p >> PRIM_ALPHA_SHIFT) & 3) << 5;
    f |= ((p >> PRIM_BLEND_SHIFT) & 3) << 7;
    if (!(p & PRIM_MONO))
        f |= RASTER_FLAG_COLOURED;
    return f;
}

bool prim_software()
{
    return gDeviceCaps[CAP_SOFTWARE_RASTERIZER] != 0;
}

// The value is cast to the field's type before comparing, so the u8 fields compare and store the
// truncated value.
template <class T>
static void send_state(u32 state, T& cached, u32 value)
{
    if (cached == static_cast<T>(value))
        return;
    gDirect3D->set_render_state(gD3dDevice, state, value);
    cached = static_cast<T>(value);
}

// Same caching, for texture stage 0.
static void send_stage0(u32 state, u32& cached, u32 value)
{
    if (cached == value)
        return;
    gDirect3D->set_texture_stage_state(gD3dDevice, 0, state, value);
    cached = value;
}

// Whether the colour key drops the key texels of the bound page: asked of
// its surface's format when the binding changes, not at every draw.
static bool sBoundPageColourKeyed;

// False for a null surface or when its pixel format can't be read.
static bool colour_keyed(PlatSurface* surface)
{
    PlatPixelFormat format{};
    return surface && plat_surface_pixel_format(surface, &format) == PLAT_OK && render_colour_keys(format);
}

static void apply_states(TexturePage* page, const TexturePalette* palette, PrimFlags p)
{
    RenderStateCache& c = gRenderStateCache;
    const RenderFeatures& f = gRenderFeatures;
    // Keying is wanted for PRIM_COLOURKEY unless bit 15 of the alpha selector is set, and then
    // only where the device can key this page.
    bool key = (p & PRIM_COLOURKEY) && !(p & PRIM_ALPHA_NO_KEY);
    if (!page) {
        send_stage0(TSS_COLOROP, c.colour_op, TOP_DISABLE);
        key = key && f.ColourKeyUsable;
    } else {
        // The palette is attached only when it differs from the one last attached, and the texture
        // is rebound only when the cached binding differs; the page's key test is redone only on
        // rebinding.
        if (palette && palette != page->attached) {
            plat_surface_set_palette(page->surface, palette->palette);
            page->attached = palette;
        }
        if (c.texture != page->surface) {
            gDirect3D->set_texture(gD3dDevice, 0, page->surface);
            c.texture = page->surface;
            sBoundPageColourKeyed = colour_keyed(page->surface);
        }
        key = key && (f.ColourKeyUsable || sBoundPageColourKeyed);
        bool modulate = (p & PRIM_LIT) && gDeviceCaps[CAP_MODULATE];
        send_stage0(TSS_COLOROP, c.colour_op, modulate ? TOP_MODULATE : TOP_SELECTARG1);
    }
    bool flat = (p & PRIM_FLAT) || !gDeviceCaps[CAP_GOURAUD];
    send_state(RS_SHADEMODE, c.shade_mode, flat ? SHADE_FLAT : SHADE_GOURAUD);
    send_state(RS_MONOENABLE, c.mono_enable, (p & PRIM_MONO) != 0);
    send_state(RS_COLORKEYENABLE, c.colour_key, key);
    // Depth is off only when both PRIM_NO_ZTEST and PRIM_NO_ZWRITE are set; with PRIM_NO_ZTEST
    // alone the test stays on but always passes, so depth is still written.
    send_state(RS_ZENABLE, c.z_enable, (p & (PRIM_NO_ZTEST | PRIM_NO_ZWRITE)) != (PRIM_NO_ZTEST | PRIM_NO_ZWRITE));
    send_state(RS_ZWRITEENABLE, c.z_write, !(p & PRIM_NO_ZWRITE));
    send_state(RS_ZFUNC, c.z_func, (p & PRIM_NO_ZTEST) ? CMPF_ALWAYS : CMPF_LESSEQUAL);
    send_state(RS_ALPHATESTENABLE, c.alpha_test, (p & PRIM_COLOURKEY) && f.AlphaTestUsable);
    // Bias 16 only when asked for and the device has it; otherwise prim_draw pulls the vertices
    // instead.
    send_state(RS_ZBIAS, c.z_bias, (p & PRIM_ZBIAS) && gDeviceCaps[CAP_ZBIAS] ? 16u : 0u);
    u32 blend = (p >> PRIM_BLEND_SHIFT) & 3;
    // Stipple-only devices get stippling in place of alpha blending.
    if (gDeviceCaps[CAP_STIPPLE_ONLY])
        send_state(RS_STIPPLEENABLE, c.stipple, blend != 0);
    else
        send_state(RS_ALPHABLENDENABLE, c.alpha_blend, blend != 0);
    if (blend != 0) {
        // Indexed by blend selector: 1 is source alpha over inverse source alpha (source ONE under
        // HalfBlend), 2 is one plus one, 3 is source alpha plus one; entry 0 is never read.
        static const u32 kSource[4] = {0, BLENDF_SRCALPHA, BLENDF_ONE, BLENDF_SRCALPHA};
        static const u32 kDest[4] = {0, BLENDF_INVSRCALPHA, BLENDF_ONE, BLENDF_ONE};
        u32 source = blend == 1 && f.HalfBlend ? BLENDF_ONE : kSource[blend];
        send_state(RS_SRCBLEND, c.src_blend, source);
        send_state(RS_DESTBLEND, c.dest_blend, kDest[blend]);
    }
    // Indexed by the alpha selector: 0 and 2 select argument 1, 1 selects argument 2, 3 modulates
    // them.
    static const u32 kAlphaOp[4] = {TOP_SELECTARG1, TOP_SELECTARG2, TOP_SELECTARG1, TOP_MODULATE};
    send_stage0(TSS_ALPHAOP, c.alpha_op, kAlphaOp[(p >> PRIM_ALPHA_SHIFT) & 3]);
}

// The page's texels as the rasterizer reads them: 16-bit texels in the
// screen's layout, or 32-bit alpha texels for the classes that have them.
static RasterPage raster_page(const TexturePage& page)
{
    // The low 7 bits of the page type pick its texture class; a class out of range gets 2-byte
    // texels.
    u32 texel_class = page.type & 0x7F;
    bool wide = texel_class < kTextureClasses && gTextureClasses[texel_class].format->bit_count == 32;
    return RasterPage{page.buffer, wide ? 4u : 2u, 0};
}

// The software draws of the locked frame, waiting for prim_flush.
static RasterQueue sFrameDraws;

void prim_flush()
{
    raster_queue_flush(sFrameDraws);
}

void prim_draw(TlVertex* v, i32 count, const u16* indices, u32 index_count, TexturePage* page,
               const TexturePalette* palette, PrimFlags p)
{
    if (count <= 0 || !v)
        return;
    // The pull below changes the caller's array: z 0.5 becomes about 0.49976, and any z under
    // 1/4096 becomes 0.
    bool software = prim_software();
    // The rasterizer has no bias either, so coplanar decals would fight.
    if ((p & PRIM_ZBIAS) && (software || !gDeviceCaps[CAP_ZBIAS]))
        for (i32 i = 0; i < count; ++i)
            v[i].z = v[i].z - kDepthPull > 0.0f ? v[i].z - kDepthPull : 0.0f;
    if (software) {
        // Nothing to draw into outside a locked frame.
        if (!gFrameLock.bits)
            return;
        // A pitch beyond i32 reads as negative and bounds the target to nothing.
        const RasterTarget target{reinterpret_cast<u16*>(gFrameLock.bits), gSoftDepthBuffer,
                                  static_cast<i32>(gFrameLock.pitch >> 1), static_cast<i32>(gScreenMetrics.width),
                                  static_cast<i32>(gFrameLock.width), static_cast<i32>(gFrameLock.height)};
        // Without a page or its texel buffer, the rasterizer is given no page.
        RasterPage texels{};
        const RasterPage* raster_page_arg = nullptr;
        if (page && page->buffer) {
            texels = raster_page(*page);
            raster_page_arg = &texels;
        }
        // With more than one worker thread, the draw waits in sFrameDraws until prim_flush, and
        // this call returns having drawn nothing.
        if (work_pool_threads() > 1) {
            raster_queue_push(sFrameDraws, gScreen565, target, raster_page_arg, v, count, p & PRIM_FAN,
                              prim_raster_flags(p));
            return;
        }
        using Entry = void (*)(const RasterTarget&, const RasterPage*, const TlVertex*, i32, u32, RasterFlags);
        // Picks the rasterizer entry that matches the screen's 16-bit layout.
        Entry draw = gScreen565 ? static_cast<Entry>(raster_draw_polygons_565)
                                : static_cast<Entry>(raster_draw_polygons_555);
        draw(target, raster_page_arg, v, count, p & PRIM_FAN, prim_raster_flags(p));
        return;
    }
    // No device is open, so nothing is drawn and no state changes.
    if (!gD3dDevice)
        return;
    apply_states(page, palette, p);
    u32 type = (p & PRIM_FAN) ? PT_TRIANGLEFAN : PT_TRIANGLELIST;
    // The device is told not to clip, light or update extents for these screen-space vertices.
    const u32 flags = DP_DONOTCLIP | DP_DONOTUPDATEEXTENTS | DP_DONOTLIGHT;
    if (indices)
        gDirect3D->draw_indexed_primitive(gD3dDevice, type, FVF_TLVERTEX, v, static_cast<u32>(count), indices,
                                          index_count, flags);
    else
        gDirect3D->draw_primitive(gD3dDevice, type, FVF_TLVERTEX, v, static_cast<u32>(count), flags);
}

void prim_draw_node(const OrderingTableNode& node)
{
    if (node.vertex_count <= 0)
        return;
    // A null result reaches prim_draw, which then draws nothing.
    auto* v = static_cast<TlVertex*>(addr_bytes(node.vertices, static_cast<u64>(node.vertex_count) * sizeof(TlVertex)));
    const u16* indices = nullptr;
    if (node.indices) {
        indices = static_cast<const u16*>(addr_bytes(node.indices, static_cast<u64>(node.index_count) * sizeof(u16)));
        // An index range that doesn't resolve skips the whole node.
        if (!indices)
            return;
    }
    const TextureBank& bank = gTextureBank;
    // Page or palette indices outside the bank become null: no texture, and the page's palette is
    // left as attached.
    TexturePage* page = node.page >= 0 && node.page < bank.page_count ? &bank.pages[node.page] : nullptr;
    const TexturePalette* palette =
        node.palette >= 0 && node.palette < bank.palette_count ? &bank.palettes[node.palette] : nullptr;
    prim_draw(v, node.vertex_count, indices, node.index_count, page, palette, node.flags);
}
