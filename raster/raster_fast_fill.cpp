// The fast paths' fillers: the row walk they share and the per-pixel work
// of each, for both layouts. Buffers come from the span globals.
#include "raster/raster_fast.h"

#include "raster/raster_fast_vector.h"
#include "raster/raster_layout.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#ifdef RASTER_FAST_VECTOR
bool gRasterFastVector = true;
#else
bool gRasterFastVector = false;
#endif

namespace {

// The running values of a span, in the order the set-ups prepare them; a
// filler walks the first N.
enum : u32 { FAST_U, FAST_V, FAST_DEPTH, FAST_INTENSITY, FAST_ALPHA, FAST_VALUE_COUNT };

// u and v (16.16) in one 64-bit word, so that one add steps both and a
// texel index takes five operations: the index needs bits 16-23 of each,
// so u's low 24 bits go at the top, where its carries fall off, and v's at
// the bottom, its carries collecting in the 16 bits between. A span has at
// most 2^16 pixels (its ends are 16.16 columns), so at most 2^16 - 1 steps
// are taken before its last texel is read: the carries never reach u.
constexpr u64 fast_pack_uv(u32 u, u32 v)
{
    return u64{u} << 40 | (v & 0xFFFFFF);
}

// raster_texel_index of the packed pair.
constexpr u32 fast_uv_texel(u64 uv)
{
    return static_cast<u32>(((uv >> 8) & 0xFF00) | (uv >> 56));
}
static_assert(fast_uv_texel(fast_pack_uv(0x12345678, 0x9ABCDEF0)) == raster_texel_index(0x12345678, 0x9ABCDEF0));

// Values from FAST_INTENSITY on are factors: value >> 19, clamped to 0..31.
// Along a span a value changes linearly, so when both ends of the span lie
// in 0..2^24 every pixel's does, and its factor needs no clamp. Checked per
// row in 64 bits, so that a step that wraps cannot pass.
template <u32 N>
bool fast_factors_in_range(const u32* at, const u32* x_step, i32 count)
{
    for (u32 k = FAST_INTENSITY; k < N; ++k) {
        const i64 first = static_cast<i32>(at[k]);
        const i64 last = first + static_cast<i64>(count - 1) * static_cast<i32>(x_step[k]);
        if (static_cast<u64>(first) >= (1u << 24) || static_cast<u64>(last) >= (1u << 24))
            return false;
    }
    return true;
}

// A factor of 0..31 from a value; InRange: the row walk found the span's
// values in range (fast_factors_in_range), so no clamp is needed.
template <bool InRange>
u32 fast_factor(u32 value)
{
    if constexpr (InRange)
        return value >> 19;
    else
        return raster_factor(value);
}

// Pixels are drawn in groups of this many when depth is tested: a group
// whose every pixel fails the depth test costs only that test.
constexpr i32 kFastGroup = 8;

// Whether any of a group's pixels passes the depth test (z <= stored), z
// being bits 16-31 of the depth value at the group's first pixel. No
// branch per pixel: the answer is one test for the whole group.
inline bool fast_group_passes(const u16* depth, u32 value, u32 step)
{
    u32 passes = 0;
    for (i32 n = 0; n < kFastGroup; ++n) {
        passes |= static_cast<u32>((value >> 16) <= depth[n]);
        value += step;
    }
    return passes != 0;
}

// The rows of the triangle the last set-up prepared. Each row's span runs
// from the long edge's pixel to the short edge's, both included; pixel
// index p is column p - 1. With the long edge on the right the span is
// walked from its left end, its values brought there by whole steps
// (modulo 2^32, exactly what stepping leftwards gives). The long edge steps
// its values by the carry step when its x fraction carries, else by the
// plain step, so no row multiplies. pixel(colour, depth, texel index,
// values, factors_in_range); depth is null without Depth. With Depth and
// gRasterFastVector, group(colour, depth, uv, values) draws each whole
// group of kFastGroup pixels instead, on the vector unit.
template <u32 N, bool Depth, class PixelFn, class GroupFn>
void fast_walk(PixelFn pixel, GroupFn group)
{
    const bool vector = gRasterFastVector;
    const FastInterpolant* from[FAST_VALUE_COUNT] = {&gFastU, &gFastV, &gFastDepth, &gFastIntensity, &gFastAlpha};
    u32 value[N], x_step[N], carry_step[N], plain_step[N];
    for (u32 k = 0; k < N; ++k) {
        value[k] = from[k]->value;
        x_step[k] = from[k]->x_step;
        carry_step[k] = from[k]->carry_step;
        plain_step[k] = from[k]->plain_step;
    }
    const u64 uv_step = fast_pack_uv(x_step[FAST_U], x_step[FAST_V]);
    const std::ptrdiff_t colour_pitch = gSpanColourPitch / 2, depth_pitch = gSpanDepthPitch / 2;
    std::ptrdiff_t colour_row = (gFastFirstRow - 1) * colour_pitch;
    std::ptrdiff_t depth_row = (gFastFirstRow - 1) * depth_pitch;
    u32 long_x = gFastLongEdge.x;
    const u32 long_slope = static_cast<u32>(gFastLongEdge.slope);
    u32 fraction = long_x << 16;
    const u32 fraction_step = long_slope << 16;
    const bool leftwards = gFastSide != 0;

    // Rows outside the window are stepped, not drawn, so a band's rows get
    // the values of one whole draw. Rows are passed n at a time: every
    // running value moves by whole steps modulo 2^32 and the long edge's
    // carries are counted in 64 bits, so n rows at once land where n single
    // rows would, and a band below a tall triangle passes the rows above it
    // in one step.
    const i32 row_lo = gSpanRowLo, row_hi = gSpanRowHi;
    i32 y = gFastFirstRow - 1;
    auto pass_rows = [&](i32 rows, FastEdge& edge) {
        const u32 n = static_cast<u32>(rows);
        const u32 carries = static_cast<u32>((u64{fraction} + u64{fraction_step} * n) >> 32);
        fraction += fraction_step * n;
        long_x += long_slope * n;
        edge.x += static_cast<u32>(edge.slope) * n;
        for (u32 k = 0; k < N; ++k)
            value[k] += carries * carry_step[k] + (n - carries) * plain_step[k];
        colour_row += rows * colour_pitch;
        depth_row += rows * depth_pitch;
        y += rows;
    };
    const FastEdge short_edges[2] = {gFastUpperEdge, gFastLowerEdge};
    const i32 half_rows[2] = {gFastUpperRows, gFastLowerRows};
    for (u32 half = 0; half < 2; ++half) {
        FastEdge edge = short_edges[half];
        const i64 above = std::min(row_lo, row_hi) - static_cast<i64>(y);
        const i32 passed = static_cast<i32>(std::clamp<i64>(above, 0, i64{half_rows[half]} + 1));
        pass_rows(passed, edge);
        for (i32 row = passed; row <= half_rows[half]; ++row) {
            if (y >= row_hi)
                return;
            const i32 l = static_cast<i32>(long_x >> 16), s = static_cast<i32>(edge.x >> 16);
            const i32 first = leftwards ? s : l, count = (leftwards ? l - s : s - l) + 1;
            if (count > 0 && y >= row_lo) {
                u32 at[N];
                const u32 back = leftwards ? static_cast<u32>(count - 1) : 0;
                for (u32 k = 0; k < N; ++k)
                    at[k] = value[k] - back * x_step[k];
                u64 uv = fast_pack_uv(at[FAST_U], at[FAST_V]);
                u16* colour = gSpanColourBuffer + colour_row + (first - 1);
                u16* depth = Depth ? gSpanDepthBuffer + depth_row + (first - 1) : nullptr;
                auto step = [&](u32 pixels) {
                    uv += pixels * uv_step;
                    for (u32 k = FAST_DEPTH; k < N; ++k)
                        at[k] += pixels * x_step[k];
                };
                auto span = [&](auto factors_in_range) {
                    i32 n = 0;
                    if constexpr (Depth) {
                        if (vector) {
                            for (; n + kFastGroup <= count; n += kFastGroup) {
                                group(colour + n, depth + n, uv, at);
                                step(kFastGroup);
                            }
                        } else {
                            // A group whose first pixel passes is drawn at
                            // once: where most pixels pass, the whole
                            // group's test would be spent for nothing.
                            while (n + kFastGroup <= count) {
                                if ((at[FAST_DEPTH] >> 16) > depth[n] &&
                                    !fast_group_passes(depth + n, at[FAST_DEPTH], x_step[FAST_DEPTH])) {
                                    step(kFastGroup);
                                    n += kFastGroup;
                                    continue;
                                }
#pragma GCC unroll 2
                                for (const i32 end = n + kFastGroup; n < end; ++n) {
                                    pixel(colour[n], depth + n, fast_uv_texel(uv), at, factors_in_range);
                                    step(1);
                                }
                            }
                        }
                    }
                    // Two pixels an iteration: the loop's own count and
                    // branch are a fair share of a short span's work.
#pragma GCC unroll 2
                    for (; n < count; ++n) {
                        pixel(colour[n], Depth ? depth + n : nullptr, fast_uv_texel(uv), at, factors_in_range);
                        step(1);
                    }
                };
                if (fast_factors_in_range<N>(at, x_step, count))
                    span(std::true_type{});
                else
                    span(std::false_type{});
            }
            pass_rows(1, edge);
        }
    }
}

}  // namespace

