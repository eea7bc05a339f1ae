// What every effect drawer shares: the colour rule, queue or draw, the
// texture look-ups and the point projections.
#include "core/addr_space.h"
#include "core/render_options.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "render/clip.h"
#include "render/fxdraw.h"
#include "render/otable.h"
#include "render/prim.h"
#include "render/render_config.h"
#include "render/tex_convert.h"
#include "render/texbank.h"
#include "render/camera.h"
#include "render/world_frame.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// kClipPolyMax is 8 + 2 x 6 = 20, so kClipListMax is (20 - 2) x 3 = 54.
static_assert(kFxVertexMax == kClipListMax, "a clipped quad fits one effect primitive");

// The adjuster runs first and may lower alpha. The boost rule follows, and grey and white are
// tested on the final channels. A slot at or past kBlendModes is skipped as -1 is. The adjuster is
// chosen through gColourAdjustSlots and is handed the slot as its mode.
FxColour fxdraw_colour(u8 r, u8 g, u8 b, i32 adjust_slot)
{
    FxColour c{r, g, b, 255, false, false, false};
    if (adjust_slot >= 0 && static_cast<u32>(adjust_slot) < kBlendModes)
        gColourAdjusters[gColourAdjustSlots[adjust_slot]](&c.r, &c.g, &c.b, &c.a, static_cast<u32>(adjust_slot));
    // tex_boost_colour may change the channels. It returns whether an additive second pass is
    // needed.
    c.boost = tex_boost_colour(&c.r, &c.g, &c.b);
    c.grey = c.r == c.g && c.g == c.b;
    c.white = c.grey && c.r == 255;
    return c;
}

bool fxdraw_queues(PrimFlags flags, bool keyed)
{
    // A device without a depth buffer never queues, so every effect is drawn at once.
    if (!gDeviceCaps[CAP_ZBUFFER])
        return false;
    return (flags & PRIM_BLEND_MASK) != 0 || (keyed && gRenderOptions.SortColourKey);
}

// The blend field set to selector 2. It is ORed onto a primitive's flags for the extra additive
// pass.
static constexpr PrimFlags kBoostBlend = 2u << PRIM_BLEND_SHIFT;

// One ordering-table node sized for `count` vertices, taken from the frame pool and filled with a
// copy of them. False when the pool has no room.
static bool queue_one(const TlVertex* v, i32 count, i32 page, PrimFlags flags, u32 layer, u32 bucket)
{
    OrderingTableNode* node = otable_alloc_node(count);
    if (!node)
        return false;
    std::memcpy(addr_ptr<TlVertex>(node->vertices), v, static_cast<size_t>(count) * sizeof(TlVertex));
    node->page = page;
    node->flags = flags;
    otable_push(node, layer, bucket);
    return true;
}

bool fxdraw_queue(const TlVertex* v, i32 count, i32 page, PrimFlags flags, float depth, u32 layer, bool boost)
{
    // A count of 0, as from a polygon clipped away, queues nothing and still reports success, so
    // only pool exhaustion returns false.
    if (count <= 0 || count > kFxVertexMax)
        return true;
    u32 bucket = otable_bucket(depth);
    // Pushed first so that the flush, newest first, draws it second.
    if (boost && !queue_one(v, count, page, flags | kBoostBlend, layer, bucket))
        return false;
    return queue_one(v, count, page, flags, layer, bucket);
}

// Drawing goes through one static scratch array, so calls must not overlap. A page index outside
// the bank draws untextured.
void fxdraw_now(const TlVertex* v, i32 count, i32 page, PrimFlags flags, bool boost)
{
    static TlVertex sScratch[kFxVertexMax];
    if (count <= 0 || count > kFxVertexMax)
        return;
    const TextureBank& bank = gTextureBank;
    TexturePage* p = page >= 0 && page < bank.page_count ? &bank.pages[page] : nullptr;
    for (int pass = 0; pass < (boost ? 2 : 1); ++pass) {
        std::copy(v, v + count, sScratch);
        prim_draw(sScratch, count, nullptr, 0, p, nullptr, pass ? flags | kBoostBlend : flags);
    }
}

