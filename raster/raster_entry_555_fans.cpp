// The textured fan loops of RGB 555, one per route of raster_route_fns:
// one left out fails the link.
#include "raster/raster_draw_loops.h"

template RasterRoutine raster_route_key<RasterLayout555, 29, true>;
template RasterRoutine raster_route_key<RasterLayout555, 63, true>;
template RasterRoutine raster_route_key<RasterLayout555, 147, true>;
template RasterRoutine raster_route_key<RasterLayout555, 263, true>;
template RasterRoutine raster_route_key<RasterLayout555, 287, true>;
template RasterRoutine raster_route_key<RasterLayout555, 319, true>;
template RasterRoutine raster_route_key<RasterLayout555, 567, true>;
template RasterRoutine raster_route_key<RasterLayout555, 575, true>;
template RasterRoutine raster_route_key<RasterLayout555, 799, true>;
