#pragma once
// The pixel loop of one span, instantiated per RasterMode: every decision
// that depends on the key is made at compile time, so a pixel costs integer
// operations only.
#include "raster/raster_fast_vector.h"
#include "raster/raster_layout.h"
#include "raster/raster_mode.h"

// One row's span as the triangle walk hands it over. Start values hold at
// the long edge's column `left`; the pixels drawn are x0 <= x < x1, already
// clipped to the triangle's columns and to the target. A pixel's values are
// start + (x - left) * step in 16.16, modulo 2^32: exactly what stepping
// pixel by pixel from the long edge gives, in either direction.
struct RasterSpan {
    u16* colour;         // the row's column 0
    u16* depth;          // the row's column 0, or null without the depth slot
    const void* texels;  // null when untextured
    i32 left;
    i32 x0;
    i32 x1;
    u32 start[RASTER_SLOT_COUNT];
    u32 step[RASTER_SLOT_COUNT];
};

using RasterSpanFn = void (*)(const RasterSpan& span);

// All ones when a pixel keeps what it has; new_value ^ ((new_value ^ old)
// & keep) then writes back the old value. A mask, not a condition: as a
// condition the compiler turns the unchanged writes back into a branch.
constexpr u32 raster_keep(u32 new_value, u32 old, u32 keep)
{
    return new_value ^ ((new_value ^ old) & keep);
}

// Pixels x to end - 1 of a keyed span whose texels all lie on one row of
// the page (the 2D pictures' and the text's quads): a texel is a shift and
// a mask away, and a key texel (0) leaves its pixel. Lit, each texel is
// scaled by the intensity slot b; else copied. On SSE2 eight pixels a step,
// their texels fetched one by one and the key texels' pixels kept by a
// mask; the rest one at a time.
template <class L, bool Lit>
void raster_keyed_row(u16* colour, i32 x, i32 end, const u16* row, u32 u, u32 du, u32 b, u32 db)
{
#ifdef RASTER_FAST_VECTOR
    [[maybe_unused]] const FastLanes intensity_lanes = fast_lanes(db);
    for (; end - x >= 8; x += 8) {
        auto next = [&] {
            const u16 t = row[(u >> 16) & 255];
            u += du;
            return static_cast<i16>(t);
        };
        const i16 t0 = next(), t1 = next(), t2 = next(), t3 = next(), t4 = next(), t5 = next(), t6 = next(),
                  t7 = next();
        const __m128i texels = _mm_setr_epi16(t0, t1, t2, t3, t4, t5, t6, t7);
        __m128i src = texels;
        if constexpr (Lit) {
            src = fast_scale8<L>(texels, fast_factor8(b, intensity_lanes));
            b += 8 * db;
        }
        const __m128i keep = _mm_cmpeq_epi16(texels, _mm_setzero_si128());
        auto* out = reinterpret_cast<__m128i*>(colour + x);
        _mm_storeu_si128(out, fast_select(keep, _mm_loadu_si128(out), src));
    }
#endif
    for (; x < end; ++x, u += du, b += db)
        if (const u32 t = row[(u >> 16) & 255])
            colour[x] = static_cast<u16>(Lit ? raster_scale<L>(t, raster_factor(b)) : t);
}