void fxdraw_submit(const TlVertex* v, i32 count, i32 page, PrimFlags flags, bool keyed, float depth, u32 layer,
                   bool boost)
{
    // Queued primitives are drawn without writing depth; immediate ones keep their depth writes.
    if (fxdraw_queues(flags, keyed))
        fxdraw_queue(v, count, page, flags | PRIM_NO_ZWRITE, depth, layer, boost);
    else
        fxdraw_now(v, count, page, flags, boost);
}

// `all` keeps the screen edges that every corner lies beyond. Four corners all left of the
// viewport give all = 1, and the quad is dropped.
void fxdraw_submit_screen_quad(const TlVertex v[4], PrimFlags flags, float depth, bool boost)
{
    u32 all = 0xF, any = 0;
    for (int i = 0; i < 4; ++i) {
        u32 code = fxdraw_screen_outcode(v[i]);
        all &= code;
        any |= code;
    }
    if (all)
        return;
    if (!any) {
        fxdraw_submit(v, 4, -1, flags | PRIM_FAN, false, depth, 0, boost);
        return;
    }
    TlVertex list[kClipListMax];
    // The clipped result is a triangle list, so PRIM_FAN is cleared. A count of 0 is dropped by
    // the queue or draw call.
    i32 n = clip_screen_polygon(list, v, 4, any);
    fxdraw_submit(list, n, -1, flags & ~PRIM_FAN, false, depth, 0, boost);
}

PrimFlags fxdraw_row_flags(const BlendRow& row)
{
    return row.blend << PRIM_BLEND_SHIFT | row.alpha_source << PRIM_ALPHA_SHIFT;
}

bool fxdraw_streak_quad(const TlVertex& e0, const TlVertex& e1, TlVertex v[4])
{
    const ScreenMetrics& s = gScreenMetrics;
    // (dx, dy) is perpendicular to e0 to e1. A horizontal streak from (0, 0) to (10, 0) gives (0,
    // -10). Normalised and scaled on a 480-high screen, that is oy = -1, a ribbon 2 pixels tall.
    float dx = e1.y - e0.y, dy = e0.x - e1.x;
    float len = std::sqrt(dx * dx + dy * dy);
    // Zero, NaN and infinite lengths are all rejected.
    if (!(len > 0.0f) || !std::isfinite(len))
        return false;
    float ox = s.fwidth / 512.0f * 0.5f * (dx / len), oy = s.fheight / 240.0f * 0.5f * (dy / len);
    const float sx[4] = {-ox, ox, ox, -ox}, sy[4] = {-oy, oy, oy, -oy};
    for (int i = 0; i < 4; ++i) {
        v[i] = i < 2 ? e0 : e1;
        v[i].x += sx[i];
        v[i].y += sy[i];
        // Diffuse is kept from the ends; the callers overwrite it afterwards.
        v[i].specular = 0;
        v[i].u = v[i].v = 0.0f;
    }
    return true;
}

bool fxdraw_screen_rect(const float rect[4], const float uv[4], float z, float rhw, TlVertex out[4])
{
    const float w = gScreenMetrics.fwidth, h = gScreenMetrics.fheight;
    float left = rect[0], right = rect[1], top = rect[2], bottom = rect[3];
    if (left >= w || right <= 0.0f || top >= h || bottom <= 0.0f)
        return false;
    float uL = uv[0], uR = uv[1], vT = uv[2], vB = uv[3];
    // du and dv are texture units per pixel, so right must exceed left. With left -10, right 30
    // and u from 0 to 1, du is 1/40, and cutting at 0 moves uL to 0.25.
    float du = (uR - uL) / (right - left), dv = (vB - vT) / (bottom - top);
    if (left < 0.0f) {
        uL -= left * du;
        left = 0.0f;
    }
    if (right > w) {
        uR -= (right - w) * du;
        right = w;
    }
    if (top < 0.0f) {
        vT -= top * dv;
        top = 0.0f;
    }
    if (bottom > h) {
        vB -= (bottom - h) * dv;
        bottom = h;
    }
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    const float us[4] = {uL, uR, uR, uL}, vs[4] = {vT, vT, vB, vB};
    for (int i = 0; i < 4; ++i)
        out[i] = TlVertex{xs[i], ys[i], z, rhw, 0, 0, us[i], vs[i]};
    return true;
}

