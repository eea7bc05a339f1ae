// The particle pass: screen dots, streaks along the velocity and textured
// quads (camera-facing, spinning, flat, upright), after the trails and the
// weather.
#include "display/disp_open.h"
#include "render/camera.h"
#include "render/clip.h"
#include "render/fxdraw.h"
#include "render/otable.h"
#include "render/render_config.h"
#include "render/render_services.h"
#include "render/texbank.h"
#include "world/world_services.h"

#include <algorithm>
#include <cmath>

namespace {

// Flag bits read from Particle::flags. Under FX_TRANSLUCENT a dot takes adjust slot 2 and blend
// row 2. A quad instead steps its texture index past the base frame.
constexpr u16 FX_TRANSLUCENT = 0x0008;  // dots: blended; quads: frame offset
constexpr u16 FX_COLOURED = 0x0010;
constexpr u16 FX_SIZE_BY_LIFE = 0x0080;
constexpr u16 FX_STREAK = 0x0800;
constexpr u16 FX_SPIN = 0x2000;
constexpr u16 FX_SHORT_STREAK = 0x4000;
// Bits 4 and 5, the near and far planes in both view and clip space. A point past either one drops
// the whole dot, streak or camera-facing quad rather than being clipped.
constexpr u32 kNearFar = 0x30;
// A corner or centre with this outcode bit set retires a particle (life set to 0), unless the
// particle is of the kept kind 3.
constexpr u32 kAbove = CLIP_Y_HIGH;
// Fan, flat and depth-biased whatever the path.
constexpr PrimFlags kBase = PRIM_FAN | PRIM_FLAT | PRIM_ZBIAS;

// Byte `shift` of a packed colour. The callers read red at 0, green at 8 and blue at 16, so
// 0x00FF8040 gives r 0x40, g 0x80, b 0xFF.
u8 channel(u32 colour, u32 shift)
{
    return static_cast<u8>(colour >> shift);
}

// One diffuse on every vertex and no specular, so the primitive carries a single colour.
void set_colour(TlVertex* v, i32 n, u32 diffuse)
{
    for (i32 i = 0; i < n; ++i) {
        v[i].diffuse = diffuse;
        v[i].specular = 0;
    }
}

// An untextured square centred on the projected particle. Its half-size comes from p.size >> 12
// scaled to the screen: size 0x8000 gives n = 8, which on a 640 x 480 screen is 4 pixels each way,
// an 8 x 8 square.
void draw_dot(const Particle& p)
{
    const ScreenMetrics& s = gScreenMetrics;
    float c[4];
    // Positions are fixed point with 4096 per world unit; camera_world_z converts z.
    fxdraw_transform(gViewScaled, p.x / 4096.0f, p.y / 4096.0f, camera_world_z(p.z), c);
    if (clip_outcode_view(c) & kNearFar)
        return;
    TlVertex centre{};
    fxdraw_project_view(c, &centre);
    float w = s.fwidth, h = s.fheight;
    float n = static_cast<float>(p.size >> 12);
    float hx = n * w / 1280.0f, hy = n * h / 960.0f;
    // Each edge that would pass the screen is set to the screen edge. Nothing is textured, so no
    // coordinates need rescaling.
    float left = hx < centre.x ? centre.x - hx : 0.0f;
    float right = centre.x < w - hx ? centre.x + hx : w;
    float top = hy < centre.y ? centre.y - hy : 0.0f;
    float bottom = centre.y < h - hy ? centre.y + hy : h;
    if (left >= w || right <= 0.0f || top >= h || bottom <= 0.0f)
        return;
    bool blended = p.flags & FX_TRANSLUCENT;
    // A non-blended dot passes slot -1, so it keeps alpha 255 and takes no blend-row flags.
    FxColour col = fxdraw_colour(channel(p.colour, 0), channel(p.colour, 8), channel(p.colour, 16), blended ? 2 : -1);
    PrimFlags flags = kBase | (blended ? fxdraw_row_flags(gBlendRows[2]) : 0) | (col.grey ? PRIM_MONO : 0u);
    TlVertex v[4];
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i)
        v[i] = TlVertex{xs[i], ys[i], centre.z, centre.rhw, col.diffuse(), 0, 0.0f, 0.0f};
    // The dot is sorted by its view-space z. It has no texture page (-1) and is never keyed.
    fxdraw_submit(v, 4, -1, flags, false, c[2], 0, col.boost);
}

