// The frame list and its banded flush.
#include "raster/raster_queue.h"

#include <algorithm>
#include <atomic>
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

// Bands taken in turn from a shared count by every thread until none is
// left, so that a thread done with a light band takes another.
struct QueueBands {
    const RasterQueue* q;
    i64 height;
    i64 count;
    std::atomic<i64> next{0};
};

static void queue_take_bands(QueueBands* bands)
{
    for (i64 b; (b = bands->next.fetch_add(1)) < bands->count;) {
        // The first band starts above the target and the last ends below
        // it, so each call's own window decides the outer rows.
        const i32 lo = b == 0 ? INT32_MIN : static_cast<i32>(bands->height * b / bands->count);
        const i32 hi = b + 1 == bands->count ? INT32_MAX : static_cast<i32>(bands->height * (b + 1) / bands->count);
        queue_draw_band(*bands->q, lo, hi);
    }
}

// Bands per thread: enough to even out uneven rows, few enough that each
// band's pass over the calls stays small beside its drawing.
constexpr i64 kBandsPerThread = 4;

void raster_queue_flush(RasterQueue& q, i32 threads)
{
    i32 height = 0;
    for (const RasterQueuedDraw& d : q.draws)
        height = std::max(height, d.target.height);
    const i64 workers = std::clamp<i64>(threads, 1, std::max(height, 1));
    if (workers == 1) {
        queue_draw_band(q, INT32_MIN, INT32_MAX);
    } else {
        QueueBands bands{&q, height, std::min<i64>(workers * kBandsPerThread, height)};
        std::vector<std::jthread> pool;
        pool.reserve(static_cast<size_t>(workers - 1));
        for (i64 t = 1; t < workers; ++t)
            pool.emplace_back(queue_take_bands, &bands);
        queue_take_bands(&bands);
    }
    q.draws.clear();
    q.vertices.clear();
}