i32 fxdraw_view_quad(const float corners[4][3], const float us[4], const float vs[4], u32 any, TlVertex* out)
{
    // Room for the corners and the split points of six planes.
    static float sPos[kClipPolyMax + 4][3];
    // The colour array only completes ClipArrays; nothing here reads it. Split points are appended
    // from index 4, up to 24 entries in all.
    static float sColour[kClipPolyMax + 4][4];
    static float sU[kClipPolyMax + 4], sV[kClipPolyMax + 4];
    for (int i = 0; i < 4; ++i) {
        std::copy(corners[i], corners[i] + 3, sPos[i]);
        sU[i] = us[i];
        sV[i] = vs[i];
    }
    ClipIndexPoly poly{4, {0, 1, 2, 3}};
    if (any) {
        ClipArrays arrays{sPos, sColour, sU, sV, 4, kClipPolyMax + 4};
        if (!clip_polygon(&arrays, &poly, any))
            return 0;
    }
    // After clipping, the indices may name appended split points. Each vertex is projected and
    // gets its u, v; its colour is left 0 for the caller to set.
    for (i32 i = 0; i < poly.count; ++i) {
        u16 k = poly.index[i];
        out[i] = TlVertex{};
        fxdraw_project_view(sPos[k], &out[i]);
        out[i].u = sU[k];
        out[i].v = sV[k];
    }
    return poly.count;
}

const Texture* fxdraw_texture(u32 i)
{
    const TextureBank& bank = gTextureBank;
    // Null when the bank has no textures, is empty, or i is past its count.
    if (!bank.textures || bank.texture_count <= 0 || i >= static_cast<u32>(bank.texture_count))
        return nullptr;
    return &bank.textures[i];
}

i32 fxdraw_texture_page(const Texture& t)
{
    if ((t.flags & TEX_FLAT_COLOUR) || t.page < 0 || t.page >= gTextureBank.page_count)
        return -1;
    return t.page;
}

void fxdraw_texture_uv(const Texture& t, float uv[4])
{
    // The texture holds its coordinates as float bit patterns in integer fields.
    uv[0] = std::bit_cast<float>(t.u0);
    uv[1] = std::bit_cast<float>(t.u1);
    uv[2] = std::bit_cast<float>(t.v0);
    uv[3] = std::bit_cast<float>(t.v1);
}

void fxdraw_transform(const Mat4& m, float x, float y, float z, float out[4])
{
    // A row vector times the matrix, with row 3 as the translation; out[3] is w.
    for (int c = 0; c < 4; ++c)
        out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
}

void fxdraw_project_view(const float p[3], TlVertex* out)
{
    const ScreenMetrics& s = gScreenMetrics;
    // The view projection divides by view z and flips y, so screen y grows downward. Depth is 0 at
    // gNearPlane.
    float rhw = 1.0f / p[2];
    out->x = (p[0] * rhw + 1.0f) * s.half_width;
    out->y = (1.0f - p[1] * rhw) * s.half_height;
    out->z = (p[2] - gNearPlane) * gFarPlane * gDepthInvRange * rhw;
    out->rhw = rhw;
}

void fxdraw_project_clip(const float c[4], TlVertex* out)
{
    const ScreenMetrics& s = gScreenMetrics;
    float rhw = 1.0f / c[3];
    out->x = (c[0] * rhw + 1.0f) * s.half_width;
    out->y = (1.0f - c[1] * rhw) * s.half_height;
    // z/w of 1 maps to 0 and z/w of -1 to just under 1.
    out->z = (1.0f - c[2] * rhw) * 0.49999988f;
    out->rhw = rhw;
}

u32 fxdraw_screen_outcode(const TlVertex& v)
{
    const LogicalViewport& vp = gScreenMetrics.viewport;
    u32 c = 0;
    if (v.x < vp.left)
        c |= 1;
    if (v.x > vp.right)
        c |= 2;
    if (v.y > vp.bottom)
        c |= 4;
    if (v.y < vp.top)
        c |= 8;
    return c;
}
