// The textured fan loops of RGB 565, one per route of raster_route_fns:
// one left out fails the link.
#include "raster/raster_draw_loops.h"

template RasterRoutine raster_route_key<RasterLayout565, 29, true>;
template RasterRoutine raster_route_key<RasterLayout565, 63, true>;
template RasterRoutine raster_route_key<RasterLayout565, 147, true>;
template RasterRoutine raster_route_key<RasterLayout565, 263, true>;
template RasterRoutine raster_route_key<RasterLayout565, 287, true>;
template RasterRoutine raster_route_key<RasterLayout565, 319, true>;
template RasterRoutine raster_route_key<RasterLayout565, 567, true>;
template RasterRoutine raster_route_key<RasterLayout565, 575, true>;
template RasterRoutine raster_route_key<RasterLayout565, 799, true>;
