#pragma once
// The two 16-bit pixel layouts and the packed per-pixel arithmetic on them.
// Everything that differs between RGB 555 and RGB 565 follows from the three
// field masks: the spread form, the keep-mask after a 5-bit weight, the
// carry bits of a packed sum and the green width.
#include "platform/plat_types.h"

#include <algorithm>
#include <bit>

template <u32 Red, u32 Green, u32 Blue>
struct RasterPixelLayout {
    static constexpr u32 red = Red;
    static constexpr u32 green = Green;
    static constexpr u32 blue = Blue;
    static constexpr int red_shift = std::countr_zero(Red);
    static constexpr int green_shift = std::countr_zero(Green);
    static constexpr int green_bits = std::popcount(Green);
    static constexpr i32 green_max = (1 << green_bits) - 1;
    // Green moved up to bit 21 leaves a gap above every field, room for the
    // product of a field with a 5-bit weight.
    static constexpr u32 spread_mask = Red | Blue | (Green << 16);
    static constexpr u32 keep_mask = spread_mask << 5;
    // The bit just above a field, where a packed sum's carry out of it lands.
    static constexpr u32 carry_of(u32 field) { return field + (field & (0u - field)); }
    static constexpr u32 carries = carry_of(Red) | carry_of(Green) | carry_of(Blue);
    // Every field without its lowest bit, in the pixel and in the spread
    // form: halves that sum without a carry between fields.
    static constexpr u32 lowest_bits = (Red & (0u - Red)) | (Green & (0u - Green)) | (Blue & (0u - Blue));
    static constexpr u32 half_mask = (Red | Green | Blue) & ~lowest_bits;
    static constexpr u32 half_spread_mask = spread_mask & ~((lowest_bits | (lowest_bits << 16)) & spread_mask);
};

// A texel's index in a 256 x 256 page from 16.16 coordinates: the page
// repeats both ways.
constexpr u32 raster_texel_index(u32 u, u32 v)
{
    return (((v >> 16) & 255) << 8) | ((u >> 16) & 255);
}

// Bit 15 of an RGB 555 pixel belongs to no channel.
using RasterLayout555 = RasterPixelLayout<0x7C00, 0x03E0, 0x001F>;
using RasterLayout565 = RasterPixelLayout<0xF800, 0x07E0, 0x001F>;

static_assert(RasterLayout555::spread_mask == 0x3E07C1F && RasterLayout555::keep_mask == 0x7C0F83E0);
static_assert(RasterLayout565::spread_mask == 0x7E0F81F && RasterLayout565::keep_mask == 0xFC1F03E0);
static_assert(RasterLayout555::carries == 0x8420 && RasterLayout565::carries == 0x10820);
static_assert(RasterLayout555::half_mask == 0x7BDE && RasterLayout555::half_spread_mask == 0x3C0781E);
static_assert(RasterLayout565::half_mask == 0xF7DE && RasterLayout565::half_spread_mask == 0x7C0F01E);

// The spread form of a pixel: blue and red in place, green at bit 21.
template <class L>
constexpr u32 raster_spread(u32 p)
{
    return (p | (p << 16)) & L::spread_mask;
}

// A spread colour back to a pixel (32-bit alpha texels hold one).
template <class L>
constexpr u32 raster_unspread(u32 s)
{
    return (s & (L::red | L::blue)) | ((s >> 16) & L::green);
}

// A spread colour times a 5-bit weight (or a sum of two such products) back
// to a pixel: each field keeps the top bits of its product.
template <class L>
constexpr u32 raster_fold(u32 product)
{
    u32 x = product & L::keep_mask;
    return (((x >> 16) | x) >> 5) & 0xFFFF;
}

// Every channel of a spread colour times w (0-31) over 32, remainder dropped:
// one multiply for all three.
template <class L>
constexpr u32 raster_scale_spread(u32 s, u32 w)
{
    return raster_fold<L>(s * w);
}

template <class L>
constexpr u32 raster_scale(u32 p, u32 w)
{
    return raster_scale_spread<L>(raster_spread<L>(p), w);
}

// One weight per channel: each field's product keeps its top field-width bits.
template <class L>
constexpr u32 raster_scale_rgb(u32 p, u32 wr, u32 wg, u32 wb)
{
    return ((((p & L::blue) * wb) & (L::blue << 5)) | (((p & L::green) * wg) & (L::green << 5)) |
            (((p & L::red) * wr) & (L::red << 5))) >> 5;
}

// A light or blend factor from a 16.16 slot holding 0-255: 0-31. Values the
// interpolation carries just outside the range are clamped, so they cannot
// wrap into speckles next to a vertex.
constexpr u32 raster_factor(u32 slot)
{
    return static_cast<u32>(std::clamp(static_cast<i32>(slot) >> 19, 0, 31));
}

// The Gouraud pixel from the red, green and blue slots (16.16, 0-255).
template <class L>
constexpr u32 raster_pack_rgb(u32 r, u32 g, u32 b)
{
    u32 rr = static_cast<u32>(std::clamp(static_cast<i32>(r) >> 19, 0, 31));
    u32 gg = static_cast<u32>(std::clamp(static_cast<i32>(g) >> (24 - L::green_bits), 0, L::green_max));
    u32 bb = static_cast<u32>(std::clamp(static_cast<i32>(b) >> 19, 0, 31));
    return (rr << L::red_shift) | (gg << L::green_shift) | bb;
}

// Per channel min(d + s, field maximum). The sum is taken in the spread form,
// where a field's carry lands in the gap above it instead of in the next
// field: added in place, a field that sums to exactly its maximum and takes
// the carry of the field below would be mistaken for an overflow. A field
// that carried is filled with ones. Bit 15 of RGB 555 keeps the plain sum's
// value, d's and s's bit 15 combined.
template <class L>
constexpr u32 raster_add_saturate(u32 d, u32 s)
{
    constexpr u32 green_carry = L::carry_of(L::green) << 16;
    constexpr u32 spread_carries = (L::carries & ~L::carry_of(L::green)) | green_carry;
    constexpr u32 spare = 0xFFFF & ~(L::red | L::green | L::blue);
    u32 sum = raster_spread<L>(d) + raster_spread<L>(s);
    u32 c = sum & spread_carries;
    u32 fill = c - ((c & ~green_carry) >> 5) - ((c & green_carry) >> L::green_bits);
    return raster_unspread<L>((sum | fill) & L::spread_mask) | ((d ^ s) & spare);
}

// The destination weight of a 32-bit alpha texel: 31 minus texel alpha times
// vertex alpha over 256, from the inverse-alpha slot q (16.16). q is clamped
// to 0..255.99 so that an overshoot next to an opaque vertex cannot make the
// weight exceed 31.
constexpr u32 raster_texel_alpha_weight(u32 texel, u32 q)
{
    u32 qq = static_cast<u32>(std::clamp(static_cast<i32>(q), 0, 0xFFFFFF));
    return 31 - (((texel >> 27) * (qq ^ 0xFFFFFF)) >> 24);
}
