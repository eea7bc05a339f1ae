#pragma once
// A frame's draws recorded in order and drawn later on several threads: the
// target is split into horizontal bands of rows, and each band takes every
// draw in order clipped to its rows (RasterTarget's row window), so the
// pixels are those of drawing each call at once on one thread.
#include "raster/raster.h"

#include <vector>

struct RasterQueuedDraw {
    RasterTarget target;
    RasterPage page;
    bool textured;  // page holds the call's page; otherwise it had none
    bool rgb565;
    u32 first;  // the call's first vertex in the queue's copy
    i32 count;
    u32 polygon_flag;
    RasterFlags flags;
};

// The vertices are copied, so the caller may reuse its array at once; the
// page's texels and the buffers are only pointed to and must hold until
// the flush.
struct RasterQueue {
    std::vector<RasterQueuedDraw> draws;
    std::vector<TlVertex> vertices;
};

// Records one call of raster_draw_polygons_555/565 (the target form).
void raster_queue_push(RasterQueue& q, bool rgb565, const RasterTarget& target, const RasterPage* page,
                       const TlVertex* vertices, i32 count, u32 polygon_flag, RasterFlags flags);

// Draws every recorded call on `threads` threads, the calling thread among
// them, each taking bands in turn, and empties the queue. One thread draws
// the calls in order over the whole target.
void raster_queue_flush(RasterQueue& q, i32 threads);
