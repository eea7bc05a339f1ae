// The textured lists' own loops of RGB 565, one per route of raster_route_fns:
// one left out fails the link.
#include "raster/raster_draw_loops.h"

template RasterRoutine raster_route_key<RasterLayout565, 30, true>;
template RasterRoutine raster_route_key<RasterLayout565, 49, true>;
template RasterRoutine raster_route_key<RasterLayout565, 53, true>;
template RasterRoutine raster_route_key<RasterLayout565, 529, true>;
template RasterRoutine raster_route_key<RasterLayout565, 533, true>;
