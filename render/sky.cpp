/*
 * Draws the region's sky model. sky_draw builds a placement from gSkyYaw, the region's sky yaw and
 * height, and the camera pose. sky_draw_model transforms every vertex once into the shared scratch
 * array sTransformed, with its outcode and, when inside, its screen vertex. It then walks the
 * faces, batching vertices into gVertexBuffer and flushing through prim_draw in three cases: a
 * face starts a new batch, the buffer could overflow, or the model ends. Faces wholly inside reuse
 * the projected vertices at depth kSkyDepth. Faces crossing a plane are staged and clipped. Faces
 * wholly outside one plane are skipped.
 */
#include "render/sky.h"

#include "core/addr_space.h"
#include "core/le_bytes.h"
#include "display/disp_enum.h"
#include "render/camera.h"
#include "render/clip.h"
#include "render/fxdraw.h"
#include "render/prim.h"
#include "render/render_services.h"
#include "render/texbank.h"
#include "world/world_services.h"

#include <cstddef>

i32 gSkyYaw;

namespace {

// Per-vertex results: clip space, then the screen vertex of an unclipped one.
struct SkyVertex {
    float clip[4];
    u32 outcode;
    TlVertex screen;
};
// Indexed by vertex number, which is why sky_draw_model rejects models with more vertices than the
// buffer.
SkyVertex sTransformed[kVertexBufferSize];

// Unclipped faces sit at the far end of the depth range; clipped ones are
// staged on the far plane (z = 2^-23 - w), so neither near nor far cuts them.
constexpr float kSkyDepth = 0.99999988f;
constexpr float kStageZ = 0x1p-23f;

struct Batch {
    i32 count;
    TexturePage* page;
    const TexturePalette* palette;
};

void flush(Batch& b)
{
    if (b.count <= 0)
        return;
    // The depth write goes off only where the device can draw without the
    // depth test; the rasterizer always can.
    bool no_write = prim_software() || gDeviceCaps[CAP_DEPTH_SWITCH];
    // PRIM_MONO is added only when a page was found; without one the batch draws untextured.
    PrimFlags flags = PRIM_FLAT | PRIM_NO_ZTEST | (no_write ? PRIM_NO_ZWRITE : 0u) | (b.page ? PRIM_MONO : 0u);
    prim_draw(gVertexBuffer, b.count, nullptr, 0, b.page, b.palette, flags);
    b.count = 0;
}

void take_texture(Batch& b, const Texture* t, float uv[4])
{
    // Cleared first, so a null or flat-colour texture leaves the batch untextured. It also returns
    // before uv is written, so uv keeps the previous batch's values.
    b.page = nullptr;
    b.palette = nullptr;
    const TextureBank& bank = gTextureBank;
    if (!t || (t->flags & TEX_FLAT_COLOUR))
        return;
    if (t->page >= 0 && t->page < bank.page_count)
        b.page = &bank.pages[t->page];
    if (t->palette >= 0 && t->palette < bank.palette_count)
        b.palette = &bank.palettes[t->palette];
    fxdraw_texture_uv(*t, uv);
}

// The texture corners of the face's three vertices.
void face_uv(u16 flags, const float uv[4], float out[3][2])
{
    float uA = uv[0], uB = uv[1], vA = uv[2], vB = uv[3];
    bool s = flags & POLY_MIRROR_U;
    // Picks one of two triangles of the texture rectangle: both corner flags give (A, vA), (B,
    // vA), (B, vB); otherwise (B, vB), (A, vB), (B, vA). The mirror flag swaps uA and uB in each.
    if ((flags & POLY_CORNERS2) && (flags & POLY_CORNERS3)) {
        out[0][0] = s ? uB : uA, out[0][1] = vA;
        out[1][0] = s ? uA : uB, out[1][1] = vA;
        out[2][0] = s ? uA : uB, out[2][1] = vB;
    } else {
        out[0][0] = s ? uA : uB, out[0][1] = vB;
        out[1][0] = s ? uB : uA, out[1][1] = vB;
        out[2][0] = s ? uA : uB, out[2][1] = vA;
    }
}

}  // namespace

