// The untextured loops of RGB 565, one per route of raster_route_fns:
// one left out fails the link.
#include "raster/raster_draw_loops.h"

template RasterRoutine raster_route_key<RasterLayout565, 1, false>;
template RasterRoutine raster_route_key<RasterLayout565, 58, false>;
