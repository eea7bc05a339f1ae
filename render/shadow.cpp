/*
 * Draws drop shadows. shadow_draw_strats walks the strat list and keeps strats that have faces,
 * are not stood on, are in a visible zone and have shadowSize of at least 0x80. A kept strat must
 * also have a collision record, lie within kReach of the camera strat on every axis, and stand on
 * a floor whose normal and yaw are known with the camera not below it. draw_shadow shrinks the
 * size with height above the floor and tilts a square onto the floor plane turned into the strat's
 * yaw frame. It projects the square by the model matrix and gViewProj, clips it, and submits it
 * through fxdraw with a blend row chosen by opacity.
 */
#include "render/shadow.h"

#include "render/camera.h"
#include "render/clip.h"
#include "render/fxdraw.h"
#include "render/otable.h"
#include "render/render_config.h"
#include "render/render_services.h"
#include "render/texbank.h"
#include "render/zone.h"
#include "world/world_services.h"

#include <cmath>

namespace {

constexpr i32 kMinSize = 0x80;
constexpr i64 kReach = 0x4000;  // 4.0 units from the camera strat on each axis
constexpr i32 kUseZoneHeight = -4096;
// 2 pi / 2^24: 24-bit strat angles to radians.
constexpr double kStratAngleToRadians = 3.7450703e-07;
// Fan, lit, mono, flat, keyed and biased; queued nodes also write no depth.
constexpr PrimFlags kShadowFlags = PRIM_FAN | PRIM_LIT | PRIM_MONO | PRIM_FLAT | PRIM_COLOURKEY | PRIM_ZBIAS;

i64 distance(i32 a, i32 b)
{
    i64 d = static_cast<i64>(a) - b;
    return d < 0 ? -d : d;
}

void draw_shadow(const Strat& s, const CollisionRecord& c, const i8 normal[3], i32 floor_yaw)
{
    const Texture* tex = fxdraw_texture(s.shadowTexture & 0xFFFF);
    if (!tex)
        return;
    // A shadowHeight of kUseZoneHeight takes the zone's height instead.
    i32 h = s.shadowHeight == kUseZoneHeight ? static_cast<i32>(gZoneHeight) : s.shadowHeight;
    i32 floor_y = std::min(c.floorHeight, s.translation[1]);
    i64 dy = static_cast<i64>(s.pose.pos[1]) - floor_y;
    i64 size = (static_cast<u32>(s.shadowSize) & 0xFFFFFF) >> 4;
    // Size is the low 24 bits of shadowSize >> 4, scaled by (0x2000 - dy) / 0x2000. For example,
    // dy 0x1000 halves it. From dy 0x1FFE upward the factor bottoms out at 1/4096.
    if (dy > 0)
        size = (std::max<i64>((0x2000 - dy) >> 1, 1) * size) >> 12;

    // The floor's normal in the shadow's frame; a vertical one has no plane
    // to lay the quad in.
    double turn = floor_yaw * kAngleToRadians - s.pose.angle[1] * kStratAngleToRadians;
    Mat4 rot;
    mat4_rot_y(static_cast<float>(turn), &rot);
    float n[3] = {normal[0] / 128.0f, normal[1] / 128.0f, -normal[2] / 128.0f};
    float t[4];
    fxdraw_transform(rot, n[0], n[1], n[2], t);
    // Subtracting the matrix's translation row leaves only the rotated normal.
    t[0] -= rot.m[3][0], t[1] -= rot.m[3][1], t[2] -= rot.m[3][2];
    if (t[1] == 0.0f || !std::isfinite(t[1]))
        return;
    float corners[4][3] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}};
    for (auto& k : corners)
        k[1] = -(t[0] * k[0] + t[2] * k[2]) / t[1];
    float first = std::sqrt(corners[0][0] * corners[0][0] + corners[0][1] * corners[0][1] +
                            corners[0][2] * corners[0][2]);
    // All corners are scaled by one factor so the first lies 1.5 from the origin. On a flat floor
    // the first corner (-1, 0, -1) has length √2, so the factor is about 1.06.
    float k15 = 1.5f / first;
    for (auto& k : corners)
        for (float& x : k)
            x *= k15;

    Mat4 model, m;
    float sc = static_cast<float>(size) / 4096.0f;
    // floor_y + 16 lifts the quad 16/4096 of a unit above the floor.
    mat4_rot_y_scale_translate(s.pose.pos[0] / 4096.0f, static_cast<float>((static_cast<i64>(floor_y) + 16) / 4096.0),
                               camera_world_z(s.pose.pos[2]), static_cast<float>(s.pose.angle[1] * kStratAngleToRadians),
                               sc, sc, sc, &model);
    mat4_mul(&model, &gViewProj, &m);

    i32 o = s.opacity;
    // Opacity 4096 is full. At 4096, alpha is 255 with AlphaGouraud and 128 without.
    i64 alpha = (static_cast<i64>(o) * (gRenderFeatures.AlphaGouraud ? 255 : 128)) >> 12;
    u32 diffuse = static_cast<u32>(alpha & 0xFF) << 24 | 0xFFFFFF;
    float uv[4];
    fxdraw_texture_uv(*tex, uv);
    const float us[4] = {uv[0], uv[1], uv[1], uv[0]}, vs[4] = {uv[2], uv[2], uv[3], uv[3]};
    TlVertex quad[4];
    u32 mask = 0;
    float depth = 0.0f;
    for (int i = 0; i < 4; ++i) {
        float cl[4];
        fxdraw_transform(m, corners[i][0], corners[i][1], corners[i][2], cl);
        quad[i] = TlVertex{cl[0], cl[1], cl[2], cl[3], diffuse, 0, us[i], vs[i]};
        mask |= clip_outcode(cl);
        depth = std::max(depth, cl[3]);
    }
    TlVertex list[kClipListMax];
    i32 count = clip_project_polygon(list, quad, 4, mask);
    if (count <= 0)
        return;

    u32 blend = tex_blend_mode(tex->flags) % kBlendModes;
    // Full opacity uses the plain rows; anything less needs the vertex-alpha rows for the alpha to
    // show.
    const BlendRow& row = o < 4096 ? gBlendRowsVertexAlpha[blend] : gBlendRows[blend];
    PrimFlags flags = kShadowFlags | fxdraw_row_flags(row);
    // Layer 1 applies only when the floor is below the shadow height and ordering-table mode bit 0
    // is set.
    u32 layer = floor_y < h && (gOrderingTable.mode & 1) ? 1 : 0;
    // The list is drawn as a fan: it came from a fan about its first
    // vertex, so the fan shows its triangles and degenerate ones.
    fxdraw_submit(list, count, fxdraw_texture_page(*tex), flags, true, depth, layer, false);
}

}  // namespace

