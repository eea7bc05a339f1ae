// The textured lists' own loops of RGB 555, one per route of raster_route_fns:
// one left out fails the link.
#include "raster/raster_draw_loops.h"

template RasterRoutine raster_route_key<RasterLayout555, 30, true>;
template RasterRoutine raster_route_key<RasterLayout555, 49, true>;
template RasterRoutine raster_route_key<RasterLayout555, 53, true>;
template RasterRoutine raster_route_key<RasterLayout555, 529, true>;
template RasterRoutine raster_route_key<RasterLayout555, 533, true>;
