#pragma once
// Which routine draws a triangle: chosen by key once per call, for each of
// the four roads (textured lists, textured fans, untextured lists and fans),
// then refined per triangle where a route depends on the vertices.
#include "raster/raster.h"

struct RasterTriangle;

enum RasterRoute : u8 {
    RASTER_ROUTE_GENERIC,
    // Textured lists: the fast paths.
    RASTER_ROUTE_FAST_LIT,         // key 1
    RASTER_ROUTE_FAST_LIT_CKEY,    // key 5
    RASTER_ROUTE_FAST_LIT_HALF,    // key 49, all three alphas 0x80
    RASTER_ROUTE_FAST_ALPHA,       // key 33
    RASTER_ROUTE_FAST_ALPHA_CKEY,  // key 37
    RASTER_ROUTE_FAST_COPY,        // keys 24, 26
    // Textured lists: the entry's own loops.
    RASTER_ROUTE_LIST_BLEND,             // key 49 off the half route
    RASTER_ROUTE_LIST_BLEND_CKEY,        // key 53
    RASTER_ROUTE_LIST_TEXEL_ALPHA,       // keys 529, 531, 561, 563
    RASTER_ROUTE_LIST_TEXEL_ALPHA_CKEY,  // keys 533, 535, 565, 567
    RASTER_ROUTE_LIST_KEYED_COPY,        // keys 28, 30, 284, 286
    // Textured fans: one loop per loop key.
    RASTER_ROUTE_FAN_29,
    RASTER_ROUTE_FAN_63,
    RASTER_ROUTE_FAN_147,
    RASTER_ROUTE_FAN_263,
    RASTER_ROUTE_FAN_287,
    RASTER_ROUTE_FAN_319,
    RASTER_ROUTE_FAN_567,
    RASTER_ROUTE_FAN_575,
    RASTER_ROUTE_FAN_799,
    // Untextured.
    RASTER_ROUTE_GOURAUD,  // lists of key 1 (colour bit aside)
    RASTER_ROUTE_BLEND,    // fans of keys 58, 59 (colour bit aside)
    RASTER_ROUTE_COUNT,
};

// Triangles drawn per route since start-up on this thread: a probe for
// tests and profiling.
extern constinit thread_local u64 gRasterRouteCount[RASTER_ROUTE_COUNT];

RasterRoute raster_list_route(RasterModeKey key);
RasterRoute raster_fan_route(RasterModeKey key);
RasterRoute raster_untextured_route(RasterModeKey key, u32 polygon_flag);

// The route one triangle takes: key 49 leaves the half route unless all
// three alphas are 0x80; keys 61 and 63 draw opaque triangles (equal alphas
// of at least 0xF8) with loop 29; a fast path takes only triangles inside
// the target. Counts the triangle.
RasterRoute raster_triangle_route(RasterRoute route, const RasterTriangle& tri);
