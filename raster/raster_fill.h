#pragma once
// The triangle walk every filler shares: set-up in single-precision floats,
// rows and spans in 16.16 fixed point, each span handed to a pixel loop.
// The generic filler picks the loop from a table by key; a loop with its key
// fixed (raster_fill_key) is the same walk with the loop known at compile
// time.
#include "core/sat_convert.h"
#include "raster/raster_span.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

// A float to 16.16. Steps and positions add modulo 2^32, so an out-of-range
// value keeps its low 32 bits after saturating.
inline u32 raster_fixed(float v)
{
    return sat_wrap32(static_cast<double>(v) * 65536.0);
}

// The slot values of one vertex, as the key's mask asks.
template <class Mask>
void raster_slot_values(const TlVertex& p, Mask mask, float out[RASTER_SLOT_COUNT])
{
    if (mask & (1u << RASTER_SLOT_U)) {
        out[RASTER_SLOT_U] = p.u * 256.0f;
        out[RASTER_SLOT_V] = p.v * 256.0f;
    }
    out[RASTER_SLOT_BLUE] = static_cast<float>(p.diffuse & 0xFF);
    out[RASTER_SLOT_DEPTH] = p.z * 65535.0f;
    out[RASTER_SLOT_INV_ALPHA] = 255.0f - static_cast<float>(p.diffuse >> 24);
    out[RASTER_SLOT_GREEN] = static_cast<float>(p.diffuse & 0xFF00) * (1.0f / 256.0f);
    out[RASTER_SLOT_RED] = static_cast<float>(p.diffuse & 0xFF0000) * (1.0f / 65536.0f);
}

// Rows skipped above the target advance every value by whole rows. The edge
// positions step in 16.16 (a multiply is exact modulo 2^32); the long-edge
// slot values are floats accumulated row by row, so they are stepped one
// row at a time too, up to a bound past which a triangle is far outside the
// screen and a multiply serves.
constexpr i64 RASTER_SKIP_STEPPED_ROWS = 1 << 16;

// One triangle, corners ordered by y. Every write stays inside the target:
// rows are clipped to [0, height), and each span to the triangle's own
// columns and to [0, width). A span the row rule places outside the
// triangle (a row centre a hair above a vertex, where a near-horizontal edge
// extrapolates far off) is cut there instead of running off; spans inside
// the triangle are never moved. The walk knows no pixel layout: the span's
// loop does. The generic filler passes the mask and the loop as values; a
// walk with its key fixed passes them as constants, so that only its own
// slots are set up and stepped and its loop is inlined into the rows.
template <class Mask, class SpanFn>
void raster_walk(const RasterTarget& tg, const void* texels, const TlVertex& a, const TlVertex& b,
                 const TlVertex& c, Mask mask, SpanFn span_fn)
{
    const float xa = a.x, ya = a.y, xb = b.x, yb = b.y, xc = c.x, yc = c.y;
    if (ya == yc)
        return;
    const float t = (yb - ya) / (yc - ya);
    const float xm = (xc - xa) * t + xa;
    if (xm == xb)
        return;

    float va[RASTER_SLOT_COUNT], vb[RASTER_SLOT_COUNT], vc[RASTER_SLOT_COUNT];
    raster_slot_values(a, mask, va);
    raster_slot_values(b, mask, vb);
    raster_slot_values(c, mask, vc);

    const float rx = 1.0f / (xb - xm);
    const float ry = 1.0f / (yc - ya);
    float dx[RASTER_SLOT_COUNT] = {}, dy[RASTER_SLOT_COUNT] = {};
    for (u32 k = 0; k < RASTER_SLOT_COUNT; ++k) {
        if (!(mask & (1u << k)))
            continue;
        float on_long_edge = (vc[k] - va[k]) * t + va[k];
        dx[k] = (vb[k] - on_long_edge) * rx;
        dy[k] = (vc[k] - va[k]) * ry;
    }
    const float sl = (xc - xa) / (yc - ya);
    const float su = yb != ya ? (xb - xa) / (yb - ya) : 0.0f;
    const float sd = yc != yb ? (xc - xb) / (yc - yb) : 0.0f;

    const i64 y0 = sat_i32(ya + 0.4999f);
    const i64 y1 = sat_i32(yb + 0.4999f);
    const i64 y2 = sat_i32(yc + 0.4999f);
    if (y2 == y0)
        return;

    const float p = static_cast<float>(y0) - (ya - 0.5f);
    float e[RASTER_SLOT_COUNT] = {};
    for (u32 k = 0; k < RASTER_SLOT_COUNT; ++k)
        if (mask & (1u << k))
            e[k] = va[k] + p * dy[k];
    const float xl = xa + p * sl + 0.4999f;
    const float xu = xa + p * su + 0.4999f;
    const float xd = xb + (static_cast<float>(y1) - (yb - 0.5f)) * sd + 0.4999f;

    u32 XL = raster_fixed(xl);
    const u32 SL = raster_fixed(sl);
    RasterSpan span;
    span.texels = texels;
    span.depth = nullptr;
    for (u32 k = 0; k < RASTER_SLOT_COUNT; ++k) {
        span.start[k] = 0;
        span.step[k] = (mask & (1u << k)) ? raster_fixed(dx[k]) : 0;
    }

    const bool has_depth = (mask & (1u << RASTER_SLOT_DEPTH)) != 0;
    i64 width = std::min({tg.width, tg.colour_pitch, has_depth ? tg.depth_pitch : tg.width});
    const float xmin = std::min({xa, xb, xc}), xmax = std::max({xa, xb, xc});
    const i64 col_lo = std::max<i64>(sat_i32(std::floor(xmin + 0.4999f)), 0);
    const i64 col_hi = std::min<i64>(sat_i32(std::floor(xmax + 0.4999f)), width);
    // Rows outside the window are stepped as rows above the target are, so
    // the rows drawn get the values one whole draw gives them.
    const i64 row_lo = std::max(tg.row_lo, 0);
    const i64 height = std::min(tg.height, tg.row_hi);

    i64 y = y0;
    auto advance_rows = [&](i64 n, u32& xs, u32 xs_step) {
        XL += static_cast<u32>(n) * SL;
        xs += static_cast<u32>(n) * xs_step;
        for (u32 k = 0; k < RASTER_SLOT_COUNT; ++k) {
            if (!(mask & (1u << k)))
                continue;
            if (n <= RASTER_SKIP_STEPPED_ROWS)
                for (i64 i = 0; i < n; ++i)
                    e[k] += dy[k];
            else
                e[k] += static_cast<float>(n) * dy[k];
        }
        y += n;
    };
    auto draw_row = [&](u32 xs) {
        const float f = static_cast<float>(0xFFFF - (XL & 0xFFFF)) * (1.0f / 65536.0f);
        for (u32 k = 0; k < RASTER_SLOT_COUNT; ++k)
            if (mask & (1u << k))
                span.start[k] = raster_fixed(f * dx[k] + e[k]);
        const i32 left = static_cast<i32>(XL) >> 16;
        const i32 right = static_cast<i32>(xs) >> 16;
        const i64 lo = std::max<i64>(std::min(left, right), col_lo);
        const i64 hi = std::min<i64>(std::max(left, right), col_hi);
        if (lo >= hi)
            return;
        span.colour = tg.colour + static_cast<std::ptrdiff_t>(y) * tg.colour_pitch;
        if (has_depth)
            span.depth = tg.depth + static_cast<std::ptrdiff_t>(y) * tg.depth_pitch;
        span.left = left;
        span.x0 = static_cast<i32>(lo);
        span.x1 = static_cast<i32>(hi);
        span_fn(span);
    };
    auto half = [&](i64 end, u32 xs, u32 xs_step) {
        if (y >= end)
            return;
        if (y < 0)
            advance_rows(std::min<i64>(end, 0) - y, xs, xs_step);
        while (y < std::min(end, row_lo))
            advance_rows(1, xs, xs_step);
        const i64 last = std::min(end, height);
        while (y < last) {
            draw_row(xs);
            advance_rows(1, xs, xs_step);
        }
    };
    half(y1, raster_fixed(xu), raster_fixed(su));
    half(y2, raster_fixed(xd), raster_fixed(sd));
}

