#pragma once
// The entries of one build: the mode key, the road (textured list, textured
// fan, untextured), the route per key and per triangle, and the triangle
// walks of lists and fans.
#include "raster/raster_fill.h"
#include "raster/raster_route.h"
#include "raster/raster_triangle.h"

using RasterRouteFn = void (*)(const RasterTarget& tg, const void* texels, const RasterTriangle& tri,
                               RasterModeKey key);

template <class L>
void raster_route_any(const RasterTarget& tg, const void* texels, const RasterTriangle& tri, RasterModeKey key)
{
    raster_fill_any<L>(tg, texels, tri.v[tri.top], tri.v[tri.mid], tri.v[tri.bottom], key);
}

template <class L, RasterModeKey Key, bool Textured>
void raster_route_key(const RasterTarget& tg, const void* texels, const RasterTriangle& tri, RasterModeKey)
{
    raster_fill_key<L, Key, Textured>(tg, texels, tri.v[tri.top], tri.v[tri.mid], tri.v[tri.bottom]);
}

// The routine of every route. The fast paths and the textured fan loops draw
// through the generic filler until they have loops of their own; the
// routing in front of them is already final.
template <class L>
constexpr std::array<RasterRouteFn, RASTER_ROUTE_COUNT> raster_route_fns()
{
    std::array<RasterRouteFn, RASTER_ROUTE_COUNT> fns{};
    fns.fill(&raster_route_any<L>);
    fns[RASTER_ROUTE_LIST_BLEND] = &raster_route_key<L, 49, true>;
    fns[RASTER_ROUTE_LIST_BLEND_CKEY] = &raster_route_key<L, 53, true>;
    fns[RASTER_ROUTE_LIST_TEXEL_ALPHA] = &raster_route_key<L, 529, true>;
    fns[RASTER_ROUTE_LIST_TEXEL_ALPHA_CKEY] = &raster_route_key<L, 533, true>;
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
    RasterTriangle tri;
    if (!raster_load_triangle(p, q, r, texels != nullptr, tg, &tri))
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
