// The untextured loops of RGB 555, one per route of raster_route_fns:
// one left out fails the link.
#include "raster/raster_draw_loops.h"

template RasterRoutine raster_route_key<RasterLayout555, 1, false>;
template RasterRoutine raster_route_key<RasterLayout555, 58, false>;
