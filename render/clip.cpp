/*
 * Clips polygons to the view volume and to the screen by two routes. The indexed route works in
 * view space: clip_polygon takes each plane whose bit is in the outcode, in a fixed order. For
 * each such plane, clip_polygon_plane walks the polygon's indices and adds cut vertices to the
 * shared ClipArrays through clip_split_edge. The TlVertex route clips in homogeneous coordinates
 * against plus and minus w on each axis and can mask colour bytes at one plane for depth cueing;
 * it then divides by w, maps to the viewport and fans the result into triangles. The screen route
 * does the same against the viewport's edges.
 */
#include "render/clip.h"

#include "display/disp_open.h"
#include "render/camera.h"
#include "render/render_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>

u32 clip_outcode_view(const float* p)
{
    float x = p[0], y = p[1], z = p[2];
    u32 c = 0;
    // Bit 0x01 means outside view_inside's plane 0, and so on up to 0x20 for plane 5, the
    // numbering that clip_polygon's order table uses.
    if (x < -z)
        c |= 0x01;
    if (x > z)
        c |= 0x02;
    if (y < -z)
        c |= 0x04;
    if (y > z)
        c |= 0x08;
    if (z <= gNearPlane)
        c |= 0x10;
    if (z >= gFarPlane)
        c |= 0x20;
    return c;
}

u32 clip_outcode(const float* p)
{
    float x = p[0], y = p[1], z = p[2], w = p[3];
    u32 c = 0;
    // Bit p means outside plane p of clip_homogeneous (even p, coordinate at or below -w; odd p,
    // at or above w), so these codes serve directly as a clip_project mask; lying on a plane
    // counts as outside.
    if (x <= -w)
        c |= 0x01;
    if (x >= w)
        c |= 0x02;
    if (y <= -w)
        c |= 0x04;
    if (y >= w)
        c |= 0x08;
    if (z <= -w)
        c |= 0x10;
    if (z >= w)
        c |= 0x20;
    return c;
}

// Signed distance of a view-space point inside the plane (positive inside).
static float view_inside(i32 plane, const float* p)
{
    switch (plane) {
    case 0: return p[0] + p[2];
    case 1: return p[2] - p[0];
    case 2: return p[1] + p[2];
    case 3: return p[2] - p[1];
    // Planes 4 and 5 measure against gNearPlane and gFarPlane, which camera_build sets.
    case 4: return p[2] - gNearPlane;
    default: return gFarPlane - p[2];
    }
}

i32 clip_plane_side(i32 plane, const float* p)
{
    if (plane < 0 || plane > 5)
        return 0;
    float d = view_inside(plane, p);
    return d > 0.0f ? 1 : d < 0.0f ? -1 : 0;
}

i32 clip_split_edge(i32 plane, ClipArrays* arr, i32 a, i32 b)
{
    const float* pa = arr->pos[a];
    const float* pb = arr->pos[b];
    float dx = pb[0] - pa[0], dy = pb[1] - pa[1], dz = pb[2] - pa[2];
    float t;
    switch (plane) {
    // Each t solves view_inside(plane, pa + t (pb - pa)) = 0; for plane 0, (pa.x + t dx) + (pa.z +
    // t dz) = 0. Callers pass one end strictly inside and one strictly outside, so the divisor,
    // the change in inside distance, is not zero.
    case 0: t = -(pa[0] + pa[2]) / (dx + dz); break;
    case 1: t = (pa[0] - pa[2]) / (dz - dx); break;
    case 2: t = -(pa[1] + pa[2]) / (dy + dz); break;
    case 3: t = (pa[1] - pa[2]) / (dz - dy); break;
    case 4: t = (gNearPlane - pa[2]) / dz; break;
    default: t = (gFarPlane - pa[2]) / dz; break;
    }
    // A cut at an end reuses that vertex instead of adding a copy.
    if (t == 0.0f)
        return a;
    if (t == 1.0f)
        return b;
    // Full arrays give -1, which put rejects, dropping the polygon.
    if (arr->count >= arr->capacity)
        return -1;
    i32 n = arr->count++;
    for (int k = 0; k < 3; ++k)
        arr->pos[n][k] = pa[k] + t * (pb[k] - pa[k]);
    for (int k = 0; k < 4; ++k)
        arr->colour[n][k] = arr->colour[a][k] + t * (arr->colour[b][k] - arr->colour[a][k]);
    arr->u[n] = arr->u[a] + t * (arr->u[b] - arr->u[a]);
    arr->v[n] = arr->v[a] + t * (arr->v[b] - arr->v[a]);
    return n;
}

