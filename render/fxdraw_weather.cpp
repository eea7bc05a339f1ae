// Weather drops: falling drops as screen streaks and rising ones as
// splashes (fxdraw_weather_streaks), or every drop as a flake
// (fxdraw_weather_flakes). Both retire drops that left the view.
#include "display/disp_open.h"
#include "render/camera.h"
#include "render/clip.h"
#include "render/fxdraw.h"
#include "render/render_config.h"
#include "render/render_services.h"
#include "render/texbank.h"
#include "world/world_services.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr u32 kClipNear = 0x20, kClipFar = 0x10;  // clip space
constexpr u32 kViewNear = 0x10, kViewFar = 0x20;  // view space
constexpr i32 kSlowest = 7;  // a drop falling slower than this is retired

PrimFlags row_flags(const BlendRow& row)
{
    return row.blend << PRIM_BLEND_SHIFT | row.alpha_source << PRIM_ALPHA_SHIFT;
}

u8 brightness(float scaled)
{
    return static_cast<u8>(255 - static_cast<i32>(std::clamp(scaled, -1e6f, 1e6f)));
}

// The weather texture; null when it has no page (not drawable).
const Texture* weather_texture(i32* page)
{
    const Texture* t = fxdraw_texture(gWeatherMaterial + 2);
    if (!t)
        return nullptr;
    *page = fxdraw_texture_page(*t);
    return *page >= 0 ? t : nullptr;
}

// The textured squares' flags: the texture's opaque row, flat; flakes are
// mono, splashes not.
PrimFlags square_flags(const Texture& t, bool mono)
{
    u32 blend = tex_blend_mode(t.flags) % kBlendModes;
    PrimFlags f = PRIM_FAN | PRIM_LIT | PRIM_FLAT | row_flags(gBlendRows[blend]);
    if (mono)
        f |= PRIM_MONO;
    if (t.flags & TEX_KEYED)
        f |= PRIM_COLOURKEY;
    return f;
}

void draw_streak(WeatherDrop& d)
{
    const ScreenMetrics& s = gScreenMetrics;
    float c1[4], c2[4];
    i32 fall = std::max<i32>(d.vy, -48);
    fxdraw_transform(gViewProj, d.x / 4096.0f, d.y / 4096.0f, -d.z / 4096.0f, c1);
    fxdraw_transform(gViewProj, (d.x + static_cast<double>(d.vx)) / 4096.0,
                     (d.y + 8.0 * fall) / 4096.0, -(d.z + static_cast<double>(d.vz)) / 4096.0, c2);
    u32 codes = clip_outcode(c1) | clip_outcode(c2);
    if (codes & kClipFar)
        return;
    if (codes & kClipNear) {
        d.active = 0;
        return;
    }
    float w1 = c1[3];
    bool left = c1[0] < -1.25f * w1 && c2[0] < -1.25f * w1;
    bool right = c1[0] > 1.25f * w1 && c2[0] > 1.25f * w1;
    if (c1[1] < -w1 || left || right || -d.vy < kSlowest) {
        d.active = 0;
        return;
    }
    TlVertex e1{}, e2{};
    fxdraw_project_clip(c1, &e1);
    fxdraw_project_clip(c2, &e2);
    float nx = e2.y - e1.y, ny = e1.x - e2.x;
    float len = std::sqrt(nx * nx + ny * ny);
    // Both ends on one point: no direction to widen along.
    if (!(len > 0.0f) || !std::isfinite(len))
        return;
    float ox = s.fwidth / 512.0f * 0.5f * nx / len, oy = s.fheight / 240.0f * 0.5f * ny / len;
    u8 c = brightness(32.0f * w1);
    FxColour near_end = fxdraw_colour(static_cast<u8>((c >> 2) >> 1), static_cast<u8>((c >> 2) >> 1),
                                      static_cast<u8>(c / 2), 2);
    FxColour far_end = fxdraw_colour(static_cast<u8>(c / 4), static_cast<u8>(c / 4), c, 2);
    bool boost = far_end.boost || near_end.boost;
    TlVertex v[4] = {e1, e1, e2, e2};
    const float sx[4] = {-ox, ox, ox, -ox}, sy[4] = {-oy, oy, oy, -oy};
    u32 all = 0xF, any = 0;
    for (int i = 0; i < 4; ++i) {
        v[i].x += sx[i];
        v[i].y += sy[i];
        v[i].diffuse = (i < 2 ? near_end : far_end).diffuse();
        v[i].specular = 0;
        v[i].u = v[i].v = 0.0f;
        u32 code = fxdraw_screen_outcode(v[i]);
        all &= code;
        any |= code;
    }
    if (all)
        return;
    PrimFlags flags = PRIM_FAN | row_flags(gBlendRows[2]);
    float depth = (c1[3] + c2[3]) / 2.0f;
    if (!any) {
        fxdraw_submit(v, 4, -1, flags, false, depth, 0, boost);
        return;
    }
    TlVertex list[kClipListMax];
    i32 n = clip_screen_polygon(list, v, 4, any);
    fxdraw_submit(list, n, -1, flags & ~PRIM_FAN, false, depth, 0, boost);
}