namespace {

template <class L, RasterFastKind Kind>
void raster_fill_fast(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    constexpr bool alpha = Kind == RASTER_FAST_ALPHA || Kind == RASTER_FAST_ALPHA_CKEY;
    constexpr bool colour_key = Kind == RASTER_FAST_LIT_CKEY || Kind == RASTER_FAST_ALPHA_CKEY;
    constexpr bool half = Kind == RASTER_FAST_LIT_HALF;
    if constexpr (alpha)
        raster_setup_alpha(p0, p1, p2);
    else
        raster_setup_lit(p0, p1, p2);
    const u16* const texels = static_cast<const u16*>(gSpanTexels);
    // The pixel is drawn without a branch: whether the depth test and the
    // colour key pass is data the predictor cannot learn, and a miss costs
    // more than the few operations done for nothing. A pixel that fails
    // writes its colour and depth back unchanged. The texel is read whatever
    // the test says, so its load starts early.
    auto pixel = [=](u16& c, u16* depth, u32 texel, const u32* at, auto factors_in_range) {
        constexpr bool in_range = decltype(factors_in_range)::value;
        u16& d = *depth;
        const u32 z = at[FAST_DEPTH] >> 16;
        const u32 t = texels[texel];
        const u32 old_depth = d;
        // All ones where the pixel keeps what it has: the depth test fails
        // (z > depth, both below 2^16) or the texel is the colour key. A
        // mask, not a condition: as a condition the compiler turns the
        // unchanged writes back into a branch.
        u32 keep = static_cast<u32>(static_cast<i32>(old_depth - z) >> 31);
        if constexpr (colour_key)
            keep |= 0u - static_cast<u32>(t == 0);
        if (!half)
            d = static_cast<u16>(z ^ ((z ^ old_depth) & keep));
        // Factors are clamped: rounding just below 0 next to a vertex gives
        // 0, not a wild factor.
        const u32 i = fast_factor<in_range>(at[FAST_INTENSITY]);
        const u32 old = c;
        u32 lit;
        if constexpr (half) {
            // A plain sum: it stays inside each field up to intensity 128,
            // above that a field carries into the next. Content is drawn so.
            lit = raster_scale_spread<L>(raster_spread<L>(t) & L::half_spread_mask, i) + ((old & L::half_mask) >> 1);
        } else if constexpr (alpha) {
            // Both products in one word: where the two weights sum past 32
            // a field wraps into the next. Content is drawn so.
            const u32 a = fast_factor<in_range>(at[FAST_ALPHA]);
            lit = raster_fold<L>(raster_spread<L>(t) * i + raster_spread<L>(old) * a);
        } else {
            lit = raster_scale<L>(t, i);
        }
        c = static_cast<u16>(lit ^ ((lit ^ old) & keep));
    };
#ifdef RASTER_FAST_VECTOR
    // The same pixels eight at a time; when every depth test fails, nothing
    // more is done. Within the group no pixel branches.
    const FastLanes depth_lanes = fast_lanes(gFastDepth.x_step), intensity_lanes = fast_lanes(gFastIntensity.x_step),
                    alpha_lanes = fast_lanes(gFastAlpha.x_step);
    const u64 uv_step = fast_pack_uv(gFastU.x_step, gFastV.x_step);
    auto group = [=](u16* colour, u16* depth, u64 uv, const u32* at) {
        const __m128i old_depth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth));
        const __m128i z = fast_depth8(at[FAST_DEPTH], depth_lanes);
        __m128i keep = _mm_cmpgt_epi16(z, _mm_xor_si128(old_depth, fast_mask16(0x8000)));
        if (_mm_movemask_epi8(keep) == 0xFFFF)
            return;
        alignas(16) u16 fetched[kFastGroup];
        for (i32 n = 0; n < kFastGroup; ++n) {
            fetched[n] = texels[fast_uv_texel(uv)];
            uv += uv_step;
        }
        const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(fetched));
        if constexpr (colour_key)
            keep = _mm_or_si128(keep, _mm_cmpeq_epi16(t, _mm_setzero_si128()));
        if constexpr (!half)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(depth),
                             fast_select(keep, old_depth, _mm_xor_si128(z, fast_mask16(0x8000))));
        const __m128i i = fast_factor8(at[FAST_INTENSITY], intensity_lanes);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour));
        __m128i lit;
        if constexpr (half)
            lit = _mm_add_epi16(fast_scale8<L>(_mm_and_si128(t, fast_mask16(L::half_mask)), i),
                                _mm_srli_epi16(_mm_and_si128(old, fast_mask16(L::half_mask)), 1));
        else if constexpr (alpha)
            lit = fast_blend8<L>(t, i, old, fast_factor8(at[FAST_ALPHA], alpha_lanes));
        else
            lit = fast_scale8<L>(t, i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colour), fast_select(keep, old, lit));
    };
