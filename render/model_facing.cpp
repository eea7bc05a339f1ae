// The camera-facing drawer: the model placed at its view-space position and
// turned only about the view axis, so it shows the same side to the camera.
#include "core/addr_space.h"
#include "render/camera.h"
#include "render/model_batch.h"

namespace {

void facing_vertex(u32 slot, u32)
{
    model_transform(slot);
}

void facing_polygon(u8* rec, u32 index, const u32 slot[3], const u32*)
{
    ModelPolygon p = model_polygon_at(rec);
    model_batch_boundary(p, index == 0);
    if (slot[0] >= kModelScratch || slot[1] >= kModelScratch || slot[2] >= kModelScratch || model_rejected(slot))
        return;
    model_emit(ModelPass{1.0f, false}, p, slot, nullptr);
}

}  // namespace

bool model_draw_facing(u32 model, const float* pose, float sx, float sy, float sz)
{
    LevelModel m{};
    const u8* vertices;
    u8* polygons;
    if (!model_load_level_arrays(model, &m, &vertices, &polygons))
        return true;
    const auto& v = gViewMatrix.m;
    float p[3];
    for (int j = 0; j < 3; ++j)
        p[j] = pose[3] * v[0][j] + pose[4] * v[1][j] + pose[5] * v[2][j] + v[3][j];
    mat4_rot_z_scale_translate(p[0], p[1], p[2], pose[2], sx, sy, sz, &gModelMatrix);
    mat4_mul(&gModelMatrix, &gProjMatrix, &gModelViewProj);
    if (!clip_box_visible(&m.box[0][0], &gModelViewProj, nullptr))
        return true;
    model_batch_begin(MODEL_FACING);
    model_walk(vertices, m.vertex_count, polygons, m.polygon_count, facing_vertex, facing_polygon);
    model_batch_flush();
    return true;
}