void sky_draw(const MapRegion* region, const Pose* pose)
{
    if (!region || !region->sky_model || !pose)
        return;
    // The 24-bit gSkyYaw is reduced to a 12-bit angle, added to the region's yaw, and negated as
    // radians.
    i64 turn = ((gSkyYaw >> 12) & 0xFFF) + static_cast<i64>(static_cast<i32>(region->sky_yaw));
    float placement[6] = {
        0.0f,
        static_cast<float>(-static_cast<double>(turn) * kAngleToRadians),
        0.0f,
        static_cast<float>(pose->pos[0] / 4096.0),
        static_cast<float>((static_cast<i64>(static_cast<i32>(region->sky_height)) + pose->pos[1] - 512) / 4096.0),
        static_cast<float>(-static_cast<double>(pose->pos[2]) / 4096.0),
    };
    sky_draw_model(region->sky_model, placement);
}

bool sky_draw_model(u32 model, const float* placement)
{
    LevelModel m;
    // A model with more vertices than sTransformed holds is not drawn at all.
    if (!model_load_level(model, &m) || m.vertex_count > kVertexBufferSize)
        return false;
    const auto* verts =
        static_cast<const u8*>(addr_bytes(m.vertices, static_cast<u64>(m.vertex_count) * sizeof(ModelVertex)));
    const auto* polys =
        static_cast<const u8*>(addr_bytes(m.polygons, static_cast<u64>(m.polygon_count) * sizeof(ModelPolygon)));
    if ((m.vertex_count && !verts) || (m.polygon_count && !polys))
        return false;

    Mat4 world, mvp;
    mat4_scale_rotate_translate(placement, 2.0f, 2.0f, 2.0f, &world);
    mat4_mul(&world, &gViewProj, &mvp);
    for (u32 i = 0; i < m.vertex_count; ++i) {
        const u8* v = verts + i * sizeof(ModelVertex);
        SkyVertex& t = sTransformed[i];
        fxdraw_transform(mvp, le_f32(v), le_f32(v + 4), le_f32(v + 8), t.clip);
        t.outcode = clip_outcode(t.clip);
        if (!t.outcode)
            fxdraw_project_clip(t.clip, &t.screen);
    }

    // A model whose first face starts no batch draws untextured until one does.
    Batch batch{0, nullptr, nullptr};
    float uv[4] = {};
    for (u32 f = 0; f < m.polygon_count; ++f) {
        const u8* p = polys + f * sizeof(ModelPolygon);
        u16 flags = le_u16(p + offsetof(ModelPolygon, flags));
        if (flags & POLY_BATCH_START) {
            flush(batch);
            take_texture(batch, fxdraw_texture(le_u16(p + offsetof(ModelPolygon, texture))), uv);
        }
        const u16 idx[3] = {le_u16(p + offsetof(ModelPolygon, a)), le_u16(p + offsetof(ModelPolygon, b)),
                            le_u16(p + offsetof(ModelPolygon, c))};
        if (idx[0] >= m.vertex_count || idx[1] >= m.vertex_count || idx[2] >= m.vertex_count)
            continue;
        const SkyVertex* v[3] = {&sTransformed[idx[0]], &sTransformed[idx[1]], &sTransformed[idx[2]]};
        // The face is wholly outside one shared plane, so it is skipped.
        if (v[0]->outcode & v[1]->outcode & v[2]->outcode)
            continue;
        // The vertex buffer is full: draw what it holds first.
        if (batch.count + kClipListMax > static_cast<i32>(kVertexBufferSize))
            flush(batch);
        float corners[3][2];
        face_uv(flags, uv, corners);
        TlVertex* out = gVertexBuffer + batch.count;
        u32 mask = v[0]->outcode | v[1]->outcode | v[2]->outcode;
        i32 added;
        if (!mask) {
            for (int k = 0; k < 3; ++k) {
                out[k] = v[k]->screen;
                out[k].z = kSkyDepth;
            }
            added = 3;
        } else {
            TlVertex staged[3];
            for (int k = 0; k < 3; ++k) {
                const float* c = v[k]->clip;
                // Staged vertices carry their texture corners so clipping interpolates u and v; z
                // is moved onto the far plane.
                staged[k] = TlVertex{c[0], c[1], kStageZ - c[3], c[3], 0xFFFFFFFFu, 0, corners[k][0], corners[k][1]};
            }
            // Clipping may return zero vertices, which adds nothing to the batch.
            added = clip_project_polygon(out, staged, 3, mask);
        }
        for (i32 k = 0; k < added; ++k) {
            out[k].diffuse = 0xFFFFFFFFu;
            out[k].specular = 0;
        }
        // Projected screen vertices carry no face corners, so unclipped faces get theirs here.
        if (!mask)
            for (int k = 0; k < 3; ++k) {
                out[k].u = corners[k][0];
                out[k].v = corners[k][1];
            }
        batch.count += added;
    }
    flush(batch);
    return true;
}
