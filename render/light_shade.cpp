// The shading half of the lights: choosing the lights for a model, moving
// them into its space and lighting its vertices.
#include "render/light.h"

namespace {

// This is compared with a squared distance, so point lights farther than about 3162 units from the
// point are never selected.
constexpr float kSelectRange = 1e7f;

float dist_sq(const float* a, const float* b)
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

bool light_list_select(const LightList* list, const float* point, LightNode* out, i32 max)
{
    if (!out || max <= 0)
        return false;
    i32 n = 0;
    const LightNode* head = list ? list->head : nullptr;
    // Directional and always-pick lights are taken first, in list order, and may fill all `max`
    // slots on their own.
    for (const LightNode* c = head; c && n < max; c = c->next)
        if (c->light->kind == LIGHT_DIRECTIONAL || c->light->always_pick)
            out[n++] = {c->light, nullptr};
    // Strictly increasing distance: equal distances give the first only, and
    // a light at the point itself (distance 0) is never taken.
    float last = 0.0f;
    // Each round scans the whole list for the nearest point light beyond the last distance taken,
    // so squared distances 9, 1, 4 with max 2 pick 1 then 4.
    while (n < max) {
        Light* best = nullptr;
        float best_d = 0.0f;
        for (const LightNode* c = head; c; c = c->next) {
            if (c->light->kind != LIGHT_POINT)
                continue;
            float d = dist_sq(c->light->position, point);
            if (d < kSelectRange && d > last && (!best || d < best_d)) {
                best = c->light;
                best_d = d;
            }
        }
        if (!best)
            break;
        out[n++] = {best, nullptr};
        last = best_d;
    }
    if (!n) {
        out[0] = {nullptr, nullptr};
        return false;
    }
    // The picks are linked through `out` itself, so the chain needs no allocation and lasts as
    // long as the caller's array.
    for (i32 i = 0; i + 1 < n; ++i)
        out[i].next = &out[i + 1];
    out[n - 1].next = nullptr;
    return true;
}

// `m` is a row-major 4x4 for row vectors.
void light_transform(Light* l, const float* m)
{
    const float* d = l->direction;
    const float* p = l->position;
    for (int j = 0; j < 3; ++j) {
        l->view_direction[j] = d[0] * m[j] + d[1] * m[4 + j] + d[2] * m[8 + j];
        // Row vectors: output component j sums the input times column j, and the position also
        // adds the translation row m[12..14].
        l->view_position[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
    }
}

void light_transform_selected(LightNode* chain, const float* full, const float* rotation)
{
    for (LightNode* c = chain; c && c->light; c = c->next)
        light_transform(c->light, c->light->kind == LIGHT_POINT ? full : rotation);
}

void light_shade_vertex(const Light* l, const float* vertex, float* acc)
{
    const float* pos = vertex;
    const float* normal = vertex + 3;
    float k;
    if (l->kind == LIGHT_DIRECTIONAL) {
        const float* d = l->view_direction;
        // With unit vectors this is the cosine between normal and light direction; surfaces facing
        // away get nothing.
        k = normal[0] * d[0] + normal[1] * d[1] + normal[2] * d[2];
        if (k < 0.0f)
            return;
    } else if (l->kind == LIGHT_POINT) {
        float d[3] = {l->view_position[0] - pos[0], l->view_position[1] - pos[1], l->view_position[2] - pos[2]};
        float s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (s > l->outer_sq)
            return;
        float n = d[0] * normal[0] + d[1] * normal[1] + d[2] * normal[2];
        if (n < 0.0f)
            return;
        // n holds |d| times the cosine, so n * f with f = 1/|d| is the cosine itself inside the
        // inner radius.
        float f = light_fast_rsqrt(s);
        // Linear to 0 at the outer radius.
        if (s > l->inner_sq)
            f = (f * l->outer - 1.0f) * l->inv_range;
        if (l->flags & LIGHT_FLAG_FLICKER) {
            // Phase 1 brightens by half and phase 3 halves; phases 0 and 2 leave the light
            // unchanged.
            if (gFlickerIndex == 1)
                f *= 1.5f;
            else if (gFlickerIndex == 3)
                f *= 0.5f;
        }
        k = n * f;
    } else {
        return;
    }
    for (int i = 0; i < 3; ++i)
        acc[i] += k * l->colour.effective[i];
}
