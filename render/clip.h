#pragma once
// Clipping against the view frustum and the screen edges, and projection
// to screen vertices. All scratch is static; nothing is allocated.
#include "platform/plat_types.h"
#include "raster/tl_vertex.h"

// Polygons handed in hold at most kClipInputMax vertices. Every plane adds
// at most two (one per crossing or on-plane vertex), so six planes stay
// within kClipPolyMax; a result that would not fit is dropped all the same.
constexpr i32 kClipInputMax = 8;
constexpr i32 kClipPolyMax = kClipInputMax + 2 * 6;
// Triangle-list vertices a clipped polygon can expand to.
constexpr i32 kClipListMax = (kClipPolyMax - 2) * 3;

// Outcode bits: one per frustum plane. View space: bit 4 near, bit 5 far;
// clip space: bit 4 far (z <= -w), bit 5 near (z >= w).
constexpr u32 CLIP_X_LOW = 0x01, CLIP_X_HIGH = 0x02, CLIP_Y_LOW = 0x04, CLIP_Y_HIGH = 0x08;

u32 clip_outcode_view(const float* p);
u32 clip_outcode(const float* p);
// 1 inside, 0 on the plane, -1 outside; 0 for a plane above 5.
i32 clip_plane_side(i32 plane, const float* p);

// Vertex data of the view-space clipper: four parallel arrays and how many
// entries are used and may be used; split points are appended.
struct ClipArrays {
    float (*pos)[3];
    float (*colour)[4];
    float* u;
    float* v;
    i32 count;
    i32 capacity;
};

struct ClipIndexPoly {
    i32 count;
    u16 index[kClipPolyMax];
};

// The vertex where edge a-b meets the plane: a at t = 0, b at t = 1, else a
// new vertex; -1 when the arrays are full.
i32 clip_split_edge(i32 plane, ClipArrays* arrays, i32 a, i32 b);
// True when the output holds 3 or more indices.
bool clip_polygon_plane(i32 plane, ClipArrays* arrays, const ClipIndexPoly* in, ClipIndexPoly* out);
// Clips `poly` in place against the planes of `outcode` (view space).
bool clip_polygon(ClipArrays* arrays, ClipIndexPoly* poly, u32 outcode);

// One clip-space plane; `out` holds kClipPolyMax. Returns the count, 0 when
// nothing is left or it would not fit.
i32 clip_tl_polygon_plane(i32 plane, const TlVertex* in, i32 n, TlVertex* out);
// The far plane (4) with the colour rules of depth cue.
i32 clip_tl_polygon_plane_depthcue(i32 plane, const TlVertex* in, i32 n, TlVertex* out);
// Clips against the planes of `mask` (bit p = plane p), projects to the
// viewport and expands the fan into a list in `out` (kClipListMax).
// Returns (n - 2) x 3, or 0 when the polygon vanished.
i32 clip_project_polygon(TlVertex* out, const TlVertex* poly, i32 n, u32 mask);
i32 clip_project_polygon_depthcue(TlVertex* out, const TlVertex* poly, i32 n, u32 mask);

// Screen edges: 0 left, 1 right, 2 bottom, 3 top of the viewport.
i32 clip_screen_polygon_edge(i32 edge, const TlVertex* in, i32 n, TlVertex* out);
i32 clip_screen_polygon(TlVertex* out, const TlVertex* poly, i32 n, u32 mask);
