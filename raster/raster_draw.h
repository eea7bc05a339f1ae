#pragma once
// The entries of one build: the mode key, the road (textured list, textured
// fan, untextured), the route per key and per triangle, and the triangle
// walks of lists and fans.
#include "raster/raster_fast.h"
#include "raster/raster_mode.h"
#include "raster/raster_route.h"
#include "raster/raster_triangle.h"

#include <array>

using RasterRoutine = void(const RasterTarget& tg, const void* texels, const RasterTriangle& tri,
                           RasterModeKey key);
using RasterRouteFn = RasterRoutine*;

// The generic filler and the loops with their key fixed, only declared
// here: raster_draw_loops.h defines them and each road's source
// (raster_entry_<layout>_<road>.cpp) instantiates its own, so that no one
// source compiles them all and the entries' sources compile none.
template <class L>
void raster_route_any(const RasterTarget& tg, const void* texels, const RasterTriangle& tri, RasterModeKey key);

template <class L, RasterModeKey Key, bool Textured>
void raster_route_key(const RasterTarget& tg, const void* texels, const RasterTriangle& tri, RasterModeKey key);

// A fast path: the triangle's corners in array order, in the fast form, in
// scratch of its own; the filler sorts them and finds its buffers in the
// span globals.
template <FastFillFn Fill>
void raster_route_fast(const RasterTarget&, const void*, const RasterTriangle& tri, RasterModeKey)
{
    const FastVertex f[3] = {raster_fast_vertex(tri.v[0]), raster_fast_vertex(tri.v[1]),
                             raster_fast_vertex(tri.v[2])};
    Fill(&f[0], &f[1], &f[2]);
}

// The routine of every route. A fan loop is the walk with its loop key
// fixed: the keys it serves differ from that key only in bits that change
// nothing for them, so it draws their generic pixels.
template <class L>
constexpr std::array<RasterRouteFn, RASTER_ROUTE_COUNT> raster_route_fns()
{
    std::array<RasterRouteFn, RASTER_ROUTE_COUNT> fns{};
    fns.fill(&raster_route_any<L>);
    fns[RASTER_ROUTE_FAST_LIT] = &raster_route_fast<gRasterFastFills<L>[RASTER_FAST_LIT]>;
    fns[RASTER_ROUTE_FAST_LIT_CKEY] = &raster_route_fast<gRasterFastFills<L>[RASTER_FAST_LIT_CKEY]>;
    fns[RASTER_ROUTE_FAST_LIT_HALF] = &raster_route_fast<gRasterFastFills<L>[RASTER_FAST_LIT_HALF]>;
    fns[RASTER_ROUTE_FAST_ALPHA] = &raster_route_fast<gRasterFastFills<L>[RASTER_FAST_ALPHA]>;
    fns[RASTER_ROUTE_FAST_ALPHA_CKEY] = &raster_route_fast<gRasterFastFills<L>[RASTER_FAST_ALPHA_CKEY]>;
    fns[RASTER_ROUTE_FAST_COPY] = &raster_route_fast<&raster_fill_copy>;
    fns[RASTER_ROUTE_FAN_29] = &raster_route_key<L, 29, true>;
    fns[RASTER_ROUTE_FAN_63] = &raster_route_key<L, 63, true>;
    fns[RASTER_ROUTE_FAN_147] = &raster_route_key<L, 147, true>;
    fns[RASTER_ROUTE_FAN_263] = &raster_route_key<L, 263, true>;
    fns[RASTER_ROUTE_FAN_287] = &raster_route_key<L, 287, true>;
    fns[RASTER_ROUTE_FAN_319] = &raster_route_key<L, 319, true>;
    fns[RASTER_ROUTE_FAN_567] = &raster_route_key<L, 567, true>;
    fns[RASTER_ROUTE_FAN_575] = &raster_route_key<L, 575, true>;
    fns[RASTER_ROUTE_FAN_799] = &raster_route_key<L, 799, true>;
    fns[RASTER_ROUTE_LIST_BLEND] = &raster_route_key<L, 49, true>;
    fns[RASTER_ROUTE_LIST_BLEND_CKEY] = &raster_route_key<L, 53, true>;
    fns[RASTER_ROUTE_LIST_TEXEL_ALPHA] = &raster_route_key<L, 529, true>;
    fns[RASTER_ROUTE_LIST_TEXEL_ALPHA_CKEY] = &raster_route_key<L, 533, true>;
    fns[RASTER_ROUTE_LIST_KEYED_COPY] = &raster_route_key<L, 30, true>;
    fns[RASTER_ROUTE_GOURAUD] = &raster_route_key<L, 1, false>;
    fns[RASTER_ROUTE_BLEND] = &raster_route_key<L, 58, false>;
    return fns;
}

