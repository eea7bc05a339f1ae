// The lit drawer: a strat model (or a level model when not animated) at a
// pose and scale, posed by its bone matrices, lit by up to six lights.
#include "core/addr_space.h"
#include "game/game_services.h"
#include "render/camera.h"
#include "render/light.h"
#include "render/model_batch.h"
#include "render/world_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Length of sDraw.selected and the cap handed to light_list_select, so at most six lights add to
// any vertex.
constexpr i32 kMaxLights = 6;
// Indexed by the group_scale selector and multiplied into m[8..10], the terms that carry the input
// z. For example, selector 2 gives 0.25, so a vertex at z = 4 is placed as if at z = 1.
constexpr float kGroupScale[4] = {1.0f, 0.5f, 0.25f, 0.5f};

// The drawing in progress, for the walk's callbacks.
struct LitDraw {
    ModelPass pass;
    bool faceted;
    bool animated;
    bool lighting;
    LightNode selected[kMaxLights];
    bool have_lights;
    float ambient[3];
    // Posing: the bone matrices (16 floats each, unaligned in the block),
    // and the end index of each bone group.
    const u8* matrices;
    u32 unskinned;
    u32 group_count;
    i32 group_scale, group_a, group_b;
};
// Callbacks of model_walk are plain function pointers, so model_draw fills this before the walk
// and lit_vertex and lit_polygon read it from here.
LitDraw sDraw;
// Running end index of each bone group. With unskinned 10 and counts {5, 3} it holds {15, 18}:
// source 12 falls in group 0, 15 in group 1, and 18 past the last group.
u32 sGroupEnd[65536];

// Starts from the ambient colour and lets each selected light add to it. The walk stops at a null
// node or a node with no light. `vertex` is a position followed by a normal.
u32 shade(const float* vertex)
{
    float c[3] = {sDraw.ambient[0], sDraw.ambient[1], sDraw.ambient[2]};
    if (sDraw.have_lights)
        for (const LightNode* n = sDraw.selected; n && n->light; n = n->next)
            light_shade_vertex(n->light, vertex, c);
    return model_pack_light(c);
}

// Row-vector transform by the bone matrix of the vertex's group. The position takes the
// translation (m[12..14]); the normal does not and is not renormalised.
void pose_vertex(ModelVertex& v, u32 source)
{
    if (source < sDraw.unskinned)
        return;
    const u32* end = sGroupEnd;
    u32 g = static_cast<u32>(std::upper_bound(end, end + sDraw.group_count, source) - end);
    // Vertices past the last group stay as they are.
    if (g >= sDraw.group_count)
        return;
    float m[16];
    // Copied out because the matrices sit unaligned in the block, 64 bytes each.
    std::memcpy(m, sDraw.matrices + static_cast<size_t>(g) * 64, sizeof m);
    if (sDraw.group_scale >= 0 && (static_cast<i32>(g) == sDraw.group_a || static_cast<i32>(g) == sDraw.group_b)) {
        float k = kGroupScale[sDraw.group_scale];
        m[8] *= k, m[9] *= k, m[10] *= k;
    }
    // A copy is needed because v is overwritten while its old components are still being read.
    ModelVertex in = v;
    v.x = in.x * m[0] + in.y * m[4] + in.z * m[8] + m[12];
    v.y = in.x * m[1] + in.y * m[5] + in.z * m[9] + m[13];
    v.z = in.x * m[2] + in.y * m[6] + in.z * m[10] + m[14];
    v.nx = in.nx * m[0] + in.ny * m[4] + in.nz * m[8];
    v.ny = in.nx * m[1] + in.ny * m[5] + in.nz * m[9];
    v.nz = in.nx * m[2] + in.ny * m[6] + in.nz * m[10];
}

// Order matters: shading uses the posed position and normal, and the transform must see the posed
// position. Faceted drawings leave the vertex colour unset and shade each polygon instead.
void lit_vertex(u32 slot, u32 source)
{
    ModelVertex& v = gPosedVertices[slot];
    if (sDraw.matrices)
        pose_vertex(v, source);
    if (sDraw.lighting && !sDraw.faceted)
        gVertexColours[slot] = shade(&v.x);
    model_transform(slot);
}

void lit_polygon(u8* rec, u32 index, const u32 slot[3], const u32*)
{
    ModelPolygon p = model_polygon_at(rec);
    // Runs before the skip tests, so polygons outside this piece or off screen still close and
    // open texture runs.
    model_batch_boundary(p, index == 0);
    if (slot[0] >= kModelScratch || slot[1] >= kModelScratch || slot[2] >= kModelScratch || model_rejected(slot))
        return;
    // Posing moved the corners, so the stored plane is stale. Here n = e1 × e2 normalised and d =
    // n · a. The four floats from nx are written back into the record at byte 12.
    if (sDraw.animated) {
        const ModelVertex& a = gPosedVertices[slot[0]];
        const ModelVertex& b = gPosedVertices[slot[1]];
        const ModelVertex& c = gPosedVertices[slot[2]];
        float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A degenerate triangle gets a NaN plane: it passes the back-face
        // test and is drawn, and NaN reaches no integer conversion.
        p.nx = n[0] / len, p.ny = n[1] / len, p.nz = n[2] / len;
        p.d = p.nx * a.x + p.ny * a.y + p.nz * a.z;
        std::memcpy(rec + 12, &p.nx, 16);
    }
    const float* cam = gCameraModelPos;
    // Camera behind the polygon's plane, in model space, means a back face. It is dropped unless
    // the polygon is double-sided.
    if (!(p.flags & POLY_DOUBLE_SIDED) && cam[0] * p.nx + cam[1] * p.ny + cam[2] * p.nz - p.d < 0.0f)
        return;
    u32 lit[3];
    const u32* colours = nullptr;
    if (sDraw.lighting) {
        // One colour for the whole face, from the first corner's position and the polygon's
        // normal.
        if (sDraw.faceted) {
            const ModelVertex& a = gPosedVertices[slot[0]];
            float pseudo[6] = {a.x, a.y, a.z, p.nx, p.ny, p.nz};
            lit[0] = lit[1] = lit[2] = shade(pseudo);
        } else {
            for (int k = 0; k < 3; ++k)
                lit[k] = gVertexColours[slot[k]];
        }
        colours = lit;
    }
    // colours stays null when lighting is off, which routes the triangle as unlit.
    model_emit(sDraw.pass, p, slot, colours);
}

