// The named entries of both builds.
#include "raster/raster_draw.h"

u16* gSpanColourBuffer;
u32 gSpanColourPitch;
u16* gSpanDepthBuffer;
u32 gSpanDepthPitch;
const void* gSpanTexels;

void raster_draw_polygons_555(const RasterFrame* frame, u16* depth, const RasterPage* page, u32 colour_pitch,
                              u32 depth_pitch, const TlVertex* vertices, i32 count, u32 polygon_flag,
                              const void*, RasterFlags flags)
{
    raster_draw_frame<RasterLayout555>(frame, depth, page, colour_pitch, depth_pitch, vertices, count,
                                       polygon_flag, flags);
}

void raster_draw_polygons_565(const RasterFrame* frame, u16* depth, const RasterPage* page, u32 colour_pitch,
                              u32 depth_pitch, const TlVertex* vertices, i32 count, u32 polygon_flag,
                              const void*, RasterFlags flags)
{
    raster_draw_frame<RasterLayout565>(frame, depth, page, colour_pitch, depth_pitch, vertices, count,
                                       polygon_flag, flags);
}

void raster_draw_polygons_555(const RasterTarget& target, const RasterPage* page, const TlVertex* vertices,
                              i32 count, u32 polygon_flag, RasterFlags flags)
{
    raster_draw_polygons<RasterLayout555>(target, page, vertices, count, polygon_flag, flags);
}

void raster_draw_polygons_565(const RasterTarget& target, const RasterPage* page, const TlVertex* vertices,
                              i32 count, u32 polygon_flag, RasterFlags flags)
{
    raster_draw_polygons<RasterLayout565>(target, page, vertices, count, polygon_flag, flags);
}

void raster_draw_untextured_555(const RasterTarget& target, const RasterPage* page, const TlVertex* vertices,
                                i32 count, u32 polygon_flag, RasterFlags flags)
{
    raster_draw_untextured<RasterLayout555>(target, page, vertices, count, polygon_flag, flags);
}

void raster_draw_untextured_565(const RasterTarget& target, const RasterPage* page, const TlVertex* vertices,
                                i32 count, u32 polygon_flag, RasterFlags flags)
{
    raster_draw_untextured<RasterLayout565>(target, page, vertices, count, polygon_flag, flags);
}

void raster_draw_textured_555(const RasterTarget& target, const RasterPage* page, const TlVertex* vertices,
                              i32 count, RasterFlags flags)
{
    if (page && page->texels)
        raster_draw_textured<RasterLayout555>(target, page, vertices, count, flags);
}

void raster_draw_textured_565(const RasterTarget& target, const RasterPage* page, const TlVertex* vertices,
                              i32 count, RasterFlags flags)
{
    if (page && page->texels)
        raster_draw_textured<RasterLayout565>(target, page, vertices, count, flags);
}

void raster_fill_generic_555(const RasterTarget& target, const RasterPage* page, const TlVertex* a,
                             const TlVertex* b, const TlVertex* c, RasterModeKey key)
{
    raster_fill_generic<RasterLayout555>(target, page, *a, *b, *c, key);
}

void raster_fill_generic_565(const RasterTarget& target, const RasterPage* page, const TlVertex* a,
                             const TlVertex* b, const TlVertex* c, RasterModeKey key)
{
    raster_fill_generic<RasterLayout565>(target, page, *a, *b, *c, key);
}
