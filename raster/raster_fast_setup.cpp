// The fast paths' triangle set-ups, shared by both layouts: sort by y, the
// three edges and the gradients of the values a filler needs, all in double
// precision and rounded to nearest into 16.16.
#include "raster/raster_fast.h"

#include "core/sat_convert.h"

#include <bit>
#include <cmath>

constinit thread_local const FastVertex* gFastVertices[3];
constinit thread_local FastEdge gFastLongEdge{};
constinit thread_local FastEdge gFastUpperEdge{};
constinit thread_local FastEdge gFastLowerEdge{};
constinit thread_local FastInterpolant gFastDepth{};
constinit thread_local FastInterpolant gFastIntensity{};
constinit thread_local FastInterpolant gFastU{};
constinit thread_local FastInterpolant gFastV{};
constinit thread_local FastInterpolant gFastAlpha{};
constinit thread_local u32 gFastSide;
constinit thread_local i32 gFastFirstRow;
constinit thread_local i32 gFastUpperRows;
constinit thread_local i32 gFastLowerRows;

namespace {

// 1.5 * 2^36: added to a double, it leaves the value's 16.16 bits, rounded
// to nearest, in the low word of the mantissa (two's complement below 0).
constexpr double kFixedBias = 103079215104.0;

// bias + v in 16.16 modulo 2^32, with one rounding. Infinities and NaN
// (from a triangle without area) give 0.
u32 fast_fixed(double v, double bias = 0.0)
{
    const double sum = v + (kFixedBias + bias);
    if (!std::isfinite(sum))
        return 0;
    return static_cast<u32>(std::bit_cast<u64>(sum));
}

double finite_or_zero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

// By the three comparisons y1 < y0, y2 < y0, y2 < y1: top, middle, bottom
// as argument indices, and whether that order flips the winding. Equal ys
// keep argument order. Indices 2 and 5 cannot occur.
struct FastOrder {
    u8 top, mid, bottom, flip;
};
constexpr FastOrder kOrders[8] = {
    {0, 1, 2, 0}, {0, 2, 1, 1}, {0, 1, 2, 0}, {2, 0, 1, 0},
    {1, 0, 2, 1}, {0, 1, 2, 0}, {1, 2, 0, 0}, {2, 1, 0, 1},
};

enum FastValues { FAST_COPY, FAST_LIT, FAST_ALPHA };

void fast_setup(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2, FastValues values)
{
    gFastVertices[0] = p0;
    gFastVertices[1] = p1;
    gFastVertices[2] = p2;
    const double dx1 = double(p1->x) - p0->x, dy1 = double(p1->y) - p0->y;
    const double dx2 = double(p2->x) - p0->x, dy2 = double(p2->y) - p0->y;
    const double inv = 1.0 / (dx1 * dy2 - dx2 * dy1);
    const double dx1i = dx1 * inv, dx2i = dx2 * inv, dy1i = dy1 * inv, dy2i = dy2 * inv;

    const FastOrder order = kOrders[(p1->y < p0->y) << 2 | (p2->y < p0->y) << 1 | (p2->y < p1->y)];
    const FastVertex& top = *gFastVertices[order.top];
    const FastVertex& mid = *gFastVertices[order.mid];
    const FastVertex& bottom = *gFastVertices[order.bottom];
    gFastSide = static_cast<u32>(std::signbit(inv)) ^ order.flip;

    // Row numbers: y is at least 0.5 here (the entry takes only triangles
    // on the target), so truncation is the floor.
    const i32 yt = sat_i32(top.y), ym = sat_i32(mid.y), yb = sat_i32(bottom.y);
    if (yt == ym && ym == yb) {
        gFastUpperRows = gFastLowerRows = -1;
        return;
    }
    gFastFirstRow = yt + 1;
    gFastUpperRows = ym - yt - 1;
    gFastLowerRows = yb - ym - 1;

    // An edge that spans no row centre is never walked: a height of 1 keeps
    // its division harmless.
    const double hu = yt == ym ? 1.0 : double(mid.y) - top.y;
    const double hd = ym == yb ? 1.0 : double(bottom.y) - mid.y;
    const double hl = double(bottom.y) - top.y;
    const double r = 1.0 / (hl * hd * hu);
    const double upper_slope = (double(mid.x) - top.x) * hl * hd * r;
    const double long_slope = (double(bottom.x) - top.x) * hd * hu * r;
    const double lower_slope = (double(bottom.x) - mid.x) * hl * hu * r;
    gFastUpperEdge.slope = static_cast<i32>(fast_fixed(upper_slope));
    gFastLongEdge.slope = static_cast<i32>(fast_fixed(long_slope));
    gFastLowerEdge.slope = static_cast<i32>(fast_fixed(lower_slope));

    // Edge starts at the centre of each edge's first row. The left edge or
    // edges carry a bias of 1: a pixel index p is screen column p - 1, and
    // a centre exactly on a left edge is left out.
    const double long_bias = gFastSide == 0 ? 1.0 : 0.0, short_bias = 1.0 - long_bias;
    const double first = double(yt) + 1.0 - top.y;
    gFastLongEdge.x = fast_fixed(top.x + first * long_slope, long_bias);
    gFastUpperEdge.x = fast_fixed(top.x + first * upper_slope, short_bias);
    gFastLowerEdge.x = fast_fixed(mid.x + (double(ym) + 1.0 - mid.y) * lower_slope, short_bias);
    const double xi = static_cast<double>(gFastLongEdge.x >> 16);
    const double s = static_cast<double>(gFastLongEdge.slope >> 16);

    auto interpolant = [&](float FastVertex::*q, FastInterpolant* out) {
        const double dq1 = double(p1->*q) - p0->*q, dq2 = double(p2->*q) - p0->*q;
        const double gx = finite_or_zero(dq1 * dy2i - dq2 * dy1i);
        const double gy = finite_or_zero(dq2 * dx1i - dq1 * dx2i);
        out->value = fast_fixed(top.*q + gx * (xi - top.x) + gy * first);
        out->x_step = fast_fixed(gx);
        out->carry_step = fast_fixed(gy + gx * (s + 1.0));
        out->plain_step = fast_fixed(gy + gx * s);
    };
    interpolant(&FastVertex::u, &gFastU);
    interpolant(&FastVertex::v, &gFastV);
    if (values == FAST_COPY)
        return;
    interpolant(&FastVertex::depth, &gFastDepth);
    // The depth field runs from -32768; its top bit flipped, the word holds
    // the depth + 32768 unsigned: z * 65535, the scale of every other loop.
    gFastDepth.value ^= 0x80000000u;
    interpolant(&FastVertex::intensity, &gFastIntensity);
    if (values == FAST_ALPHA)
        interpolant(&FastVertex::weight, &gFastAlpha);
}

}  // namespace

void raster_setup_copy(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    fast_setup(p0, p1, p2, FAST_COPY);
}

void raster_setup_lit(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    fast_setup(p0, p1, p2, FAST_LIT);
}

void raster_setup_alpha(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    fast_setup(p0, p1, p2, FAST_ALPHA);
}
