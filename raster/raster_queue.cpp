// The frame list and its banded flush.
#include "raster/raster_queue.h"

#include "core/sat_convert.h"
#include "core/work_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>

// Below this much work a second thread's wake-up and the bands' extra
// passes over the calls cost more than the half of the drawing it takes
// over; bench_raster's BM_BandSplit shows where that lies.
double gRasterBandWork = 60000.0;

// A triangle's set-up, sort and pass over its rows, in pixels drawn in the
// same time.
constexpr double kTriangleWork = 40.0;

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

// Covered pixels, at most the triangle's box on the target; a NaN counts
// nothing.
static double triangle_pixels(const TlVertex& a, const TlVertex& b, const TlVertex& c, double width, double height)
{
    const double box_w = std::min(double(std::max({a.x, b.x, c.x})), width) - std::max(double(std::min({a.x, b.x, c.x})), 0.0);
    const double box_h = std::min(double(std::max({a.y, b.y, c.y})), height) - std::max(double(std::min({a.y, b.y, c.y})), 0.0);
    if (!(box_w > 0.0 && box_h > 0.0))
        return 0.0;
    const double area = 0.5 * std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y));
    const double pixels = std::min(area, box_w * box_h);
    return pixels > 0.0 ? pixels : 0.0;
}

double raster_queue_work(const RasterQueue& q, double enough)
{
    double work = 0.0;
    for (const RasterQueuedDraw& d : q.draws) {
        const TlVertex* v = q.vertices.data() + d.first;
        const double width = d.target.width, height = d.target.height;
        // A polygon flag of 0 draws triples, any other a fan.
        const bool list = d.polygon_flag == 0;
        for (i32 i = 0; d.count - i >= 3; i += list ? 3 : 1)
            work += kTriangleWork + triangle_pixels(v[list ? i : 0], v[i + 1], v[i + 2], width, height);
        if (work >= enough)
            break;
    }
    return work;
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

static void queue_take_bands(void* arg)
{
    QueueBands* bands = static_cast<QueueBands*>(arg);
    for (i64 b; (b = bands->next.fetch_add(1, std::memory_order_relaxed)) < bands->count;) {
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

i32 raster_queue_flush(RasterQueue& q)
{
    i32 height = 0;
    for (const RasterQueuedDraw& d : q.draws)
        height = std::max(height, d.target.height);
    i64 threads = std::min<i64>(work_pool_threads(), std::max(height, 1));
    if (threads > 1 && gRasterBandWork > 0.0) {
        const double work = raster_queue_work(q, gRasterBandWork * static_cast<double>(threads));
        threads = std::clamp<i64>(sat_i64(work / gRasterBandWork), 1, threads);
    }
    if (threads == 1) {
        queue_draw_band(q, INT32_MIN, INT32_MAX);
    } else {
        QueueBands bands{&q, height, std::min<i64>(threads * kBandsPerThread, height)};
        work_pool_run(queue_take_bands, &bands, static_cast<i32>(threads - 1));
    }
    q.draws.clear();
    q.vertices.clear();
    return static_cast<i32>(threads);
}