// Branchless: the depth test and the zero test give a keep mask instead of
// a branch, and a pixel that fails writes its colour and depth back
// unchanged. Whether they pass is data the predictor cannot learn; the
// loops with their key fixed take this form, the generic filler the other.
template <class L, RasterMode M, bool Branchless = false>
void raster_span(const RasterSpan& s)
{
    constexpr bool has_depth = M.depth != RASTER_DEPTH_OFF;
    constexpr bool depth_test = M.depth == RASTER_DEPTH_TEST_WRITE || M.depth == RASTER_DEPTH_TEST_ONLY;
    constexpr bool depth_write = M.depth == RASTER_DEPTH_TEST_WRITE || M.depth == RASTER_DEPTH_WRITE_ONLY;
    constexpr bool gouraud = M.light == RASTER_LIGHT_GOURAUD;
    constexpr bool step_intensity = M.light == RASTER_LIGHT_INTENSITY || gouraud;
    constexpr bool step_alpha = M.blend == RASTER_BLEND_TEXEL_ALPHA ||
                                (M.blend == RASTER_BLEND_VERTEX_ALPHA && !M.held_weight);

    const u32 offset = static_cast<u32>(s.x0 - s.left);
    auto at = [&](u32 slot) { return s.start[slot] + offset * s.step[slot]; };
    u32 u = at(RASTER_SLOT_U), v = at(RASTER_SLOT_V), b = at(RASTER_SLOT_BLUE);
    u32 z = at(RASTER_SLOT_DEPTH), a = at(RASTER_SLOT_INV_ALPHA);
    u32 g = at(RASTER_SLOT_GREEN), r = at(RASTER_SLOT_RED);
    const u32 du = s.step[RASTER_SLOT_U], dv = s.step[RASTER_SLOT_V], db = s.step[RASTER_SLOT_BLUE];
    const u32 dz = s.step[RASTER_SLOT_DEPTH], da = s.step[RASTER_SLOT_INV_ALPHA];
    const u32 dg = s.step[RASTER_SLOT_GREEN], dr = s.step[RASTER_SLOT_RED];

    // Held weights come from the long edge's column, whichever way the span runs.
    const u32 held_r = raster_factor(s.start[RASTER_SLOT_RED]);
    const u32 held_g = raster_factor(s.start[RASTER_SLOT_GREEN]);
    const u32 held_b = raster_factor(s.start[RASTER_SLOT_BLUE]);
    const u32 held_w = raster_factor(s.start[RASTER_SLOT_INV_ALPHA]);

    const u16* texels16 = static_cast<const u16*>(s.texels);
    const u32* texels32 = static_cast<const u32*>(s.texels);
    u16* colour = s.colour;
    u16* depth = s.depth;

    // A keyed span, unlit or lit by intensity and opaque without depth (the
    // 2D pictures and the text), along a row of an axis-aligned quad keeps
    // v on one texel row.
    if constexpr (M.textured && !M.texel32 && M.zero_test && M.blend == RASTER_BLEND_OPAQUE && !has_depth &&
                  (M.light == RASTER_LIGHT_NONE || M.light == RASTER_LIGHT_INTENSITY)) {
        if (dv == 0) {
            raster_keyed_row<L, M.light == RASTER_LIGHT_INTENSITY>(colour, s.x0, s.x1,
                                                                   texels16 + raster_texel_index(0, v), u, du, b, db);
            return;
        }
    }

    for (i32 x = s.x0; x < s.x1; ++x) {
        [&] {
            u32 z16 = z >> 16;
            u32 keep = 0;
            if constexpr (depth_test) {
                if constexpr (Branchless)
                    keep = static_cast<u32>(static_cast<i32>(depth[x] - z16) >> 31);
                else if (z16 > depth[x])
                    return;
            }
            u32 t = 0;
            if constexpr (M.textured) {
                u32 index = raster_texel_index(u, v);
                if constexpr (M.texel32)
                    t = texels32[index];
                else
                    t = texels16[index];
                if constexpr (M.zero_test) {
                    if constexpr (Branchless)
                        keep |= 0u - static_cast<u32>(t == 0);
                    else if (t == 0)
                        return;
                }
            }
            if constexpr (depth_write)
                depth[x] = static_cast<u16>(raster_keep(z16, depth[x], keep));

            u32 src;
            if constexpr (gouraud) {
                src = raster_pack_rgb<L>(r, g, b);
            } else if constexpr (M.light == RASTER_LIGHT_NONE) {
                src = t;
            } else if constexpr (M.light == RASTER_LIGHT_COLOURED) {
                u32 p = M.texel32 ? raster_unspread<L>(t & L::spread_mask) : t;
                src = raster_scale_rgb<L>(p, held_r, held_g, held_b);
            } else {
                u32 f = M.light == RASTER_LIGHT_FULL ? 31 : raster_factor(b);
                src = M.texel32 ? raster_scale_spread<L>(t & L::spread_mask, f) : raster_scale<L>(t, f);
            }

            // The blend sums are plain additions of packed pixels: a channel
            // above its maximum carries into the next one up (in RGB 555 the
            // carry out of red lands in bit 15). Content is drawn with it.
            u32 out;
            if constexpr (M.blend == RASTER_BLEND_OPAQUE) {
                out = src;
            } else if constexpr (M.blend == RASTER_BLEND_ADD) {
                out = raster_add_saturate<L>(colour[x], src);
            } else if constexpr (M.blend == RASTER_BLEND_TEXEL_ALPHA) {
                out = src + raster_scale<L>(colour[x], raster_texel_alpha_weight(t, a));
            } else {
                out = src + raster_scale<L>(colour[x], M.held_weight ? held_w : raster_factor(a));
            }
            colour[x] = static_cast<u16>(raster_keep(out, colour[x], keep));
        }();
        if constexpr (M.textured) {
            u += du;
            v += dv;
        }
        if constexpr (step_intensity)
            b += db;
        if constexpr (gouraud) {
            g += dg;
            r += dr;
        }
        if constexpr (has_depth)
            z += dz;
        if constexpr (step_alpha)
            a += da;
    }
}