bool clip_polygon_plane(i32 plane, ClipArrays* arr, const ClipIndexPoly* in, ClipIndexPoly* out)
{
    out->count = 0;
    if (in->count < 1)
        return false;
    // Full scratch or full arrays drop the polygon rather than write past them.
    auto put = [out](i32 index) {
        if (index < 0 || out->count >= kClipPolyMax)
            return false;
        out->index[out->count++] = static_cast<u16>(index);
        return true;
    };
    // Starts with the edge from the last vertex to the first, so every edge is walked.
    i32 prev = in->index[in->count - 1];
    i32 prev_side = clip_plane_side(plane, arr->pos[prev]);
    for (i32 i = 0; i < in->count; ++i) {
        i32 cur = in->index[i];
        i32 side = clip_plane_side(plane, arr->pos[cur]);
        bool ok = true;
        // An inside vertex is always kept; an on-plane one is kept only beside an inside
        // neighbour, and an edge between strictly opposite sides adds its cut.
        if (prev_side > 0) {
            ok = put(prev);
            if (ok && side == 0)
                ok = put(cur);
            else if (ok && side < 0)
                ok = put(clip_split_edge(plane, arr, prev, cur));
        } else if (prev_side == 0) {
            if (side > 0)
                ok = put(prev);
        } else if (side > 0) {
            ok = put(clip_split_edge(plane, arr, prev, cur));
        }
        if (!ok) {
            out->count = 0;
            return false;
        }
        prev = cur;
        prev_side = side;
    }
    // Fewer than three vertices left means the polygon is gone.
    return out->count >= 3;
}

bool clip_polygon(ClipArrays* arr, ClipIndexPoly* poly, u32 outcode)
{
    // One static scratch polygon per step, so each step reads the previous step's output; the
    // result is copied back into poly.
    static ClipIndexPoly stage[6];
    static const struct {
        u32 bit;
        i32 plane;
    } order[6] = {{0x10, 4}, {0x20, 5}, {0x01, 0}, {0x02, 1}, {0x08, 3}, {0x04, 2}};
    for (auto& s : stage)
        s.count = 0;
    const ClipIndexPoly* in = poly;
    for (int i = 0; i < 6; ++i) {
        if (!(outcode & order[i].bit))
            continue;
        // A failed step returns false and leaves poly as it was.
        if (!clip_polygon_plane(order[i].plane, arr, in, &stage[i]))
            return false;
        in = &stage[i];
    }
    // With no bit set, poly is only checked for three vertices.
    if (in != poly)
        *poly = *in;
    return poly->count >= 3;
}

