// The generic filler of RGB 555, as the generic route's routine and as the
// named entry. Its pixel loops of every key make it the largest road.
#include "raster/raster_draw_loops.h"

template RasterRoutine raster_route_any<RasterLayout555>;

void raster_fill_generic_555(const RasterTarget& target, const RasterPage* page, const TlVertex* a,
                             const TlVertex* b, const TlVertex* c, RasterModeKey key)
{
    raster_fill_generic<RasterLayout555>(target, page, *a, *b, *c, key);
}
