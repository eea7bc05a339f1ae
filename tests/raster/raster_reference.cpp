/*
 * Draws one triangle into a 16-bit colour target by a direct, slow route. raster_ref_order sorts
 * the corners by y. raster_ref_fill then sets up seven interpolated values in single precision: u,
 * v, the low diffuse byte, depth, inverted alpha, green and red. It converts them to 16.16 fixed
 * point and fills the upper half of the triangle, then the lower half, row by row. Every pixel
 * goes through the pixel lambda, which applies the depth test, texel fetch, lighting and blending
 * from the key, with channels unpacked and repacked by the layout's shifts and widths.
 */
#include "tests/raster/raster_reference.h"

#include "core/sat_convert.h"

#include <algorithm>
#include <cmath>

namespace {

u32 field(const RasterRefLayout& l, u32 p, int ch)
{
    // Example for 565 green (shift 5, bits 6): p = 0x07E0 gives (0x07E0 >> 5) & 63 = 63.
    return (p >> l.shift[ch]) & ((1u << l.bits[ch]) - 1);
}

u32 field_max(const RasterRefLayout& l, int ch)
{
    return (1u << l.bits[ch]) - 1;
}

u32 compose(const RasterRefLayout& l, const u32 v[3])
{
    return (v[0] << l.shift[0]) | (v[1] << l.shift[1]) | (v[2] << l.shift[2]);
}

// A 32-bit alpha texel's channels sit at the spread positions: red and blue
// in place, green at bit 21.
u32 texel32_field(const RasterRefLayout& l, u32 t, int ch)
{
    int shift = ch == 1 ? 21 : l.shift[ch];
    return (t >> shift) & ((1u << l.bits[ch]) - 1);
}

i32 clamp_factor(u32 slot)
{
    // The slot holds a 0-255 value in 16.16, so shifting by 19 divides by 8; 128 gives 0x800000 >>
    // 19 = 16, and 255 gives 31.
    return std::clamp(static_cast<i32>(slot) >> 19, 0, 31);
}

u32 to_fixed(float v)
{
    return sat_wrap32(static_cast<double>(v) * 65536.0);
}

enum Cell { FLAT_COLOURED, INTENSITY, COLOURED };

// Where lit textured pixels take per-channel light: rows none, blend, add,
// texel alpha; columns depth modes 0-3.
constexpr Cell kColouredLight[4][4] = {
    {FLAT_COLOURED, FLAT_COLOURED, FLAT_COLOURED, FLAT_COLOURED},
    {INTENSITY, FLAT_COLOURED, INTENSITY, FLAT_COLOURED},
    {INTENSITY, INTENSITY, FLAT_COLOURED, FLAT_COLOURED},
    {INTENSITY, COLOURED, INTENSITY, COLOURED},
};

}  // namespace

void raster_ref_order(const TlVertex& p, const TlVertex& q, const TlVertex& r, TlVertex out[3])
{
    // Ties go to whichever branch the strict comparisons pick. Example: y of 5, 2 and 3 takes the
    // outer else, fails r<q, passes r<p, and gives q, r, p = 2, 3, 5.
    if (p.y < q.y) {
        if (q.y < r.y) {
            out[0] = p, out[1] = q, out[2] = r;
        } else if (p.y < r.y) {
            out[0] = p, out[1] = r, out[2] = q;
        } else {
            out[0] = r, out[1] = p, out[2] = q;
        }
    } else {
        if (r.y < q.y) {
            out[0] = r, out[1] = q, out[2] = p;
        } else if (r.y < p.y) {
            out[0] = q, out[1] = r, out[2] = p;
        } else {
            out[0] = q, out[1] = p, out[2] = r;
        }
    }
}

