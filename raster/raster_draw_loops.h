#pragma once
// The routines behind the generic and fixed-key routes. Each road's source
// includes this and instantiates its own routines for one layout, for
// example: template RasterRoutine raster_route_key<RasterLayout555, 29, true>;
#include "raster/raster_draw.h"
#include "raster/raster_fill.h"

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
