// Weather drops: falling drops as screen streaks and rising ones as
// splashes (fxdraw_weather_streaks), or every drop as a flake
// (fxdraw_weather_flakes). Both retire drops that left the view.
#include "core/sat_convert.h"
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

// The same two bits swap meaning between the two spaces, as set out in clip.h.
constexpr u32 kClipNear = 0x20, kClipFar = 0x10;  // clip space
constexpr u32 kViewNear = 0x10, kViewFar = 0x20;  // view space
constexpr i32 kSlowest = 7;  // a drop falling slower than this is retired

// The low 8 bits of 255 - truncate(scaled).
u8 brightness(float scaled)
{
    // Distance dims the colour: a scaled depth of 100 gives 155.
    return static_cast<u8>(255 - sat_i32(scaled));
}

// The weather texture; null when it has no page (not drawable).
const Texture* weather_texture(i32* page)
{
    // The weather texture sits two places past gWeatherMaterial in the bank.
    const Texture* t = fxdraw_texture(gWeatherMaterial + 2);
    if (!t)
        return nullptr;
    *page = fxdraw_texture_page(*t);
    // A flat-colour texture, or one whose page lies outside the bank, gives null. Streaks are
    // still drawn then, but splashes and flakes are not.
    return *page >= 0 ? t : nullptr;
}

// The textured squares' flags: the texture's opaque row, flat; flakes are
// mono, splashes not.
PrimFlags square_flags(const Texture& t, bool mono)
{
    // The opaque row of the texture's blend mode is used even when the adjuster lowered alpha.
    u32 blend = tex_blend_mode(t.flags) % kBlendModes;
    PrimFlags f = PRIM_FAN | PRIM_LIT | PRIM_FLAT | fxdraw_row_flags(gBlendRows[blend]);
    if (mono)
        f |= PRIM_MONO;
    if (t.flags & TEX_KEYED)
        f |= PRIM_COLOURKEY;
    return f;
}

void draw_streak(WeatherDrop& d)
{
    float c1[4], c2[4];
    // Falls faster than 48 are capped, so the tail reaches at most 8 x 48 = 384 fixed units above
    // the drop.
    i32 fall = std::max<i32>(d.vy, -48);
    fxdraw_transform(gViewProj, d.x / 4096.0f, d.y / 4096.0f, camera_world_z(d.z), c1);
    fxdraw_transform(gViewProj, (d.x + static_cast<double>(d.vx)) / 4096.0,
                     (d.y + 8.0 * fall) / 4096.0, -(d.z + static_cast<double>(d.vz)) / 4096.0, c2);
    u32 codes = clip_outcode(c1) | clip_outcode(c2);
    // A drop past the far plane is skipped but stays active; one crossing the near plane is
    // retired.
    if (codes & kClipFar)
        return;
    if (codes & kClipNear) {
        d.active = 0;
        return;
    }
    float w1 = c1[3];
    bool left = c1[0] < -1.25f * w1 && c2[0] < -1.25f * w1;
    bool right = c1[0] > 1.25f * w1 && c2[0] > 1.25f * w1;
    // A drop is also retired when it lies below the view, when both ends are more than 1.25 w to
    // one side, or when it falls slower than kSlowest.
    if (c1[1] < -w1 || left || right || -d.vy < kSlowest) {
        d.active = 0;
        return;
    }
    TlVertex e1{}, e2{}, v[4];
    fxdraw_project_clip(c1, &e1);
    fxdraw_project_clip(c2, &e2);
    if (!fxdraw_streak_quad(e1, e2, v))
        return;
    // The drop's own end takes c/8, c/8, c/2 and the tail c/4, c/4, c. With c 200 that is 25, 25,
    // 100 and 50, 50, 200.
    u8 c = brightness(32.0f * w1);
    FxColour near_end = fxdraw_colour(static_cast<u8>((c >> 2) >> 1), static_cast<u8>((c >> 2) >> 1),
                                      static_cast<u8>(c / 2), 2);
    FxColour far_end = fxdraw_colour(static_cast<u8>(c / 4), static_cast<u8>(c / 4), c, 2);
    for (int i = 0; i < 4; ++i)
        v[i].diffuse = (i < 2 ? near_end : far_end).diffuse();
    // The quad is boosted if either end is. PRIM_FAN is added by fxdraw_submit_screen_quad.
    fxdraw_submit_screen_quad(v, fxdraw_row_flags(gBlendRows[2]), (c1[3] + c2[3]) / 2.0f,
                              far_end.boost || near_end.boost);
}

