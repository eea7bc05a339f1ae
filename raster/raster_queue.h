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

// The least work a band thread must be given to pay for itself, in the
// units of raster_queue_work: a flush takes one thread for each such share
// of its work, up to the work pool's threads. 0 puts every flush on every
// thread of the pool.
extern double gRasterBandWork;

// Records one call of raster_draw_polygons_555/565 (the target form).
void raster_queue_push(RasterQueue& q, bool rgb565, const RasterTarget& target, const RasterPage* page,
                       const TlVertex* vertices, i32 count, u32 polygon_flag, RasterFlags flags);

// The recorded calls' work, counted until it reaches `enough`: the pixels
// their triangles cover (each at most its box on the target) and a fixed
// charge a triangle for its set-up.
double raster_queue_work(const RasterQueue& q, double enough);

// Draws every recorded call and empties the queue: in bands on as many of
// the work pool's threads (core/work_pool.h) as the work pays for, the
// calling thread among them, each taking bands in turn; on one thread, the
// calls in order over the whole target. Gives the threads it shared the
// calls among (helpers that woke too late to take a band included).
i32 raster_queue_flush(RasterQueue& q);
