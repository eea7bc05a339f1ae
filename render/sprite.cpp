/*
 * Queues 2D overlay quads on the front of the ordering table. Textured sprites are laid out in a
 * 512 x 240 space and scaled to the screen metrics. sprite_draw_quad clips against gOverlayClip,
 * which sprite_reset_clip sets. sprite_draw_element clips against the screen. Both move u and v in
 * proportion to the cut. Texture coordinates are stored as raw float bits and read back through
 * coord. Plain, translucent and flat rectangles go through sprite_queue_screen_rect or queue a
 * node directly. A textured call may queue an extra node before the main one.
 */
#include "render/sprite.h"

#include "core/addr_space.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "raster/tl_vertex.h"
#include "render/otable.h"
#include "render/render_config.h"
#include "render/tex_convert.h"
#include "render/texbank.h"

#include <bit>

OverlayClip gOverlayClip;

// Textured overlay: fan, lit, flat, colour key, no depth test or write.
constexpr PrimFlags kQuadFlags = 0x7B;

void sprite_reset_clip()
{
    // Resets the clip to the whole scale_width x scale_height area.
    gOverlayClip = OverlayClip{0.0f, gScreenMetrics.scale_width, 0.0f, gScreenMetrics.scale_height};
}

static float coord(u32 bits)
{
    return std::bit_cast<float>(bits);
}

void sprite_draw_quad(u32 texture, i32 x, i32 y, i32 w, i32 h, u32 colour, u8 mono, u8 glow, u8 vertex_alpha)
{
    const TextureBank& bank = gTextureBank;
    // An index past the bank would read past its array.
    if (texture == 0xFFFFFFFFu || w == 0 || h == 0 || !bank.textures || texture >= static_cast<u32>(bank.texture_count))
        return;
    const Texture& t = bank.textures[texture];
    // The row is flags bits 8..10 times kBlendModes, plus the blend mode. A row past kMaterialRows
    // leaves blend and alpha source at 0.
    u32 row = ((t.flags >> 8) & 7) * kBlendModes + tex_blend_mode(t.flags);
    PrimFlags select = 0;
    if (row < kMaterialRows) {
        const BlendRow& b = vertex_alpha ? gMaterialBlendRowsVertexAlpha[row] : gMaterialBlendRows[row];
        select = (b.blend & 3) << PRIM_BLEND_SHIFT | (b.alpha_source & 3) << PRIM_ALPHA_SHIFT;
    }
    // Without modulation white text would lose its antialiased rim; grow it.
    if (!gDeviceCaps[CAP_MODULATE] && (colour & 0xF00000) == 0xF00000 && (colour & 0xF000) == 0xF000 &&
        (colour & 0xF0) == 0xF0) {
        x -= 2, y -= 2, w += 4, h += 4;
    }
    float W = gScreenMetrics.fwidth, H = gScreenMetrics.fheight;
    float x0 = static_cast<float>(x) * W / 512.0f, x1 = static_cast<float>(x + w) * W / 512.0f;
    // The height is halved. For example, y 0 and h 32 on a 480-high screen gives y1 = 32.
    float y0 = static_cast<float>(y) * H / 240.0f, y1 = static_cast<float>(y + h / 2) * H / 240.0f;
    const OverlayClip& c = gOverlayClip;
    if (x0 >= c.right || x1 <= c.left || y0 >= c.bottom || y1 <= c.top)
        return;
    // A flat colour has no page (-1): it draws untextured in the quad colour.
    bool textured = !(t.flags & TEX_FLAT_COLOUR) && t.page >= 0 && t.page < bank.page_count;
    float uL = 0, uR = 0, vT = 0, vB = 0;
    if (textured)
        uL = coord(t.u0), uR = coord(t.u1), vT = coord(t.v0), vB = coord(t.v1);
    // Clipping keeps u and v linear in x and y.
    if (x0 < c.left) {
        // For example, with x0 -10, x1 90 and left 0, uL moves by 10% of the u range.
        uL += (c.left - x0) / (x1 - x0) * (uR - uL);
        x0 = c.left;
    }
    if (x1 > c.right) {
        uR -= (x1 - c.right) / (x1 - x0) * (uR - uL);
        x1 = c.right;
    }
    if (y0 < c.top) {
        vT += (c.top - y0) / (y1 - y0) * (vB - vT);
        y0 = c.top;
    }
    if (y1 > c.bottom) {
        vB -= (y1 - c.bottom) / (y1 - y0) * (vB - vT);
        y1 = c.bottom;
    }
    const TlVertex quad[4] = {{x0, y0, 0.0f, 1.0f, colour, 0, uL, vT},
                              {x1, y0, 0.0f, 1.0f, colour, 0, uR, vT},
                              {x1, y1, 0.0f, 1.0f, colour, 0, uR, vB},
                              {x0, y1, 0.0f, 1.0f, colour, 0, uL, vB}};
    i32 page = textured ? t.page : -1;
    auto queue = [&](PrimFlags flags) {
        OrderingTableNode* n = otable_alloc_node(4);
        if (!n)
            return false;
        TlVertex* v = addr_ptr<TlVertex>(n->vertices);
        for (int i = 0; i < 4; ++i)
            v[i] = quad[i];
        n->page = page;
        n->flags = flags;
        otable_push(n, 0, 0);
        return true;
    };
    // Queued first, so drawn just after the plain quad, over it.
    if (glow && !queue(select | 0x2000u | kQuadFlags))
        return;
    queue(select | (mono ? PRIM_MONO : 0u) | kQuadFlags);
}