// The pixel loop of every key, textured or not.
template <class L, bool Textured, std::size_t... K>
constexpr std::array<RasterSpanFn, sizeof...(K)> raster_span_table(std::index_sequence<K...>)
{
    return {{&raster_span<L, raster_mode_of(K, Textured)>...}};
}

template <class L, bool Textured>
inline constexpr std::array<RasterSpanFn, RASTER_KEY_LIMIT> gRasterSpans =
    raster_span_table<L, Textured>(std::make_index_sequence<RASTER_KEY_LIMIT>{});

// Any key, its pixel loop looked up once per triangle. The caller has
// settled the page's texel width (raster_page_key); null texels draw untextured.
template <class L>
void raster_fill_any(const RasterTarget& tg, const void* texels, const TlVertex& a, const TlVertex& b,
                     const TlVertex& c, RasterModeKey key)
{
    key &= RASTER_KEY_LIMIT - 1;
    if (texels)
        raster_walk(tg, texels, a, b, c, raster_slot_mask(key, true), gRasterSpans<L, true>[key]);
    else
        raster_walk(tg, nullptr, a, b, c, raster_slot_mask(key, false), gRasterSpans<L, false>[key]);
}

template <class L>
void raster_fill_generic(const RasterTarget& tg, const RasterPage* page, const TlVertex& a, const TlVertex& b,
                         const TlVertex& c, RasterModeKey key)
{
    const void* texels = page ? page->texels : nullptr;
    raster_fill_any<L>(tg, texels, a, b, c, raster_page_key(key, page));
}

// The walk with its key fixed: the loops that serve one key, drawing what the
// generic filler draws for it. The caller has settled the page's texel width.
template <class L, RasterModeKey Key, bool Textured>
void raster_fill_key(const RasterTarget& tg, const void* texels, const TlVertex& a, const TlVertex& b,
                     const TlVertex& c)
{
    raster_walk(tg, texels, a, b, c, std::integral_constant<u32, raster_slot_mask(Key, Textured)>{},
                [](const RasterSpan& span) { raster_span<L, raster_mode_of(Key, Textured), true>(span); });
}