// A ribbon from the particle to the particle plus k times its velocity. k is 1 for FX_SHORT_STREAK
// and 2 otherwise. The ends are taken in clip space through gViewProj, so clip_outcode is used
// here, not the view-space one.
void draw_streak(const Particle& p)
{
    i32 k = (p.flags & FX_SHORT_STREAK) ? 1 : 2;
    float c0[4], c1[4];
    fxdraw_transform(gViewProj, p.x / 4096.0f, p.y / 4096.0f, camera_world_z(p.z), c0);
    fxdraw_transform(gViewProj, (p.x + static_cast<double>(k) * p.vx) / 4096.0,
                     (p.y + static_cast<double>(k) * p.vy) / 4096.0, -(p.z + static_cast<double>(k) * p.vz) / 4096.0,
                     c1);
    if ((clip_outcode(c0) | clip_outcode(c1)) & kNearFar)
        return;
    TlVertex e0{}, e1{}, v[4];
    fxdraw_project_clip(c0, &e0);
    fxdraw_project_clip(c1, &e1);
    // Ends that project to one point give no width, so nothing is drawn.
    if (!fxdraw_streak_quad(e0, e1, v))
        return;
    FxColour col = fxdraw_colour(channel(p.colour, 0), channel(p.colour, 8), channel(p.colour, 16), 2);
    set_colour(v, 4, col.diffuse());
    PrimFlags flags = kBase | fxdraw_row_flags(gBlendRows[2]) | (col.grey ? PRIM_MONO : 0u);
    // Sorted by the mean w of the two ends.
    fxdraw_submit_screen_quad(v, flags, (c0[3] + c1[3]) / 2.0f, col.boost);
}

// The quad's corners: camera-facing in 2D, the rest in view space. Fills
// `out` with the projected vertices (u, v set, colour not) and the sort
// depth; 0 when nothing is drawn.
i32 camera_facing(Particle& p, float s, bool kept, const float uv[4], TlVertex* out, float* depth)
{
    const ScreenMetrics& m = gScreenMetrics;
    float c[4];
    fxdraw_transform(gViewScaled, p.x / 4096.0f, p.y / 4096.0f, camera_world_z(p.z), c);
    u32 code = clip_outcode_view(c);
    if (code & kNearFar)
        return 0;
    TlVertex centre{};
    fxdraw_project_view(c, &centre);
    float w = m.fwidth, h = m.fheight;
    float hx = w * s / 4096.0f * centre.rhw, hy = h * s / 4096.0f * centre.rhw;
    float left = centre.x - hx, right = centre.x + hx, top = centre.y - hy, bottom = centre.y + hy;
    // Screen y falls as view y rises, so bottom <= 0 means the square lies wholly above the
    // screen.
    if (bottom <= 0.0f) {
        if ((code & kAbove) && !kept)
            p.life = 0;
        return 0;
    }
    const float rect[4] = {left, right, top, bottom};
    // fxdraw_screen_rect cuts the square to the screen and scales the u, v coordinates in
    // proportion.
    if (!fxdraw_screen_rect(rect, uv, centre.z, centre.rhw, out))
        return 0;
    *depth = c[2];
    return 4;
}