namespace {

// How an intersection's colour is made from the two ends.
enum class ColourMix { All, DepthCue };

u32 lerp_byte(u32 from, u32 to, i32 weight)
{
    i32 f = static_cast<i32>(from), d = static_cast<i32>(to) - f;
    // 16.16 weight: from 0 to 255 at 32768 gives 255 x 32768 / 65536 = 127, because the division
    // truncates toward zero.
    return static_cast<u32>(f + (d * weight) / 65536) & 0xFF;
}

u32 lerp_colour(u32 from, u32 to, i32 weight, u32 byte_mask)
{
    u32 c = 0;
    for (int s = 0; s < 32; s += 8)
        if (byte_mask >> s & 0xFF)
            c |= lerp_byte(from >> s & 0xFF, to >> s & 0xFF, weight) << s;
    return c;
}

// Which colour bytes survive a depth-cued far-plane cut.
u32 depthcue_bytes()
{
    const RenderFeatures& f = gRenderFeatures;
    // DepthCueAlpha keeps only the top byte; DepthCue or DepthCueLit keeps the low three bytes, or
    // none with HalfBlend; otherwise all four are kept.
    if (f.DepthCueAlpha)
        return 0xFF000000u;
    if (f.DepthCue || f.DepthCueLit)
        return f.HalfBlend ? 0u : 0x00FFFFFFu;
    return 0xFFFFFFFFu;
}

float* coord(TlVertex& v, int k)
{
    return k == 0 ? &v.x : k == 1 ? &v.y : &v.z;
}

TlVertex intersect(const TlVertex& from, const TlVertex& to, float t, u32 byte_mask)
{
    TlVertex r{};
    r.x = from.x + t * (to.x - from.x);
    r.y = from.y + t * (to.y - from.y);
    r.z = from.z + t * (to.z - from.z);
    r.rhw = from.rhw + t * (to.rhw - from.rhw);
    r.u = from.u + t * (to.u - from.u);
    r.v = from.v + t * (to.v - from.v);
    // Clamped so a stray t cannot overflow the 16.16 weight.
    i32 weight = static_cast<i32>(std::clamp(t, 0.0f, 1.0f) * 65536.0f);
    r.diffuse = lerp_colour(from.diffuse, to.diffuse, weight, byte_mask);
    // Specular is not interpolated; cut vertices have it zero.
    r.specular = 0;
    return r;
}

// One plane: `dist` gives d (inside when d <= 0), `snap` puts a cut vertex
// exactly on the plane.
template <class Dist, class Snap>
i32 clip_one(const TlVertex* in, i32 n, TlVertex* out, u32 byte_mask, Dist dist, Snap snap)
{
    if (n < 1)
        return 0;
    i32 count = 0;
    const TlVertex* prev = &in[n - 1];
    float prev_d = dist(*prev);
    for (i32 i = 0; i < n; ++i) {
        const TlVertex& cur = in[i];
        float d = dist(cur);
        // Inside when d <= 0. Entering from strictly outside adds the cut before the vertex;
        // leaving a strictly inside vertex adds only the cut.
        if (d <= 0.0f) {
            if (prev_d > 0.0f && d < 0.0f) {
                // Each write is checked against kClipPolyMax; overflow returns 0, which callers
                // take as no polygon.
                if (count >= kClipPolyMax)
                    return 0;
                // Interpolated from the inside end: d = -1 and prev_d = 3 give t = 0.25 from cur
                // toward prev, where the distance is zero; snap then puts the vertex exactly on
                // the plane.
                out[count] = intersect(cur, *prev, d / (d - prev_d), byte_mask);
                snap(out[count++]);
            }
            if (count >= kClipPolyMax)
                return 0;
            out[count++] = cur;
        } else if (prev_d < 0.0f) {
            if (count >= kClipPolyMax)
                return 0;
            out[count] = intersect(*prev, cur, prev_d / (prev_d - d), byte_mask);
            snap(out[count++]);
        }
        prev = &cur;
        prev_d = d;
    }
    return count;
}

i32 clip_homogeneous(i32 plane, const TlVertex* in, i32 n, TlVertex* out, u32 byte_mask)
{
    if (plane < 0 || plane > 5)
        return 0;
    // Plane p tests axis p / 2; even planes keep coord >= -rhw and odd ones coord <= rhw, with rhw
    // still holding w. For plane 1, d = x - rhw.
    int k = plane / 2;
    float sign = (plane & 1) ? 1.0f : -1.0f;
    auto dist = [k, sign](const TlVertex& v) { return sign * *coord(const_cast<TlVertex&>(v), k) - v.rhw; };
    auto snap = [k, sign](TlVertex& v) { *coord(v, k) = sign * v.rhw; };
    return clip_one(in, n, out, byte_mask, dist, snap);
}

// Ping-pong through the planes of `mask`, project and expand to a list.
i32 clip_project(TlVertex* out, const TlVertex* poly, i32 n, u32 mask, bool depthcue)
{
    static TlVertex buffers[2][kClipPolyMax];
    // Fewer than three vertices, or more than kClipInputMax, produce nothing.
    if (n < 3 || n > kClipInputMax)
        return 0;
    const TlVertex* cur = poly;
    int next = 0;
    for (i32 p = 0; p < 6; ++p) {
        if (!(mask >> p & 1))
            continue;
        // Only plane 4, z >= -w, masks colour bytes; the depth mapping below sends z = -w to about
        // 1, the far end.
        u32 bytes = depthcue && p == 4 ? depthcue_bytes() : 0xFFFFFFFFu;
        // Each plane writes to the buffer the previous plane did not, so no step reads and writes
        // the same buffer.
        n = clip_homogeneous(p, cur, n, buffers[next], bytes);
        if (n < 3)
            return 0;
        cur = buffers[next];
        next ^= 1;
    }
    const LogicalViewport& vp = gScreenMetrics.viewport;
    TlVertex projected[kClipPolyMax];
    for (i32 i = 0; i < n; ++i) {
        TlVertex v = cur[i];
        float r = 1.0f / v.rhw;
        // Perspective divide by w, then the viewport's scale and centre, lowered by 2^-23.
        v.x = vp.scale_x * v.x * r + vp.centre_x - 0x1p-23f;
        v.y = vp.scale_y * v.y * r + vp.centre_y - 0x1p-23f;
        // The centre is lowered twice, which can put an edge vertex just
        // outside the viewport; the rasterizer needs it inside.
        v.x = std::clamp(v.x, vp.left, std::max(vp.left, vp.right));
        v.y = std::clamp(v.y, vp.top, std::max(vp.top, vp.bottom));
        // z = w maps to 0 and z = -w to 0.99999976, just under 1; rhw now holds 1 / w.
        v.z = (1.0f - v.z * r) * 0.49999988f;
        v.rhw = r;
        projected[i] = v;
    }
    // A fan from vertex 0: n vertices make n - 2 triangles, so a pentagon writes 9 vertices; out
    // must hold 3 (n - 2).
    for (i32 i = 2; i < n; ++i) {
        TlVertex* t = out + (i - 2) * 3;
        t[0] = projected[0];
        t[1] = projected[i - 1];
        t[2] = projected[i];
    }
    return (n - 2) * 3;
}

}  // namespace

