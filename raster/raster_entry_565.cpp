// The draw entries of RGB 565: the list and fan walks and the route table.
// The routines the table points at, and the generic filler's entry, are in
// the road sources, raster_entry_565_<road>.cpp.
#include "raster/raster_draw.h"

void raster_draw_polygons_565(const RasterFrame* frame, u16* depth, const RasterPage* page, u32 colour_pitch,
                              u32 depth_pitch, const TlVertex* vertices, i32 count, u32 polygon_flag,
                              const void*, RasterFlags flags)
{
    raster_draw_frame<RasterLayout565>(frame, depth, page, colour_pitch, depth_pitch, vertices, count,
                                       polygon_flag, flags);
}

void raster_draw_polygons_565(const RasterTarget& target, const RasterPage* page, const TlVertex* vertices,
                              i32 count, u32 polygon_flag, RasterFlags flags)
{
    raster_draw_polygons<RasterLayout565>(target, page, vertices, count, polygon_flag, flags);
}

void raster_draw_untextured_565(const RasterTarget& target, const RasterPage* page, const TlVertex* vertices,
                                i32 count, u32 polygon_flag, RasterFlags flags)
{
    raster_draw_untextured<RasterLayout565>(target, page, vertices, count, polygon_flag, flags);
}

void raster_draw_textured_565(const RasterTarget& target, const RasterPage* page, const TlVertex* vertices,
                              i32 count, RasterFlags flags)
{
    if (page && page->texels)
        raster_draw_textured<RasterLayout565>(target, page, vertices, count, flags);
}