OrderingTableNode* sprite_queue_screen_rect(float x0, float y0, float x1, float y1, u32 colour, PrimFlags flags)
{
    OrderingTableNode* n = otable_alloc_node(4);
    if (!n)
        return nullptr;
    TlVertex* v = addr_ptr<TlVertex>(n->vertices);
    v[0] = TlVertex{x0, y0, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f};
    v[1] = TlVertex{x1, y0, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f};
    v[2] = TlVertex{x1, y1, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f};
    v[3] = TlVertex{x0, y1, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f};
    n->flags = flags;
    otable_push(n, 0, 0);
    return n;
}

void* sprite_queue_translucent_rect(i32 x0, i32 x1, i32 y0, i32 y1, i32 red, i32 green, i32 blue)
{
    u32 r = static_cast<u32>(red) & 0xFF, g = static_cast<u32>(green) & 0xFF, b = static_cast<u32>(blue) & 0xFF;
    // Half blending adds the source unweighted, so the colour is halved to match the fixed alpha
    // 0x80.
    if (gRenderFeatures.HalfBlend)
        r >>= 1, g >>= 1, b >>= 1;
    float sx = gScreenMetrics.fwidth / 512.0f, sy = gScreenMetrics.fheight / 240.0f;
    return sprite_queue_screen_rect(static_cast<float>(x0) * sx, static_cast<float>(y0) * sy, static_cast<float>(x1) * sx,
                                    static_cast<float>(y1) * sy, 0x80000000u | r << 16 | g << 8 | b,
                                    kFlatOverlayFlags);
}

// The texture when it lies on a page of the bank, else null.
static const Texture* paged_texture(u32 texture)
{
    const TextureBank& bank = gTextureBank;
    if (!bank.textures || texture >= static_cast<u32>(bank.texture_count))
        return nullptr;
    const Texture& t = bank.textures[texture];
    if ((t.flags & TEX_FLAT_COLOUR) || t.page < 0 || t.page >= bank.page_count || !bank.pages)
        return nullptr;
    return &t;
}

bool sprite_natural_size(u32 texture, float* w, float* h)
{
    const Texture* t = paged_texture(texture);
    if (!t)
        return false;
    const TexturePage& p = gTextureBank.pages[t->page];
    *w = (coord(t->u1) - coord(t->u0)) * static_cast<float>(p.width);
    *h = (coord(t->v1) - coord(t->v0)) * static_cast<float>(p.height) * 0.5f;
    return true;
}

