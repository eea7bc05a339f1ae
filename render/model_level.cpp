// The level-model drawer: a placed map piece turned about the vertical axis,
// coloured by its prepared vertex colours instead of lights.
#include "core/addr_space.h"
#include "render/camera.h"
#include "render/model_batch.h"
#include "render/render_services.h"

namespace {

const u32* sColours;
// A piece without colours is drawn as if every prepared colour were white.
constexpr u32 kWhite = 0x00FFFFFF;

void level_vertex(u32 slot, u32)
{
    model_transform(slot);
}

void level_polygon(u8* rec, u32 index, const u32 slot[3], const u32 source[3])
{
    ModelPolygon p = model_polygon_at(rec);
    model_batch_boundary(p, index == 0);
    if (slot[0] >= kModelScratch || slot[1] >= kModelScratch || slot[2] >= kModelScratch || model_rejected(slot))
        return;
    const float* cam = gCameraModelPos;
    if (!(p.flags & POLY_DOUBLE_SIDED) && cam[0] * p.nx + cam[1] * p.ny + cam[2] * p.nz - p.d < 0.0f)
        return;
    u32 lit[3] = {kWhite, kWhite, kWhite};
    if (sColours)
        for (int k = 0; k < 3; ++k)
            lit[k] = sColours[source[k]];
    model_emit(ModelPass{1.0f, false}, p, slot, gRenderFeatures.Lighting ? lit : nullptr);
}

}  // namespace

bool model_draw_level_model(u32 model, const float* position, float yaw, const u32* colours)
{
    LevelModel m{};
    const u8* vertices;
    u8* polygons;
    if (!model_load_level_arrays(model, &m, &vertices, &polygons))
        return true;
    Vec3f pos{position[0], position[1], position[2]};
    mat4_rot_y_translate(&pos, &yaw, &gModelMatrix);
    mat4_mul(&gModelMatrix, &gViewProj, &gModelViewProj);
    if (!clip_box_visible(&m.box[0][0], &gModelViewProj, nullptr))
        return true;
    mat4_inverse_rot_y_translate(&pos, &yaw, &gModelInverse);
    model_camera_to_model();
    sColours = colours;
    model_batch_begin(MODEL_LEVEL);
    model_walk(vertices, m.vertex_count, polygons, m.polygon_count, level_vertex, level_polygon);
    model_batch_flush();
    return true;
}