void shadow_draw_strats()
{
    const Strat* cam = gCameraStrat;
    if (!cam)
        return;
    // Bounded by the pool's size, so a looped list cannot hang the frame.
    Strat* s = strat_at(gStratList);
    for (u32 n = 0; s && n < gStratPoolSize; ++n, s = strat_at(s->next)) {
        if (!(s->stateFlags & STATE_HAS_FACES) || (s->stateFlags & STATE_STOOD_ON) ||
            !(s->stateFlags & STATE_ZONE_VISIBLE) || static_cast<i32>(s->shadowSize & 0xFFFFFF) < kMinSize)
            continue;
        const CollisionRecord* c = strat_collision(s);
        if (!c)
            continue;
        if (distance(s->pose.pos[0], cam->pose.pos[0]) > kReach ||
            distance(s->pose.pos[1], cam->pose.pos[1]) > kReach ||
            distance(s->pose.pos[2], cam->pose.pos[2]) > kReach)
            continue;
        i8 normal[3];
        i32 floor_yaw;
        // A floor_yaw of -1 means no usable floor; a camera below the floor would see its
        // underside.
        if (!collide_floor_normal(c, normal, &floor_yaw) || floor_yaw == -1 || cam->pose.pos[1] < c->floorHeight)
            continue;
        draw_shadow(*s, *c, normal, floor_yaw);
    }
}
