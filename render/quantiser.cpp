/*
 * Builds a palette for one page in phases that must run in order. quant_begin clears the
 * histogram. quant_add_pixels counts each 15-bit texel into a 33-cube grid of weights, channel
 * sums and squared sums. quant_build_palette turns those into cumulative moments in place, splits
 * the colour cube into boxes by greatest variance, writes each box's mean colour and tags every
 * 15-bit colour with its box. quant_map_row then reads those tags to index texels, so each page
 * needs a fresh quant_begin.
 */
#include "render/quantiser.h"

#include <cstring>

namespace {

// Each 5-bit channel takes slots 1–32; slot 0 stays zero, so a box whose lower bound is 0 sums
// correctly.
constexpr u32 kSide = 33;
constexpr u32 kCells = kSide * kSide * kSide;
constexpr u32 kMaxColours = 256;

u32 gWeight[kCells], gSumR[kCells], gSumG[kCells], gSumB[kCells];
float gSumSq[kCells];
u32 gSquares[256];
// Box index for each 15-bit colour, filled by mark_box and read by quant_map_row.
u8 gTags[32768];
bool gTransparentRule;

struct Box {
    i32 r0, r1, g0, g1, b0, b1;  // lower bounds exclusive, upper inclusive
    i32 volume;
};

// Red varies fastest: e.g. texel 0x7FFF counts at cell(32, 32, 32) = 32 + 33·32 + 1089·32 = 35936,
// the last cell.
u32 cell(i32 r, i32 g, i32 b) { return static_cast<u32>(r + static_cast<i32>(kSide) * g + static_cast<i32>(kSide * kSide) * b); }

// Running sums along each axis turn the histogram into cumulative moments,
// so any box's sum is eight corner terms.
template <typename T>
void cumulate(T* m)
{
    // After the three passes, each cell holds the total of every cell with no larger r, g and b.
    for (i32 b = 0; b < 33; ++b)
        for (i32 g = 0; g < 33; ++g)
            for (i32 r = 1; r < 33; ++r)
                m[cell(r, g, b)] += m[cell(r - 1, g, b)];
    for (i32 b = 0; b < 33; ++b)
        for (i32 g = 1; g < 33; ++g)
            for (i32 r = 0; r < 33; ++r)
                m[cell(r, g, b)] += m[cell(r, g - 1, b)];
    for (i32 b = 1; b < 33; ++b)
        for (i32 g = 0; g < 33; ++g)
            for (i32 r = 0; r < 33; ++r)
                m[cell(r, g, b)] += m[cell(r, g, b - 1)];
}

template <typename T>
double box_sum(const Box& c, const T* m)
{
    // Inclusion–exclusion over the eight corners sums the cells strictly above the lower bounds
    // and up to the upper ones.
    return static_cast<double>(m[cell(c.r1, c.g1, c.b1)]) - m[cell(c.r1, c.g1, c.b0)] - m[cell(c.r1, c.g0, c.b1)] +
           m[cell(c.r1, c.g0, c.b0)] - m[cell(c.r0, c.g1, c.b1)] + m[cell(c.r0, c.g1, c.b0)] +
           m[cell(c.r0, c.g0, c.b1)] - m[cell(c.r0, c.g0, c.b0)];
}

enum Axis { RED, GREEN, BLUE };

// The box's sum below its lower face on `axis` (negated part of a slice).
double box_bottom(const Box& c, Axis axis, const u32* m)
{
    switch (axis) {
    case RED:
        return -static_cast<double>(m[cell(c.r0, c.g1, c.b1)]) + m[cell(c.r0, c.g1, c.b0)] + m[cell(c.r0, c.g0, c.b1)] -
               m[cell(c.r0, c.g0, c.b0)];
    case GREEN:
        return -static_cast<double>(m[cell(c.r1, c.g0, c.b1)]) + m[cell(c.r1, c.g0, c.b0)] + m[cell(c.r0, c.g0, c.b1)] -
               m[cell(c.r0, c.g0, c.b0)];
    default:
        return -static_cast<double>(m[cell(c.r1, c.g1, c.b0)]) + m[cell(c.r1, c.g0, c.b0)] + m[cell(c.r0, c.g1, c.b0)] -
               m[cell(c.r0, c.g0, c.b0)];
    }
}

// The box's sum up to position `pos` on `axis`, less the bottom part.
double box_top(const Box& c, Axis axis, i32 pos, const u32* m)
{
    switch (axis) {
    case RED:
        return static_cast<double>(m[cell(pos, c.g1, c.b1)]) - m[cell(pos, c.g1, c.b0)] - m[cell(pos, c.g0, c.b1)] +
               m[cell(pos, c.g0, c.b0)];
    case GREEN:
        return static_cast<double>(m[cell(c.r1, pos, c.b1)]) - m[cell(c.r1, pos, c.b0)] - m[cell(c.r0, pos, c.b1)] +
               m[cell(c.r0, pos, c.b0)];
    default:
        return static_cast<double>(m[cell(c.r1, c.g1, pos)]) - m[cell(c.r1, c.g0, pos)] - m[cell(c.r0, c.g1, pos)] +
               m[cell(c.r0, c.g0, pos)];
    }
}

// Squared error about the box's mean: sum of squares less squared sum over weight; callers use it
// only for boxes of volume above 1.
double box_variance(const Box& c)
{
    double r = box_sum(c, gSumR), g = box_sum(c, gSumG), b = box_sum(c, gSumB);
    double w = box_sum(c, gWeight);
    return box_sum(c, gSumSq) - (r * r + g * g + b * b) / w;
}

struct Whole {
    double r, g, b, w;
};

// Tries each cut plane from first to last − 1, scoring Σ|S|²/w over the two halves; since the sum
// of squares is fixed, the highest score leaves the least total variance. The cut stays −1 when no
// plane scores above 0.
double maximize(const Box& c, Axis axis, i32 first, i32 last, i32* cut, const Whole& whole)
{
    // base plus box_top at i gives the lower half: cells above the lower bound up to plane i.
    double base_r = box_bottom(c, axis, gSumR), base_g = box_bottom(c, axis, gSumG);
    double base_b = box_bottom(c, axis, gSumB), base_w = box_bottom(c, axis, gWeight);
    double best = 0;
    *cut = -1;
    for (i32 i = first; i < last; ++i) {
        double r = base_r + box_top(c, axis, i, gSumR), g = base_g + box_top(c, axis, i, gSumG);
        double b = base_b + box_top(c, axis, i, gSumB), w = base_w + box_top(c, axis, i, gWeight);
        if (w == 0)
            continue;
        double score = (r * r + g * g + b * b) / w;
        r = whole.r - r;
        g = whole.g - g;
        b = whole.b - b;
        w = whole.w - w;
        if (w == 0)
            continue;
        score += (r * r + g * g + b * b) / w;
        if (score > best) {
            best = score;
            *cut = i;
        }
    }
    return best;
}

i32 volume(const Box& c) { return (c.r1 - c.r0) * (c.g1 - c.g0) * (c.b1 - c.b0); }

// Splits a in place and moves the part above the best plane into b; the highest-scoring axis wins,
// with red taking ties.
bool cut_box(Box* a, Box* b)
{
    Whole whole{box_sum(*a, gSumR), box_sum(*a, gSumG), box_sum(*a, gSumB), box_sum(*a, gWeight)};
    i32 cut_r, cut_g, cut_b;
    double max_r = maximize(*a, RED, a->r0 + 1, a->r1, &cut_r, whole);
    double max_g = maximize(*a, GREEN, a->g0 + 1, a->g1, &cut_g, whole);
    double max_b = maximize(*a, BLUE, a->b0 + 1, a->b1, &cut_b, whole);
    Axis axis;
    if (max_r >= max_g && max_r >= max_b) {
        axis = RED;
        // When red scores highest or ties, a red cut of −1 means no plane scored above 0, so the
        // split is refused.
        if (cut_r < 0)
            return false;
    } else if (max_g >= max_r && max_g >= max_b) {
        axis = GREEN;
    } else {
        axis = BLUE;
    }
    *b = *a;
    switch (axis) {
    case RED:
        b->r0 = a->r1 = cut_r;
        break;
    case GREEN:
        b->g0 = a->g1 = cut_g;
        break;
    default:
        b->b0 = a->b1 = cut_b;
        break;
    }
    a->volume = volume(*a);
    b->volume = volume(*b);
    return true;
}

// Grid slot s maps back to channel value s − 1 in the tag index.
void mark_box(const Box& c, u8 tag)
{
    for (i32 r = c.r0 + 1; r <= c.r1; ++r)
        for (i32 g = c.g0 + 1; g <= c.g1; ++g)
            for (i32 b = c.b0 + 1; b <= c.b1; ++b)
                gTags[((b - 1) << 10) | ((g - 1) << 5) | (r - 1)] = tag;
}

}  // namespace

