// The strat pass: which strats are seen this frame, and each seen one's
// model at its pose, scale, opacity and animation frame.
#include "core/addr_space.h"
#include "render/camera.h"
#include "render/model_draw.h"
#include "render/render_services.h"
#include "render/world_passes.h"
#include "render/zone.h"
#include "world/world_services.h"

#include <cstdlib>

namespace {

constexpr double kTurnToRadians = 6.283185307179586 / 16777216.0;

bool strat_visible(const Strat* s)
{
    if (s->stateFlags & STATE_FOLLOWS_PARENT) {
        // A parent earlier in the list has been decided this frame.
        const Strat* parent = strat_at(s->parent);
        return parent && !(parent->stateFlags & STATE_NOT_DRAWN) && (parent->stateFlags & STATE_ZONE_VISIBLE);
    }
    if (!(s->stateFlags & STATE_ZONE_VISIBLE))
        return false;
    if (!gCameraStrat)
        return true;
    i64 range = static_cast<i64>(gDrawRange) + 2048;
    for (int k = 0; k < 3; ++k)
        if (std::llabs(static_cast<i64>(s->pose.pos[k]) - gCameraStrat->pose.pos[k]) >= range)
            return false;
    return true;
}

void draw_strat(const Strat* s)
{
    StratModel m{};
    if (!model_load_strat(s->model, &m) || !m.base.polygon_count)
        return;
    float pose[6] = {0.0f, 0.0f, 0.0f, s->pose.pos[0] / 4096.0f, s->pose.pos[1] / 4096.0f, camera_world_z(s->pose.pos[2])};
    float scale[3];
    for (int k = 0; k < 3; ++k)
        scale[k] = static_cast<float>(s->scale[k] ? s->scale[k] : 1) / 4096.0f;
    if (s->runFlags & RUN_FACING) {
        // Half a turn added to the 12-bit yaw, then taken as a 24-bit turn:
        // such models barely roll.
        i32 a = ((s->pose.angle[1] >> 12) - 2048) & 4095;
        pose[2] = static_cast<float>(-a * kTurnToRadians);
        model_draw_facing(s->model, pose, scale[0], scale[1], scale[2]);
        return;
    }
    if (s->runFlags & RUN_LIFTED)
        pose[4] += 0.00390625f;
    pose[0] = static_cast<float>(s->pose.angle[0] * kTurnToRadians);
    pose[1] = static_cast<float>(s->pose.angle[1] * kTurnToRadians);
    pose[2] = static_cast<float>(-(s->pose.angle[2] * kTurnToRadians));
    const void* matrices = nullptr;
    if (s->animSet && s->animFrame >= 0) {
        u32 at = anim_frame_matrices(s->animSet, static_cast<u32>(s->animFrame), m.group_count);
        matrices = at ? addr_bytes(at, static_cast<u64>(m.group_count) * kAnimMatrixSize) : nullptr;
    }
    const u8 tint[4] = {s->tint[0], s->tint[1], s->tint[2], s->tintOverride};
    model_draw(s->model, pose, scale[0], scale[1], scale[2], static_cast<u32>(s->opacity) / 4096.0f,
               (s->stateFlags & STATE_FACETED) != 0, s->animSet != 0, matrices, -1, -1, -1, true, tint);
}

}  // namespace

bool world_draw_strats()
{
    // The list is walked at most once round the pool, whatever its links.
    u32 guard = gStratPoolSize;
    for (Strat* s = strat_at(gStratList); s && guard; s = strat_at(s->next), --guard) {
        if (!strat_visible(s)) {
            s->stateFlags |= STATE_NOT_DRAWN;
            continue;
        }
        s->stateFlags &= ~STATE_NOT_DRAWN;
        if (s->model && !(s->runFlags & (RUN_HIDDEN | RUN_REMOVE)) && s->opacity != 0)
            draw_strat(s);
    }
    return true;
}