i32 clip_tl_polygon_plane(i32 plane, const TlVertex* in, i32 n, TlVertex* out)
{
    return clip_homogeneous(plane, in, n, out, 0xFFFFFFFFu);
}

i32 clip_tl_polygon_plane_depthcue(i32 plane, const TlVertex* in, i32 n, TlVertex* out)
{
    // Masks colour bytes only at plane 4, as clip_project does.
    return clip_homogeneous(plane, in, n, out, plane == 4 ? depthcue_bytes() : 0xFFFFFFFFu);
}

i32 clip_project_polygon(TlVertex* out, const TlVertex* poly, i32 n, u32 mask)
{
    return clip_project(out, poly, n, mask, false);
}

i32 clip_project_polygon_depthcue(TlVertex* out, const TlVertex* poly, i32 n, u32 mask)
{
    return clip_project(out, poly, n, mask, true);
}

i32 clip_screen_polygon_edge(i32 edge, const TlVertex* in, i32 n, TlVertex* out)
{
    const LogicalViewport& vp = gScreenMetrics.viewport;
    int k = (edge < 2) ? 0 : 1;
    float bound, sign;
    switch (edge) {
    // The edges keep x >= left, x <= right, y <= bottom and y >= top; any other edge number gives
    // no polygon.
    case 0: bound = vp.left, sign = -1.0f; break;
    case 1: bound = vp.right, sign = 1.0f; break;
    case 2: bound = vp.bottom, sign = 1.0f; break;
    case 3: bound = vp.top, sign = -1.0f; break;
    default: return 0;
    }
    auto dist = [k, sign, bound](const TlVertex& v) { return sign * ((k == 0 ? v.x : v.y) - bound); };
    // Cut vertices land exactly on the bound; z, rhw, u, v and colour are interpolated.
    auto snap = [k, bound](TlVertex& v) { *coord(v, k) = bound; };
    return clip_one(in, n, out, 0xFFFFFFFFu, dist, snap);
}

i32 clip_screen_polygon(TlVertex* out, const TlVertex* poly, i32 n, u32 mask)
{
    static TlVertex buffers[2][kClipPolyMax];
    if (n < 3 || n > kClipInputMax)
        return 0;
    const TlVertex* cur = poly;
    int next = 0;
    // Mask bits 0..3 select edges 0..3 in that order, ping-ponging between buffers as clip_project
    // does.
    for (i32 e = 0; e < 4; ++e) {
        if (!(mask >> e & 1))
            continue;
        n = clip_screen_polygon_edge(e, cur, n, buffers[next]);
        if (n < 3)
            return 0;
        cur = buffers[next];
        next ^= 1;
    }
    // No projection here, since the vertices are already in screen space; the same fan as
    // clip_project.
    for (i32 i = 2; i < n; ++i) {
        TlVertex* t = out + (i - 2) * 3;
        t[0] = cur[0];
        t[1] = cur[i - 1];
        t[2] = cur[i];
    }
    return (n - 2) * 3;
}