void raster_ref_fill(const RasterRefLayout& L, const RasterTarget& tg, const void* texels, u32 texel_bytes,
                     const TlVertex& a, const TlVertex& b, const TlVertex& c, RasterModeKey key,
                     bool clip_to_triangle)
{
    const bool textured = texels != nullptr;
    if (textured && (key & RASTER_KEY_TEXEL_ALPHA) && !(key & RASTER_KEY_ADD) && texel_bytes != 4)
        key &= ~RASTER_KEY_TEXEL_ALPHA;
    // Depth mode from bits 3-4: modes 0 and 2 test, modes 0 and 1 write, and mode 3 has no depth
    // buffer, so slot 3 is absent.
    const u32 m = (key >> 3) & 3;

    // Only present slots are interpolated and stepped; absent ones stay zero.
    bool present[7] = {};
    present[0] = present[1] = textured;
    present[2] = (key & RASTER_KEY_LIT) || (key & RASTER_KEY_COLOURED) || !textured;
    present[3] = m != 3;
    present[4] = (key & (RASTER_KEY_BLEND | RASTER_KEY_TEXEL_ALPHA)) != 0;
    present[5] = present[6] = (key & RASTER_KEY_COLOURED) || !textured;

    auto values = [&](const TlVertex& p, float out[7]) {
        // u and v scale to texel units of a 256-wide page; alpha is stored inverted, so opaque
        // gives 0.
        out[0] = p.u * 256.0f;
        out[1] = p.v * 256.0f;
        out[2] = static_cast<float>(p.diffuse & 0xFF);
        out[3] = p.z * 65535.0f;
        out[4] = 255.0f - static_cast<float>(p.diffuse >> 24);
        out[5] = static_cast<float>(p.diffuse & 0xFF00) / 256.0f;
        out[6] = static_cast<float>(p.diffuse & 0xFF0000) / 65536.0f;
    };
    float A[7], B[7], C[7];
    values(a, A);
    values(b, B);
    values(c, C);

    // A triangle with no height, or whose middle corner lies on the long edge, has no area and
    // draws nothing.
    if (a.y == c.y)
        return;
    // xs is the long edge's x at b's height. Each gradient across a row is the change from that
    // point to b, divided by the width between them.
    float t = (b.y - a.y) / (c.y - a.y);
    float xs = (c.x - a.x) * t + a.x;
    if (xs == b.x)
        return;
    float dX[7] = {}, dY[7] = {}, E[7] = {};
    float r = 1.0f / (b.x - xs);
    float q = 1.0f / (c.y - a.y);
    for (int k = 0; k < 7; ++k)
        if (present[k]) {
            float Lk = (C[k] - A[k]) * t + A[k];
            dX[k] = (B[k] - Lk) * r;
            dY[k] = (C[k] - A[k]) * q;
        }
    float long_slope = (c.x - a.x) / (c.y - a.y);
    float upper_slope = 0, lower_slope = 0;
    if (b.y != a.y)
        upper_slope = (b.x - a.x) / (b.y - a.y);
    if (c.y != b.y)
        lower_slope = (c.x - b.x) / (c.y - b.y);
    // The 0.4999 bias picks rows by their pixel centres; rows from first up to but not including
    // end are filled.
    i64 first = sat_i32(a.y + 0.4999f), middle = sat_i32(b.y + 0.4999f), end = sat_i32(c.y + 0.4999f);
    if (first == end)
        return;
    // d is the distance from a down to the centre of the first row, so the starting values sit on
    // pixel centres.
    float d = static_cast<float>(first) - (a.y - 0.5f);
    for (int k = 0; k < 7; ++k)
        if (present[k])
            E[k] = A[k] + d * dY[k];
    float long_x = a.x + d * long_slope + 0.4999f;
    float upper_x = a.x + d * upper_slope + 0.4999f;
    float lower_x = b.x + (static_cast<float>(middle) - (b.y - 0.5f)) * lower_slope + 0.4999f;
    u32 XL = to_fixed(long_x), long_step = to_fixed(long_slope);
    u32 DX[7];
    for (int k = 0; k < 7; ++k)
        DX[k] = present[k] ? to_fixed(dX[k]) : 0;

    // The columns a span may touch: the triangle's own and the target's.
    i64 width = std::min(tg.width, tg.colour_pitch);
    if (present[3])
        width = std::min<i64>(width, tg.depth_pitch);
    float xmin = std::min({a.x, b.x, c.x}), xmax = std::max({a.x, b.x, c.x});
    i64 col_lo = 0, col_hi = width;
    if (clip_to_triangle) {
        col_lo = std::max<i64>(0, sat_i32(std::floor(xmin + 0.4999f)));
        col_hi = std::min<i64>(width, sat_i32(std::floor(xmax + 0.4999f)));
    }

    const bool texel32 = textured && (key & RASTER_KEY_TEXEL_ALPHA) && !(key & RASTER_KEY_ADD);
    // When several blend flags are set, add wins over texel alpha, which wins over plain blend.
    int blend_row = (key & RASTER_KEY_ADD) ? 2 : (key & RASTER_KEY_TEXEL_ALPHA) ? 3 : (key & RASTER_KEY_BLEND) ? 1 : 0;
    Cell cell = kColouredLight[blend_row][m];
    bool coloured_light = textured && (key & RASTER_KEY_LIT) &&
                          (cell == COLOURED ? (key & RASTER_KEY_COLOURED) != 0
                                            : cell == FLAT_COLOURED && (key & RASTER_KEY_FLAT) && (key & RASTER_KEY_COLOURED));

    auto pixel = [&](i64 x, i64 y, const u32 S[7], const u32 start[7]) {
        u16& dst = tg.colour[y * tg.colour_pitch + x];
        u16* zbuf = present[3] ? &tg.depth[y * tg.depth_pitch + x] : nullptr;
        u32 z16 = (S[3] >> 16) & 0xFFFF;
        // A pixel passes the depth test only when its depth is at most the stored one; for modes 0
        // and 2 zbuf is non-null.
        if ((m == 0 || m == 2) && z16 > *zbuf)
            return;
        u32 texel = 0;
        if (textured) {
            // The integer parts of v and u pick row and column, and masking to 255 wraps
            // coordinates around the 256 by 256 page.
            u32 index = ((S[1] >> 16) & 255) * 256 + ((S[0] >> 16) & 255);
            texel = texel32 ? static_cast<const u32*>(texels)[index] : static_cast<const u16*>(texels)[index];
            // A zero texel under colour key or add is skipped before the depth write, so keyed
            // texels leave depth untouched.
            if (texel == 0 && ((key & RASTER_KEY_COLOURKEY) || (key & RASTER_KEY_ADD)))
                return;
        }
        if (m == 0 || m == 1)
            *zbuf = static_cast<u16>(z16);

        u32 src;
        u32 ch[3];
        if (!textured) {
            ch[0] = std::clamp(static_cast<i32>(S[6]) >> 19, 0, 31);
            // The green shift follows the layout's width: 19 for five bits, 18 for six.
            ch[1] = std::clamp(static_cast<i32>(S[5]) >> (24 - L.bits[1]), 0, static_cast<i32>(field_max(L, 1)));
            ch[2] = std::clamp(static_cast<i32>(S[2]) >> 19, 0, 31);
            src = compose(L, ch);
        } else {
            u32 tc[3];
            for (int i = 0; i < 3; ++i)
                tc[i] = texel32 ? texel32_field(L, texel, i) : field(L, texel, i);
            u32 w[3];
            bool any_blend = (key & (RASTER_KEY_BLEND | RASTER_KEY_ADD | RASTER_KEY_TEXEL_ALPHA)) != 0;
            if (!(key & RASTER_KEY_LIT)) {
                // A weight of 32 marks a texel copied whole. With any blending the weight is 31,
                // so src is rebuilt from channels and its spare bits stay clear.
                w[0] = w[1] = w[2] = any_blend ? 31 : 32;  // 32: unchanged
            } else if (coloured_light) {
                w[0] = clamp_factor(start[6]);
                w[1] = clamp_factor(start[5]);
                w[2] = clamp_factor(start[2]);
            } else {
                w[0] = w[1] = w[2] = clamp_factor(S[2]);
            }
            if (w[0] == 32) {
                src = texel;  // a 16-bit texel copied whole, bit 15 and all
            } else {
                for (int i = 0; i < 3; ++i)
                    ch[i] = tc[i] * w[i] >> 5;
                src = compose(L, ch);
            }
        }

        auto scaled_dst = [&](u32 wd) {
            u32 v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = field(L, dst, i) * wd >> 5;
            return compose(L, v);
        };
        u32 out;
        if (key & RASTER_KEY_ADD) {
            u32 v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = std::min(field(L, dst, i) + field(L, src, i), field_max(L, i));
            const u32 full[3] = {31, field_max(L, 1), 31};
            // Bits outside the three channels, such as bit 15 in 555, take dst XOR src, while
            // channel sums saturate.
            u32 spare = 0xFFFF & ~compose(L, full);
            out = compose(L, v) | ((dst ^ src) & spare);
        } else if (textured && (key & RASTER_KEY_TEXEL_ALPHA)) {
            i64 q16 = std::clamp<i64>(static_cast<i32>(S[4]), 0, 0xFFFFFF);
            // Example: texel alpha 31 with vertex alpha 255 (q16 = 0) gives 31*0xFFFFFF >> 24 =
            // 30, so wd = 1 and almost none of dst shows.
            u32 wd = 31 - static_cast<u32>(((texel >> 27) * (0xFFFFFF - q16)) >> 24);
            out = src + scaled_dst(wd);
        } else if (key & (RASTER_KEY_BLEND | RASTER_KEY_TEXEL_ALPHA)) {
            u32 wd = coloured_light ? clamp_factor(start[4]) : clamp_factor(S[4]);
            out = src + scaled_dst(wd);
        } else {
            out = src;
        }
        dst = static_cast<u16>(out);
    };

    i64 y = first;
    auto half = [&](i64 stop, u32 XS, u32 short_step) {
        for (; y < stop; ++y) {
            // Rows outside the target are skipped, but the edges and E still step, so later rows
            // start right.
            if (y >= 0 && y < tg.height) {
                // The result is 0xFFFF minus the fraction of XL, about the distance to the next
                // whole column; fraction 0x4000 gives f of about 0.75.
                float f = static_cast<float>((XL & 0xFFFF0000u) - XL + 0xFFFF) / 65536.0f;
                u32 start[7], S[7];
                for (int k = 0; k < 7; ++k)
                    start[k] = S[k] = present[k] ? to_fixed(E[k] + f * dX[k]) : 0;
                i64 xa = static_cast<i32>(XL) >> 16, xb = static_cast<i32>(XS) >> 16, n = xb - xa;
                // For very long spans, each value is computed directly at each clipped column
                // instead of stepping from xa.
                if (n > (1 << 22) || n < -(1 << 22)) {
                    // Too long to step through: start where the clip window does.
                    for (i64 x = col_lo; x < col_hi; ++x) {
                        if (x < std::min(xa, xb) || x >= std::max(xa, xb))
                            continue;
                        for (int k = 0; k < 7; ++k)
                            S[k] = start[k] + static_cast<u32>(x - xa) * DX[k];
                        pixel(x, y, S, start);
                    }
                } else if (n > 0) {
                    for (i64 i = 0; i < n; ++i) {
                        if (xa + i >= col_lo && xa + i < col_hi)
                            pixel(xa + i, y, S, start);
                        for (int k = 0; k < 7; ++k)
                            S[k] += DX[k];
                    }
                } else {
                    // The long edge is on the right here, so S steps back before each pixel, from
                    // xa-1 down to xb; when n is 0 nothing is drawn.
                    for (i64 i = -1; i >= n; --i) {
                        for (int k = 0; k < 7; ++k)
                            S[k] -= DX[k];
                        if (xa + i >= col_lo && xa + i < col_hi)
                            pixel(xa + i, y, S, start);
                    }
                }
            }
            XL += long_step;
            XS += short_step;
            for (int k = 0; k < 7; ++k)
                if (present[k])
                    E[k] += dY[k];
        }
    };
    // y is shared, so the lower half goes on from the row where the upper half stopped.
    half(middle, to_fixed(upper_x), to_fixed(upper_slope));
    half(end, to_fixed(lower_x), to_fixed(lower_slope));
}