void sprite_draw_element(u32 texture, float x, float y, float w, float h, u32 alpha, bool tinted, u8 r, u8 g, u8 b)
{
    const Texture* t = paged_texture(texture);
    if (!t || alpha == 0)
        return;
    // Clamped to 255, so alpha 255 picks the opaque rows.
    alpha = alpha > 255 ? 255u : alpha;
    bool opaque = alpha == 255;
    u32 mode = tex_blend_mode(t->flags);
    u32 row = ((t->flags >> 8) & 7) * kBlendModes + mode;
    PrimFlags codes = 0;
    if (row < kMaterialRows) {
        const BlendRow& br = opaque ? gMaterialBlendRows[row] : gMaterialBlendRowsVertexAlpha[row];
        codes = (br.blend & 3) << PRIM_BLEND_SHIFT | (br.alpha_source & 3) << PRIM_ALPHA_SHIFT;
        // A translucent row weights the sprite as it weights a model face;
        // opaque or not was settled by the element's own alpha.
        if (gMaterialBlendRows[row].translucent && mode < kBlendModes)
            alpha = alpha * kBlendAlphaBase[mode] / 256;
    }
    bool second = false;
    if (tinted)
        second = tex_boost_colour(&r, &g, &b);
    else
        r = g = b = 255;
    bool grey = r == g && g == b;
    if (gRenderFeatures.HalfBlend && alpha < 255) {
        // Weighted by alpha for the same reason as the translucent rectangle, since half blending
        // ignores it.
        r = static_cast<u8>(r * alpha / 256);
        g = static_cast<u8>(g * alpha / 256);
        b = static_cast<u8>(b * alpha / 256);
    }
    u32 colour = alpha << 24 | static_cast<u32>(r) << 16 | static_cast<u32>(g) << 8 | b;
    float W = gScreenMetrics.fwidth, H = gScreenMetrics.fheight;
    float sx = W / 512.0f, sy = H / 240.0f;
    float fl = x * sx, ft = y * sy;
    // Truncation toward zero, plus a half, puts edges on pixel centres: 10.7 becomes 10.5 and -0.3
    // becomes 0.5.
    auto snap = [](float v) { return static_cast<float>(static_cast<i32>(v)) + 0.5f; };
    float x0 = snap(fl), x1 = snap(fl + w * sx), y0 = snap(ft), y1 = snap(ft + h * sy);
    // Rejects quads wholly off screen or with no width or height after snapping.
    if (y1 <= 0.0f || x1 <= 0.0f || x0 >= W || y0 >= H || x1 <= x0 || y1 <= y0)
        return;
    float uL = coord(t->u0), uR = coord(t->u1), vT = coord(t->v0), vB = coord(t->v1);
    if (x0 < 0.0f) {
        uL += -x0 / (x1 - x0) * (uR - uL);
        x0 = 0.0f;
    }
    if (x1 > W) {
        uR -= (x1 - W) / (x1 - x0) * (uR - uL);
        x1 = W;
    }
    if (y0 < 0.0f) {
        vT += -y0 / (y1 - y0) * (vB - vT);
        y0 = 0.0f;
    }
    if (y1 > H) {
        vB -= (y1 - H) / (y1 - y0) * (vB - vT);
        y1 = H;
    }
    const TlVertex quad[4] = {{x0, y0, 0.0f, 1.0f, colour, 0, uL, vT},
                              {x1, y0, 0.0f, 1.0f, colour, 0, uR, vT},
                              {x1, y1, 0.0f, 1.0f, colour, 0, uR, vB},
                              {x0, y1, 0.0f, 1.0f, colour, 0, uL, vB}};
    auto queue = [&](PrimFlags flags) {
        OrderingTableNode* n = otable_alloc_node(4);
        if (!n)
            return false;
        TlVertex* v = addr_ptr<TlVertex>(n->vertices);
        for (int i = 0; i < 4; ++i)
            v[i] = quad[i];
        n->page = t->page;
        n->flags = flags;
        otable_push(n, 0, 0);
        return true;
    };
    if (second && !queue(codes | 0x207Bu))
        return;
    queue(codes | (grey ? PRIM_MONO : 0u) | kQuadFlags);
}

void sprite_draw_flat_rect(i32 x, i32 bottom, i32 width, i32 height, u8 r, u8 g, u8 b, u32 flags)
{
    OrderingTableNode* n = otable_alloc_node(4);
    if (!n)
        return;
    float sx = gScreenMetrics.fwidth / 512.0f, sy = gScreenMetrics.fheight / 240.0f;
    float x0 = static_cast<float>(x) * sx, x1 = static_cast<float>(x + width) * sx;
    float y0 = static_cast<float>(bottom - height) * sy, y1 = static_cast<float>(bottom) * sy;
    // Flags bit 1 halves alpha (and adds blending when Alpha is on); bit 0 selects layer 1 in
    // otable_push.
    u32 alpha = (flags & 2) ? 128u : 255u;
    u32 colour = alpha << 24 | static_cast<u32>(r) << 16 | static_cast<u32>(g) << 8 | b;
    TlVertex* v = addr_ptr<TlVertex>(n->vertices);
    v[0] = TlVertex{x0, y0, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f};
    v[1] = TlVertex{x1, y0, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f};
    v[2] = TlVertex{x1, y1, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f};
    v[3] = TlVertex{x0, y1, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f};
    PrimFlags f = 0x69u;
    // Equal r, g and b set PRIM_MONO, as sprite_draw_element does for grey colours.
    if (r == g && g == b)
        f |= PRIM_MONO;
    if ((flags & 2) && gRenderFeatures.Alpha)
        f |= 0x5000u;
    n->flags = f;
    otable_push(n, 0, (flags & 1) ? 1u : 0u);
}