// Builds a view-space quad from a rotation matrix and clips it against the view. Kind 1 (spinning)
// turns about Z by an angle from life & 7: life 3 gives 3 << 9 = 1536 angle units. The other kinds
// turn about Y by p.angle + 0xC00, wrapped to 16 bits.
i32 matrix_kind(Particle& p, u32 kind, float s, bool kept, const float uv[4], TlVertex* out, float* depth)
{
    Mat4 m, v;
    float px = p.x / 4096.0f, py = p.y / 4096.0f, pz = camera_world_z(p.z);
    float corner_axis[2][3];  // the quad's two half-axes
    float centre[3];
    if (kind == 1) {
        mat4_rot_z_scale_translate(px, py, pz, static_cast<float>(((p.life & 7) << 9) * kAngleToRadians), s / 4096.0f,
                                   s / 4096.0f, s / 4096.0f, &m);
        float t[4], view[4];
        // The centre goes through gViewMatrix and then gScaleMatrix. The two half-axes go through
        // gScaleMatrix's 3 x 3 part only, since they are directions.
        fxdraw_transform(gViewMatrix, m.m[3][0], m.m[3][1], m.m[3][2], view);
        fxdraw_transform(gScaleMatrix, view[0], view[1], view[2], t);
        std::copy(t, t + 3, centre);
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 3; ++k)
                corner_axis[r][k] = m.m[r][0] * gScaleMatrix.m[0][k] + m.m[r][1] * gScaleMatrix.m[1][k] +
                                    m.m[r][2] * gScaleMatrix.m[2][k];
    } else {
        mat4_rot_y_scale_translate(px, py, pz, static_cast<float>(((p.angle + 0xC00) & 0xFFFF) * kAngleToRadians),
                                   s / 4096.0f, s / 4096.0f, s / 4096.0f, &m);
        mat4_mul(&m, &gViewScaled, &v);
        std::copy(v.m[3], v.m[3] + 3, centre);
        // Kind 2 spans the rotated X and Y axes (upright); any other kind spans X and Z (flat).
        u32 second = kind == 2 ? 1 : 2;
        std::copy(v.m[0], v.m[0] + 3, corner_axis[0]);
        std::copy(v.m[second], v.m[second] + 3, corner_axis[1]);
    }
    // Corners run -a+b, a+b, a-b, -a-b, which is fan order around the quad. Corner 0 takes u left
    // and v top.
    const float ka[4] = {-1, 1, 1, -1}, kb[4] = {1, 1, -1, -1};
    const float us[4] = {uv[0], uv[1], uv[1], uv[0]}, vs[4] = {uv[2], uv[2], uv[3], uv[3]};
    float corners[4][3];
    // `all` starts with all six plane bits, so after the loop it keeps only the planes that every
    // corner lies outside.
    u32 all = 0x3F, any = 0;
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k)
            corners[i][k] = centre[k] + ka[i] * corner_axis[0][k] + kb[i] * corner_axis[1][k];
        u32 code = clip_outcode_view(corners[i]);
        all &= code;
        any |= code;
        sum += corners[i][2];
        // This is tested per corner, so a particle can be retired while its quad is still drawn
        // this frame.
        if ((code & kAbove) && !kept)
            p.life = 0;
    }
    *depth = sum / 4.0f;
    // A plane with all four corners outside it hides the quad. Otherwise fxdraw_view_quad clips
    // against the planes in `any`.
    return all ? 0 : fxdraw_view_quad(corners, us, vs, any, out);
}