// The one level whose models are drawn even outside the view.
bool box_test_waived()
{
    return Zvk.DB.Tribe == 4 && Zvk.DB.Level == 1 && Zvk.DB.Map == 1 && Zvk.DB.Type == 1;
}

// Lights are moved into model space by the inverse matrices, then up to six are chosen near the
// pose position (pose + 3). A tint with non-zero alpha replaces the ambient; for example {255,
// 128, 0, 1} gives {1, 0.502, 0}.
void select_lights(const float* pose, const u8* tint)
{
    sDraw.have_lights = false;
    sDraw.ambient[0] = sDraw.ambient[1] = sDraw.ambient[2] = 0.0f;
    LightList* list = gLightMode == 1 ? gPlayerLightList : gMapLightList;
    if (list) {
        if (list->head)
            light_transform_selected(list->head, &gModelInverse.m[0][0], &gModelInverseRotation.m[0][0]);
        sDraw.have_lights = light_list_select(list, pose + 3, sDraw.selected, kMaxLights);
        for (int k = 0; k < 3; ++k)
            sDraw.ambient[k] = list->ambient.effective[k];
    }
    if (tint && tint[3])
        for (int k = 0; k < 3; ++k)
            sDraw.ambient[k] = tint[k] / 255.0f;
}

}  // namespace

// A failed load or a culled box also returns true. Only a posed drawing loads the strat record,
// since only it uses the group fields.
bool model_draw(u32 model, const float* pose, float sx, float sy, float sz, float opacity, bool faceted,
                bool animated, const void* matrices, i32 group_scale, i32 group_a, i32 group_b, bool box_test,
                const u8* tint)
{
    StratModel sm{};
    bool posed = animated && matrices;
    if (!(posed ? model_load_strat(model, &sm) : model_load_level(model, &sm.base)))
        return true;
    const LevelModel& m = sm.base;
    const u8* vertices;
    u8* polygons;
    if (!model_arrays(m, &vertices, &polygons))
        return true;

    mat4_scale_rotate_translate(pose, sx, sy, sz, &gModelMatrix);
    mat4_mul(&gModelMatrix, &gViewProj, &gModelViewProj);
    u32 or_codes = 0;
    // Culling needs both box_test and a level other than the waived one; the outcodes are not used
    // afterwards.
    if (!clip_box_visible(&m.box[0][0], &gModelViewProj, &or_codes) && box_test && !box_test_waived())
        return true;
    // The inverses are built only for a drawing that passed culling. They carry the camera into
    // model space here and the lights in select_lights.
    mat4_inverse_scale_rotate_translate(pose, sx, sy, sz, &gModelInverse);
    model_camera_to_model();
    mat4_inverse_rotation(pose[0], pose[1], pose[2], &gModelInverseRotation);

    sDraw.pass = ModelPass{opacity, opacity < 1.0f};
    sDraw.faceted = faceted;
    sDraw.animated = animated;
    sDraw.lighting = gRenderFeatures.Lighting != 0;
    if (sDraw.lighting)
        select_lights(pose, tint);
    // Cleared so that a drawing without usable groups is never posed by an earlier drawing's
    // matrices.
    sDraw.matrices = nullptr;
    if (posed) {
        const u8* counts = nullptr;
        if (sm.group_count)
            counts = static_cast<const u8*>(addr_bytes(sm.group_counts, static_cast<u64>(sm.group_count) * 2));
        // If the counts do not resolve, the model is drawn unposed rather than not at all.
        if (counts || !sm.group_count) {
            sDraw.matrices = static_cast<const u8*>(matrices);
            sDraw.unskinned = sm.unskinned_count;
            sDraw.group_count = sm.group_count;
            u32 end = sm.unskinned_count;
            for (u32 g = 0; g < sm.group_count; ++g) {
                u16 n;
                std::memcpy(&n, counts + 2 * g, 2);
                end += n;
                sGroupEnd[g] = end;
            }
            // A selector past the factor table scales nothing.
            sDraw.group_scale = group_scale >= 0 && group_scale < 4 ? group_scale : -1;
            sDraw.group_a = group_a;
            sDraw.group_b = group_b;
        }
    }

    model_batch_begin(MODEL_LIT);
    model_walk(vertices, m.vertex_count, polygons, m.polygon_count, lit_vertex, lit_polygon);
    model_batch_flush();
    return true;
}
