#pragma once
// Eight pixels of the fast fillers at once on SSE2, the baseline of every
// x86-64 machine: depth compared and merged on 16-bit lanes, the
// per-channel modulation and blends done with 16-bit multiplies, each field
// in place. Bit for bit the scalar pixels' results; where SSE2 is missing
// the scalar path draws alone.
#include "raster/raster_layout.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#define RASTER_FAST_VECTOR 1

// A 16.16 value's offsets at the eight pixels of a group, j * step for
// j = 0-3 and 4-7.
struct FastLanes {
    __m128i low, high;
};

inline FastLanes fast_lanes(u32 step)
{
    const __m128i low = _mm_setr_epi32(0, static_cast<i32>(step), static_cast<i32>(2 * step), static_cast<i32>(3 * step));
    return {low, _mm_add_epi32(low, _mm_set1_epi32(static_cast<i32>(4 * step)))};
}

// Bits 16-31 of the eight values less 32768, as signed lanes: SSE2
// compares 16-bit lanes only as signed. Flipping the top bit first makes
// the arithmetic shift give exactly that, and the pack cannot saturate.
inline __m128i fast_depth8(u32 value, const FastLanes& o)
{
    const __m128i base = _mm_set1_epi32(static_cast<i32>(value ^ 0x80000000u));
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(base, o.low), 16),
                           _mm_srai_epi32(_mm_add_epi32(base, o.high), 16));
}

// raster_factor of the eight values: value >> 19 (signed, within 16 bits)
// clamped to 0..31.
inline __m128i fast_factor8(u32 value, const FastLanes& o)
{
    const __m128i base = _mm_set1_epi32(static_cast<i32>(value));
    const __m128i f = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(base, o.low), 19),
                                      _mm_srai_epi32(_mm_add_epi32(base, o.high), 19));
    return _mm_min_epi16(_mm_max_epi16(f, _mm_setzero_si128()), _mm_set1_epi16(31));
}

inline __m128i fast_mask16(u32 m)
{
    return _mm_set1_epi16(static_cast<i16>(m));
}

// keep ? a : b, lane by lane.
inline __m128i fast_select(__m128i keep, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(keep, a), _mm_andnot_si128(keep, b));
}

// raster_scale of eight pixels by weights of 0-31: each field f becomes
// f * w >> 5 in place. Blue's product stays below bit 10, green's (the field
// at bit 5) below bit 16, and red's is taken from the high half of
// (f << red_shift) * (w << 11), which is f * w << (red_shift - 5).
template <class L>
inline __m128i fast_scale8(__m128i p, __m128i w)
{
    static_assert(L::green_shift == 5 && L::blue == 0x1F);
    const __m128i blue = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(p, fast_mask16(L::blue)), w), 5);
    const __m128i green =
        _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(p, fast_mask16(L::green)), w), 5), fast_mask16(L::green));
    const __m128i red = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(p, fast_mask16(L::red)), _mm_slli_epi16(w, 11)),
                                      fast_mask16(L::red));
    return _mm_or_si128(_mm_or_si128(blue, green), red);
}

// raster_fold(spread(t) * i + spread(d) * a) of eight pixels. Each field's
// sum t * i + d * a is taken in its own lane (below 2^12); in the spread
// form (blue at bit 0, red at red_shift, green at bit 21) a sum may reach
// the next field's bits, so the part of each that does is carried into the
// next before the fields' top bits are kept.
template <class L>
inline __m128i fast_blend8(__m128i t, __m128i i, __m128i d, __m128i a)
{
    auto sum = [&](u32 field, int shift) {
        const __m128i m = fast_mask16(field);
        const __m128i tf = _mm_srli_epi16(_mm_and_si128(t, m), shift), df = _mm_srli_epi16(_mm_and_si128(d, m), shift);
        return _mm_add_epi16(_mm_mullo_epi16(tf, i), _mm_mullo_epi16(df, a));
    };
    const __m128i blue = sum(L::blue, 0);
    const __m128i red = _mm_add_epi16(sum(L::red, L::red_shift), _mm_srli_epi16(blue, L::red_shift));
    const __m128i green = _mm_add_epi16(sum(L::green, L::green_shift), _mm_srli_epi16(red, 21 - L::red_shift));
    const __m128i b = _mm_and_si128(_mm_srli_epi16(blue, 5), fast_mask16(0x1F));
    const __m128i g = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(green, 5), fast_mask16(L::green_max)), L::green_shift);
    const __m128i r = _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(red, 5), fast_mask16(0x1F)), L::red_shift);
    return _mm_or_si128(_mm_or_si128(b, g), r);
}

#endif