void draw_quad(Particle& p)
{
    // Frames below kParticleFrames map through the frame table; larger values are used directly as
    // texture indices.
    u32 t = p.frame < kParticleFrames ? gParticleFrameTexture[p.frame] : p.frame;
    if (p.flags & FX_TRANSLUCENT)
        t += 1 + static_cast<u32>(p.frameOffset >> 5);
    const Texture* tex = fxdraw_texture(t);
    if (!tex)
        return;
    u32 kind = p.flags & FX_DRAW_KIND;
    bool kept = kind == 3;
    if (kept)
        kind = 1;
    float s = static_cast<float>(p.size);
    // A negative size grows with age. k is life under FX_SIZE_BY_LIFE and 32 - life otherwise.
    // With size -100 and life 10, s is 1000 or 2200.
    if (p.size < 0) {
        i32 k = (p.flags & FX_SIZE_BY_LIFE) ? p.life : 32 - p.life;
        s = -(static_cast<float>(k) * s);
    }
    float uv[4];
    fxdraw_texture_uv(*tex, uv);
    TlVertex v[kFxVertexMax];
    float depth = 0.0f;
    bool facing = kind == 1 && !(p.flags & FX_SPIN);
    i32 n = facing ? camera_facing(p, s, kept, uv, v, &depth) : matrix_kind(p, kind, s, kept, uv, v, &depth);
    if (n < 3)
        return;

    // Material comes from texture flag bits 8 to 10.
    u32 blend = tex_blend_mode(tex->flags) % kBlendModes;
    u32 material = (tex->flags >> 8) & 7;
    bool coloured = p.flags & FX_COLOURED;
    // An uncoloured particle uses mid-grey 128, 128, 128.
    u8 r = coloured ? channel(p.colour, 0) : 128, g = coloured ? channel(p.colour, 8) : 128,
       b = coloured ? channel(p.colour, 16) : 128;
    i32 page = fxdraw_texture_page(*tex);
    FxColour col{};
    BlendRow row;
    if (page >= 0) {
        col = fxdraw_colour(r, g, b, static_cast<i32>(blend));
        // The row is 5 x material + blend, clamped to the last row: material 2 with blend 3 gives
        // row 13. The vertex-alpha table is used once the adjuster has lowered alpha.
        u32 i = std::min(5 * material + blend, kMaterialRows - 1);
        row = col.a == 255 ? gMaterialBlendRows[i] : gMaterialBlendRowsVertexAlpha[i];
    } else {
        // A flat colour: the channels scaled by its bytes first. A page
        // past the bank holds coordinates there, not a colour.
        if (tex->flags & TEX_FLAT_COLOUR) {
            // Each channel is multiplied by a low byte of the texture's fields over 256: 128 x
            // 0x80 >> 8 = 64.
            r = static_cast<u8>(r * (tex->u0 & 0xFF) >> 8);
            g = static_cast<u8>(g * (tex->u1 & 0xFF) >> 8);
            b = static_cast<u8>(b * (tex->v0 & 0xFF) >> 8);
        }
        col = fxdraw_colour(r, g, b, static_cast<i32>(blend));
        row = col.a == 255 ? gBlendRows[blend] : gBlendRowsVertexAlpha[blend];
    }
    set_colour(v, n, col.diffuse());
    bool keyed = tex->flags & TEX_KEYED;
    PrimFlags flags = kBase | fxdraw_row_flags(row);
    if (col.grey)
        flags |= PRIM_MONO;
    // PRIM_LIT is set unless the colour is pure white.
    if (!col.white)
        flags |= PRIM_LIT;
    if (keyed)
        flags |= PRIM_COLOURKEY;
    u32 layer = 0;
    // Layer 1 is used only by camera-facing particles, and only when the world ordering flag,
    // ordering-table mode bit 0 and velocity bit 0x4000 are all set.
    if (facing && (gWorldFlags & WORLD_ORDERING) && (gOrderingTable.mode & 1) && (p.vy & 0x4000))
        layer = 1;
    fxdraw_submit(v, n, page, flags, keyed, depth, layer, col.boost);
}

}  // namespace

void fxdraw_particles()
{
    fxdraw_trails();
    if (gWeatherOn && gWeatherDraw)
        gWeatherDraw();
    // Bounded by the pool, so a looped list cannot hang the frame.
    Particle* p = gParticleList;
    // The loop stops at the end of the list or after gParticlePoolSize entries, whichever comes
    // first.
    for (u32 n = 0; p && n < gParticlePoolSize; ++n, p = p->next) {
        // FX_SCREEN_DOT takes precedence over FX_STREAK, and a particle with neither is a textured
        // quad.
        if (p->flags & FX_SCREEN_DOT)
            draw_dot(*p);
        else if (p->flags & FX_STREAK)
            draw_streak(*p);
        else
            draw_quad(*p);
    }
}
