// The draw entries of RGB 555: the list and fan walks and the route table.
// The routines the table points at, and the generic filler's entry, are in
// the road sources, raster_entry_555_<road>.cpp.
#include "raster/raster_draw.h"

void raster_draw_polygons_555(const RasterFrame* frame, u16* depth, const RasterPage* page, u32 colour_pitch,
                              u32 depth_pitch, const TlVertex* vertices, i32 count, u32 polygon_flag,
                              const void*, RasterFlags flags)
{
    raster_draw_frame<RasterLayout555>(frame, depth, page, colour_pitch, depth_pitch, vertices, count,
                                       polygon_flag, flags);
}

void raster_draw_polygons_555(const RasterTarget& target, const RasterPage* page, const TlVertex* vertices,
                              i32 count, u32 polygon_flag, RasterFlags flags)
{
    raster_draw_polygons<RasterLayout555>(target, page, vertices, count, polygon_flag, flags);
}

void raster_draw_untextured_555(const RasterTarget& target, const RasterPage* page, const TlVertex* vertices,
                                i32 count, u32 polygon_flag, RasterFlags flags)
{
    raster_draw_untextured<RasterLayout555>(target, page, vertices, count, polygon_flag, flags);
}

void raster_draw_textured_555(const RasterTarget& target, const RasterPage* page, const TlVertex* vertices,
                              i32 count, RasterFlags flags)
{
    if (page && page->texels)
        raster_draw_textured<RasterLayout555>(target, page, vertices, count, flags);
}