#else
    auto group = [](u16*, u16*, u64, const u32*) {};
#endif
    fast_walk<alpha ? 5 : 4, true>(pixel, group);
}

}  // namespace

void raster_fill_copy(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    raster_setup_copy(p0, p1, p2);
    const u16* const texels = static_cast<const u16*>(gSpanTexels);
    fast_walk<2, false>([=](u16& c, u16*, u32 texel, const u32*, auto) { c = texels[texel]; },
                        [](u16*, u16*, u64, const u32*) {});
}

void raster_fill_lit_555(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    raster_fill_fast<RasterLayout555, RASTER_FAST_LIT>(p0, p1, p2);
}

void raster_fill_lit_ckey_555(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    raster_fill_fast<RasterLayout555, RASTER_FAST_LIT_CKEY>(p0, p1, p2);
}

void raster_fill_lit_half_555(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    raster_fill_fast<RasterLayout555, RASTER_FAST_LIT_HALF>(p0, p1, p2);
}

void raster_fill_alpha_555(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    raster_fill_fast<RasterLayout555, RASTER_FAST_ALPHA>(p0, p1, p2);
}

void raster_fill_alpha_ckey_555(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    raster_fill_fast<RasterLayout555, RASTER_FAST_ALPHA_CKEY>(p0, p1, p2);
}

void raster_fill_lit_565(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    raster_fill_fast<RasterLayout565, RASTER_FAST_LIT>(p0, p1, p2);
}

void raster_fill_lit_ckey_565(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    raster_fill_fast<RasterLayout565, RASTER_FAST_LIT_CKEY>(p0, p1, p2);
}

void raster_fill_lit_half_565(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    raster_fill_fast<RasterLayout565, RASTER_FAST_LIT_HALF>(p0, p1, p2);
}

void raster_fill_alpha_565(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    raster_fill_fast<RasterLayout565, RASTER_FAST_ALPHA>(p0, p1, p2);
}

void raster_fill_alpha_ckey_565(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2)
{
    raster_fill_fast<RasterLayout565, RASTER_FAST_ALPHA_CKEY>(p0, p1, p2);
}
