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
#include <cstring>

static_assert(kFxVertexMax == kClipListMax, "a clipped quad fits one effect primitive");

FxColour fxdraw_colour(u8 r, u8 g, u8 b, i32 adjust_slot)
{
    FxColour c{r, g, b, 255, false, false, false};
    if (adjust_slot >= 0 && static_cast<u32>(adjust_slot) < kBlendModes)
        gColourAdjusters[gColourAdjustSlots[adjust_slot]](&c.r, &c.g, &c.b, &c.a, static_cast<u32>(adjust_slot));
    c.boost = tex_boost_colour(&c.r, &c.g, &c.b);
    c.grey = c.r == c.g && c.g == c.b;
    c.white = c.grey && c.r == 255;
    return c;
}

bool fxdraw_queues(PrimFlags flags, bool keyed)
{
    if (!gDeviceCaps[CAP_ZBUFFER])
        return false;
    return (flags & PRIM_BLEND_MASK) != 0 || (keyed && gRenderOptions.SortColourKey);
}

static constexpr PrimFlags kBoostBlend = 2u << PRIM_BLEND_SHIFT;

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
    if (count <= 0 || count > kFxVertexMax)
        return true;
    u32 bucket = otable_bucket(depth);
    // Pushed first so that the flush, newest first, draws it second.
    if (boost && !queue_one(v, count, page, flags | kBoostBlend, layer, bucket))
        return false;
    return queue_one(v, count, page, flags, layer, bucket);
}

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
    if (fxdraw_queues(flags, keyed))
        fxdraw_queue(v, count, page, flags | PRIM_NO_ZWRITE, depth, layer, boost);
    else
        fxdraw_now(v, count, page, flags, boost);
}

const Texture* fxdraw_texture(u32 i)
{
    const TextureBank& bank = gTextureBank;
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
    uv[0] = std::bit_cast<float>(t.u0);
    uv[1] = std::bit_cast<float>(t.u1);
    uv[2] = std::bit_cast<float>(t.v0);
    uv[3] = std::bit_cast<float>(t.v1);
}

void fxdraw_transform(const Mat4& m, float x, float y, float z, float out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
}

void fxdraw_project_view(const float p[3], TlVertex* out)
{
    const ScreenMetrics& s = gScreenMetrics;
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