void quant_begin(bool transparent_rule)
{
    gTransparentRule = transparent_rule;
    // Squares of 0–255, so the squared sums need no multiplies (channels only reach 31).
    for (u32 i = 0; i < 256; ++i)
        gSquares[i] = i * i;
    std::memset(gWeight, 0, sizeof gWeight);
    std::memset(gSumR, 0, sizeof gSumR);
    std::memset(gSumG, 0, sizeof gSumG);
    std::memset(gSumB, 0, sizeof gSumB);
    std::memset(gSumSq, 0, sizeof gSumSq);
    std::memset(gTags, 0, sizeof gTags);
}

void quant_add_pixels(const u16* texels, u32 count)
{
    for (u32 i = 0; i < count; ++i) {
        u16 t = texels[i];
        // Texel 0 under the rule stays out of the histogram, so no box mean is pulled toward it.
        if (gTransparentRule && t == 0)
            continue;
        // Red is bits 0–4, green 5–9, blue 10–14; bit 15 is ignored. E.g. 0x0421 gives r = g = b =
        // 1 at cell(2, 2, 2).
        u32 r = t & 0x1F, g = (t >> 5) & 0x1F, b = (t >> 10) & 0x1F;
        u32 at = cell(static_cast<i32>(r) + 1, static_cast<i32>(g) + 1, static_cast<i32>(b) + 1);
        ++gWeight[at];
        gSumR[at] += r;
        gSumG[at] += g;
        gSumB[at] += b;
        gSumSq[at] += static_cast<float>(gSquares[r] + gSquares[g] + gSquares[b]);
    }
}

