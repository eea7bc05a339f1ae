/*
 * Copies a triangle's three vertices into a RasterTriangle, rejecting any with a non-finite
 * position, depth or, when textured, texture coordinate. It clamps depth, marks whether every
 * corner lies on the target, then sorts the copies by y with raster_order and keeps the result as
 * indices into the copy.
 */
#include "raster/raster_triangle.h"

#include <algorithm>
#include <cmath>

void raster_order(const TlVertex* p, const TlVertex* q, const TlVertex* r, const TlVertex* out[3])
{
    const TlVertex *top, *mid, *bottom;
    // Three comparisons at most pick one of six orders; e.g. p.y 5, q.y 2, r.y 8 fails the first,
    // second and third tests and lands on top q, mid p, bottom r.
    if (p->y < q->y) {
        if (q->y < r->y) {
            top = p, mid = q, bottom = r;
        } else if (p->y < r->y) {
            top = p, mid = r, bottom = q;
        } else {
            top = r, mid = p, bottom = q;
        }
    } else if (r->y < q->y) {
        top = r, mid = q, bottom = p;
    } else if (r->y < p->y) {
        top = q, mid = r, bottom = p;
    } else {
        top = q, mid = p, bottom = r;
    }
    out[0] = top;
    out[1] = mid;
    out[2] = bottom;
}

bool raster_load_triangle(const TlVertex& p, const TlVertex& q, const TlVertex& r, bool textured,
                          const RasterTarget& target, bool depth, RasterTriangle* out)
{
    const TlVertex* from[3] = {&p, &q, &r};
    // The fast paths clip nothing: their pixels stay inside the target, and
    // inside the pitches of the buffers they use, when every corner does.
    const i32 width = std::min({target.width, target.colour_pitch, depth ? target.depth_pitch : target.width});
    const float max_x = static_cast<float>(width);
    const float max_y = static_cast<float>(target.height);
    out->inside = true;
    for (int i = 0; i < 3; ++i) {
        TlVertex v = *from[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return false;
        if (textured && (!std::isfinite(v.u) || !std::isfinite(v.v)))
            return false;
        v.z = std::clamp(v.z, 0.0f, 1.0f);
        // Written as a negation so a corner on the bounds still counts as inside.
        if (!(v.x >= 0.0f && v.x <= max_x && v.y >= 0.0f && v.y <= max_y))
            out->inside = false;
        out->v[i] = v;
    }
    const TlVertex* ordered[3];
    // Ordering the copies rather than the caller's vertices lets the pointer differences below
    // give indices 0 to 2 into out->v.
    raster_order(&out->v[0], &out->v[1], &out->v[2], ordered);
    out->top = static_cast<u8>(ordered[0] - out->v);
    out->mid = static_cast<u8>(ordered[1] - out->v);
    out->bottom = static_cast<u8>(ordered[2] - out->v);
    return true;
}
