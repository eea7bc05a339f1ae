// The frame list and its banded flush.
#include "raster/raster_queue.h"

#include <algorithm>
#include <thread>

void raster_queue_push(RasterQueue& q, bool rgb565, const RasterTarget& target, const RasterPage* page,
                       const TlVertex* vertices, i32 count, u32 polygon_flag, RasterFlags flags)
{
    // What the entry would ignore is not kept.
    if (!vertices || count < 3 || !target.colour)
        return;
    RasterQueuedDraw d{target, page ? *page : RasterPage{}, page != nullptr, rgb565,
                       static_cast<u32>(q.vertices.size()), count, polygon_flag, flags};
    q.vertices.insert(q.vertices.end(), vertices, vertices + count);
    q.draws.push_back(d);
}

static void queue_draw_band(const RasterQueue& q, i32 row_lo, i32 row_hi)
{
    for (const RasterQueuedDraw& d : q.draws) {
        RasterTarget tg = d.target;
        tg.row_lo = std::max(tg.row_lo, row_lo);
        tg.row_hi = std::min(tg.row_hi, row_hi);
        const RasterPage* page = d.textured ? &d.page : nullptr;
        const TlVertex* v = q.vertices.data() + d.first;
        if (d.rgb565)
            raster_draw_polygons_565(tg, page, v, d.count, d.polygon_flag, d.flags);
        else
            raster_draw_polygons_555(tg, page, v, d.count, d.polygon_flag, d.flags);
    }
}

void raster_queue_flush(RasterQueue& q, i32 threads)
{
    i32 height = 0;
    for (const RasterQueuedDraw& d : q.draws)
        height = std::max(height, d.target.height);
    const i64 bands = std::clamp<i64>(threads, 1, std::max(height, 1));
    auto band_row = [&](i64 b) { return static_cast<i32>(height * b / bands); };
    if (bands == 1) {
        queue_draw_band(q, INT32_MIN, INT32_MAX);
    } else {
        std::vector<std::jthread> pool;
        pool.reserve(static_cast<size_t>(bands - 1));
        // The first band starts above the target and the last ends below
        // it, so each call's own window decides the outer rows.
        for (i64 b = 1; b < bands; ++b)
            pool.emplace_back(queue_draw_band, std::cref(q), band_row(b), b + 1 == bands ? INT32_MAX : band_row(b + 1));
        queue_draw_band(q, INT32_MIN, band_row(1));
    }
    q.draws.clear();
    q.vertices.clear();
}