void draw_splash(const WeatherDrop& d, const Texture& t, i32 page)
{
    Mat4 m, v;
    mat4_scale_translate(d.x / 4096.0f, d.y / 4096.0f, -d.z / 4096.0f, 1.0f / 64, 1.0f / 64, 1.0f / 64, &m);
    mat4_mul(&m, &gViewScaled, &v);
    v.m[0][3] = v.m[1][3] = v.m[2][3] = 0.0f;
    v.m[3][3] = 1.0f;
    const float* centre = v.m[3];
    if (!(centre[1] >= -1.0f) || !(centre[0] >= -1.03125f && centre[0] <= 1.03125f))
        return;
    static float sPos[kClipPolyMax + 4][3];
    static float sColour[kClipPolyMax + 4][4];
    static float sU[kClipPolyMax + 4], sV[kClipPolyMax + 4];
    float uv[4];
    fxdraw_texture_uv(t, uv);
    const float kr[4] = {-1, 1, 1, -1}, ku[4] = {1, 1, -1, -1};
    const float us[4] = {uv[0], uv[1], uv[1], uv[0]}, vs[4] = {uv[2], uv[2], uv[3], uv[3]};
    u32 all = 0x3F, any = 0;
    float depth = 0.0f;
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k)
            sPos[i][k] = centre[k] + kr[i] * v.m[0][k] + ku[i] * v.m[1][k];
        sU[i] = us[i];
        sV[i] = vs[i];
        u32 code = clip_outcode_view(sPos[i]);
        all &= code;
        any |= code;
        depth += sPos[i][2] / 4.0f;
    }
    if ((any & kViewFar) || all)
        return;
    ClipIndexPoly poly{4, {0, 1, 2, 3}};
    if (any) {
        ClipArrays arrays{sPos, sColour, sU, sV, 4, kClipPolyMax + 4};
        if (!clip_polygon(&arrays, &poly, any))
            return;
    }
    u8 c = brightness(32.0f * depth);
    FxColour col = fxdraw_colour(static_cast<u8>(c >> 2), static_cast<u8>(c >> 2), c, 2);
    TlVertex out[kClipPolyMax];
    for (i32 i = 0; i < poly.count; ++i) {
        u16 k = poly.index[i];
        fxdraw_project_view(sPos[k], &out[i]);
        out[i].diffuse = col.diffuse();
        out[i].specular = 0;
        out[i].u = sU[k];
        out[i].v = sV[k];
    }
    PrimFlags flags = square_flags(t, false);
    fxdraw_submit(out, poly.count, page, flags, t.flags & TEX_KEYED, depth, 0, col.boost);
}

}  // namespace

void fxdraw_weather_streaks()
{
    if (!gDrops)
        return;
    i32 page = -1;
    const Texture* t = weather_texture(&page);
    for (u32 i = 0; i < gDropCount; ++i) {
        WeatherDrop& d = gDrops[i];
        if (!d.active)
            continue;
        if (d.vy < 0)
            draw_streak(d);
        else if (d.vy > kSlowest && t)
            draw_splash(d, *t, page);
    }
}

void fxdraw_weather_flakes()
{
    if (!gDrops)
        return;
    const ScreenMetrics& s = gScreenMetrics;
    i32 page = -1;
    const Texture* t = weather_texture(&page);
    float uv[4] = {};
    if (t)
        fxdraw_texture_uv(*t, uv);
    for (u32 i = 0; i < gDropCount; ++i) {
        WeatherDrop& d = gDrops[i];
        if (!d.active)
            continue;
        float p[4];
        fxdraw_transform(gViewScaled, d.x / 4096.0f, d.y / 4096.0f, -d.z / 4096.0f, p);
        u32 code = clip_outcode_view(p);
        if (code & kViewNear)
            continue;
        if ((code & kViewFar) || p[1] < -1.25f * p[2] || p[0] < -1.25f * p[2] || p[0] > 1.25f * p[2] ||
            -d.vy < kSlowest) {
            d.active = 0;
            continue;
        }
        if (!t)
            continue;
        TlVertex centre{};
        fxdraw_project_view(p, &centre);
        float w = s.fwidth, h = s.fheight;
        float hx = w * centre.rhw / 128.0f, hy = h * centre.rhw / 128.0f;
        float x0 = centre.x - hx, x1 = centre.x + hx, y0 = centre.y - hy, y1 = centre.y + hy;
        if (x0 >= w || x1 <= 0.0f || y0 >= h || y1 <= 0.0f)
            continue;
        float uA = uv[0], uB = uv[1], vA = uv[2], vB = uv[3];
        float du = (uB - uA) / (x1 - x0), dv = (vB - vA) / (y1 - y0);
        if (x0 < 0.0f) {
            uA -= x0 * du;
            x0 = 0.0f;
        }
        if (x1 > w) {
            uB -= (x1 - w) * du;
            x1 = w;
        }
        if (y0 < 0.0f) {
            vA -= y0 * dv;
            y0 = 0.0f;
        }
        if (y1 > h) {
            vB -= (y1 - h) * dv;
            y1 = h;
        }
        u8 c = brightness(512.0f * p[2]);
        FxColour col = fxdraw_colour(c, c, c, 2);
        TlVertex v[4];
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        const float us[4] = {uA, uB, uB, uA}, vs[4] = {vA, vA, vB, vB};
        for (int k = 0; k < 4; ++k)
            v[k] = TlVertex{xs[k], ys[k], centre.z, centre.rhw, col.diffuse(), 0, us[k], vs[k]};
        fxdraw_submit(v, 4, page, square_flags(*t, true), t->flags & TEX_KEYED, p[2], 0, col.boost);
    }
}