bool quant_build_palette(u32 first, u32 count, u16* palette)
{
    if (count > kMaxColours)
        return false;
    // The rule reserves entry first for 0; with count 1, that is the only entry written.
    if (gTransparentRule && count) {
        palette[first++] = 0;
        --count;
    }
    if (count == 0)
        return true;
    cumulate(gWeight);
    cumulate(gSumR);
    cumulate(gSumG);
    cumulate(gSumB);
    cumulate(gSumSq);

    static Box boxes[kMaxColours];
    static double variance[kMaxColours];
    boxes[0] = {0, 32, 0, 32, 0, 32, 32 * 32 * 32};
    variance[0] = 0;
    u32 colours = count;
    u32 next = 0;
    // Each step splits box next into itself and box i, then picks the box of greatest variance to
    // split next. A refused split zeroes that box's variance and retries the same i. Once no box
    // has variance left, colours stops at i + 1, so fewer than count entries can be written.
    for (u32 i = 1; i < count; ++i) {
        if (cut_box(&boxes[next], &boxes[i])) {
            variance[next] = boxes[next].volume > 1 ? box_variance(boxes[next]) : 0;
            variance[i] = boxes[i].volume > 1 ? box_variance(boxes[i]) : 0;
        } else {
            variance[next] = 0;
            --i;
        }
        next = 0;
        double most = variance[0];
        for (u32 k = 1; k <= i; ++k) {
            if (variance[k] > most) {
                most = variance[k];
                next = k;
            }
        }
        if (most <= 0) {
            colours = i + 1;
            break;
        }
    }
    // Each entry is the box's mean, truncated per channel: texels with red 10 and 13 give red 11.
    // A box with no weight is still tagged but leaves its entry unwritten.
    for (u32 k = 0; k < colours; ++k) {
        mark_box(boxes[k], static_cast<u8>(k));
        double w = box_sum(boxes[k], gWeight);
        if (w == 0)
            continue;
        u32 r = static_cast<u32>(box_sum(boxes[k], gSumR) / w), g = static_cast<u32>(box_sum(boxes[k], gSumG) / w);
        u32 b = static_cast<u32>(box_sum(boxes[k], gSumB) / w);
        u16 c = static_cast<u16>(b << 10 | g << 5 | r);
        // Under the rule, a mean of pure black becomes 1, so it never matches the transparent
        // entry.
        palette[first + k] = gTransparentRule && c == 0 ? 1 : c;
    }
    return true;
}

void quant_map_row(u32 base, const u16* texels, u8* indices, u32 count)
{
    for (u32 i = 0; i < count; ++i) {
        u16 t = texels[i];
        // Indices match the palette when base equals quant_build_palette's first: under the rule,
        // base is the reserved 0 entry and box k sits at base + 1 + k.
        if (gTransparentRule)
            indices[i] = static_cast<u8>(t == 0 ? base : gTags[t & 0x7FFF] + base + 1);
        else
            indices[i] = static_cast<u8>(gTags[t & 0x7FFF] + base);
    }
}