void draw_splash(const WeatherDrop& d, const Texture& t, i32 page)
{
    Mat4 m, v;
    mat4_scale_translate(d.x / 4096.0f, d.y / 4096.0f, camera_world_z(d.z), 1.0f / 64, 1.0f / 64, 1.0f / 64, &m);
    mat4_mul(&m, &gViewScaled, &v);
    // After zeroing column 3 and setting m[3][3] to 1, rows 0 and 1 are the 1/64-scaled view axes
    // and row 3 is the centre.
    v.m[0][3] = v.m[1][3] = v.m[2][3] = 0.0f;
    v.m[3][3] = 1.0f;
    const float* centre = v.m[3];
    // Written negated, so a NaN centre also fails the test.
    if (!(centre[1] >= -1.0f) || !(centre[0] >= -1.03125f && centre[0] <= 1.03125f))
        return;
    float uv[4];
    fxdraw_texture_uv(t, uv);
    const float kr[4] = {-1, 1, 1, -1}, ku[4] = {1, 1, -1, -1};
    const float us[4] = {uv[0], uv[1], uv[1], uv[0]}, vs[4] = {uv[2], uv[2], uv[3], uv[3]};
    float corners[4][3];
    u32 all = 0x3F, any = 0;
    float depth = 0.0f;
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k)
            corners[i][k] = centre[k] + kr[i] * v.m[0][k] + ku[i] * v.m[1][k];
        u32 code = clip_outcode_view(corners[i]);
        all &= code;
        any |= code;
        depth += corners[i][2] / 4.0f;
    }
    // Near-plane crossings are clipped, but any corner past the far plane drops the splash.
    if ((any & kViewFar) || all)
        return;
    TlVertex out[kFxVertexMax];
    i32 n = fxdraw_view_quad(corners, us, vs, any, out);
    if (n < 3)
        return;
    u8 c = brightness(32.0f * depth);
    FxColour col = fxdraw_colour(static_cast<u8>(c >> 2), static_cast<u8>(c >> 2), c, 2);
    for (i32 i = 0; i < n; ++i)
        out[i].diffuse = col.diffuse();
    fxdraw_submit(out, n, page, square_flags(t, false), t.flags & TEX_KEYED, depth, 0, col.boost);
}

}  // namespace

// Falling drops (vy < 0) become streaks and rising ones faster than kSlowest become splashes.
// Drops with vy from 0 to kSlowest are not drawn. The texture is looked up once per call.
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
        fxdraw_transform(gViewScaled, d.x / 4096.0f, d.y / 4096.0f, camera_world_z(d.z), p);
        u32 code = clip_outcode_view(p);
        // A drop past the near plane is skipped but kept. Past the far plane, below the view, more
        // than 1.25 z to one side, or too slow, it is retired.
        if (code & kViewNear)
            continue;
        if ((code & kViewFar) || p[1] < -1.25f * p[2] || p[0] < -1.25f * p[2] || p[0] > 1.25f * p[2] ||
            -d.vy < kSlowest) {
            d.active = 0;
            continue;
        }
        // Without a texture, drops are still retired as above but none is drawn.
        if (!t)
            continue;
        TlVertex centre{};
        fxdraw_project_view(p, &centre);
        // Half-size is the screen size times rhw over 128: 640 wide at z = 2 gives 2.5 pixels.
        float hx = s.fwidth * centre.rhw / 128.0f, hy = s.fheight * centre.rhw / 128.0f;
        const float rect[4] = {centre.x - hx, centre.x + hx, centre.y - hy, centre.y + hy};
        TlVertex v[4];
        if (!fxdraw_screen_rect(rect, uv, centre.z, centre.rhw, v))
            continue;
        u8 c = brightness(512.0f * p[2]);
        FxColour col = fxdraw_colour(c, c, c, 2);
        for (TlVertex& k : v)
            k.diffuse = col.diffuse();
        // Flakes are mono and sorted by view z.
        fxdraw_submit(v, 4, page, square_flags(*t, true), t->flags & TEX_KEYED, p[2], 0, col.boost);
    }
}