template <class L>
inline constexpr std::array<RasterRouteFn, RASTER_ROUTE_COUNT> gRasterRouteFns = raster_route_fns<L>();

template <class L>
void raster_draw_triangle(const RasterTarget& tg, const void* texels, const TlVertex& p, const TlVertex& q,
                          const TlVertex& r, RasterRoute route, RasterModeKey key)
{
    // A band passes over a triangle whose rows all lie outside its window
    // (every filler draws only rows within a row of its corners) before any
    // work; an unnarrowed window passes over nothing, and a NaN never.
    const float lo = static_cast<float>(tg.row_lo) - 2.0f, hi = static_cast<float>(tg.row_hi) + 2.0f;
    if ((tg.row_lo > 0 && p.y < lo && q.y < lo && r.y < lo) ||
        (tg.row_hi < tg.height && p.y >= hi && q.y >= hi && r.y >= hi))
        return;
    RasterTriangle tri;
    if (!raster_load_triangle(p, q, r, texels != nullptr, tg, raster_depth_mode(key) != RASTER_DEPTH_OFF, &tri))
        return;
    gRasterRouteFns<L>[raster_triangle_route(route, tri)](tg, texels, tri, key);
}

// Triples (0, 1, 2), (3, 4, 5), ...; one or two vertices left over are ignored.
template <class L>
void raster_draw_list(const RasterTarget& tg, const void* texels, const TlVertex* v, i32 count,
                      RasterRoute route, RasterModeKey key)
{
    for (i32 i = 0; count - i >= 3; i += 3)
        raster_draw_triangle<L>(tg, texels, v[i], v[i + 1], v[i + 2], route, key);
}

// A fan round vertex 0: n vertices give n - 2 triangles.
template <class L>
void raster_draw_fan(const RasterTarget& tg, const void* texels, const TlVertex* v, i32 count,
                     RasterRoute route, RasterModeKey key)
{
    for (i32 i = 0; count - i >= 3; ++i)
        raster_draw_triangle<L>(tg, texels, v[0], v[i + 1], v[i + 2], route, key);
}

template <class L>
void raster_draw_textured(const RasterTarget& tg, const RasterPage* page, const TlVertex* v, i32 count,
                          RasterFlags flags)
{
    RasterModeKey key = raster_page_key(raster_mode_key(flags), page);
    raster_draw_fan<L>(tg, page->texels, v, count, raster_fan_route(key), key);
}

template <class L>
void raster_draw_untextured(const RasterTarget& tg, const RasterPage* page, const TlVertex* v, i32 count,
                            u32 polygon_flag, RasterFlags flags)
{
    if (page && page->texels) {
        raster_draw_textured<L>(tg, page, v, count, flags);
        return;
    }
    RasterModeKey key = raster_mode_key(flags);
    RasterRoute route = raster_untextured_route(key, polygon_flag);
    if (polygon_flag == 0)
        raster_draw_list<L>(tg, nullptr, v, count, route, key);
    else
        raster_draw_fan<L>(tg, nullptr, v, count, route, key);
}

template <class L>
void raster_draw_polygons(const RasterTarget& tg, const RasterPage* page, const TlVertex* v, i32 count,
                          u32 polygon_flag, RasterFlags flags)
{
    if (!v || !tg.colour)
        return;
    if (!page || !page->texels || polygon_flag != 0) {
        raster_draw_untextured<L>(tg, page, v, count, polygon_flag, flags);
        return;
    }
    gSpanColourBuffer = tg.colour;
    gSpanColourPitch = static_cast<u32>(tg.colour_pitch) * 2;
    gSpanDepthBuffer = tg.depth;
    gSpanDepthPitch = static_cast<u32>(tg.depth_pitch) * 2;
    gSpanTexels = page->texels;
    gSpanRowLo = tg.row_lo;
    gSpanRowHi = tg.row_hi;
    RasterModeKey key = raster_page_key(raster_mode_key(flags), page);
    raster_draw_list<L>(tg, page->texels, v, count, raster_list_route(key), key);
}

template <class L>
void raster_draw_frame(const RasterFrame* frame, u16* depth, const RasterPage* page, u32 colour_pitch,
                       u32 depth_pitch, const TlVertex* v, i32 count, u32 polygon_flag, RasterFlags flags)
{
    if (!frame)
        return;
    // A pitch beyond i32 reads as negative and bounds the target to nothing.
    RasterTarget tg{frame->pixels, depth, static_cast<i32>(colour_pitch), static_cast<i32>(depth_pitch),
                    frame->width, frame->height};
    raster_draw_polygons<L>(tg, page, v, count, polygon_flag, flags);
}
