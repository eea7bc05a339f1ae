// The packed pixel arithmetic of both layouts against per-channel formulas.
#include "raster/raster_layout.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A layout described channel by channel, independently of the packed masks.
struct Channels {
    // shift[i] is the lowest bit of channel i in the packed pixel and bits[i] its width, so 565
    // green sits at bits 5 to 10 with the mask 0x3F.
    int shift[3];  // red, green, blue
    int bits[3];
};
// In 555 bit 15 is in no channel, so the helpers below never read or write it.
constexpr Channels k555 = {{10, 5, 0}, {5, 5, 5}};
constexpr Channels k565 = {{11, 5, 0}, {5, 6, 5}};

// Shifts channel i down and masks it to its width: for the 565 pixel 0x07E0 and i = 1, (0x07E0 >>
// 5) & 0x3F = 63.
u32 channel(const Channels& c, u32 p, int i)
{
    return (p >> c.shift[i]) & ((1u << c.bits[i]) - 1);
}

// Does not mask, so each v[i] must already fit its channel's width or it spills into the
// neighbouring channel.
u32 compose(const Channels& c, const u32 v[3])
{
    return (v[0] << c.shift[0]) | (v[1] << c.shift[1]) | (v[2] << c.shift[2]);
}

template <class L>
struct LayoutCase {
    using Layout = L;
    // Any layout other than RasterLayout555 is described as 565.
    static const Channels& channels() { return std::is_same_v<L, RasterLayout555> ? k555 : k565; }
};

template <class T>
class RasterPixelTest : public ::testing::Test {};
using Layouts = ::testing::Types<LayoutCase<RasterLayout555>, LayoutCase<RasterLayout565>>;
TYPED_TEST_SUITE(RasterPixelTest, Layouts);

TYPED_TEST(RasterPixelTest, ScaleIsEachChannelTimesWeightOver32ForEveryPixelAndWeight)
{
    using L = typename TypeParam::Layout;
    const Channels& ch = TypeParam::channels();
    // Every 16-bit pixel at every weight 0 to 31, so for 555 the spare bit 15 is set in half the
    // inputs and must be dropped by the scale.
    for (u32 p = 0; p < 0x10000; ++p)
        for (u32 w = 0; w < 32; ++w) {
            u32 want[3];
            for (int i = 0; i < 3; ++i)
                want[i] = channel(ch, p, i) * w >> 5;
            ASSERT_EQ(raster_scale<L>(p, w), compose(ch, want)) << std::hex << p << " w " << std::dec << w;
        }
}

TYPED_TEST(RasterPixelTest, ScaleRgbWeighsEachChannelOnItsOwn)
{
    using L = typename TypeParam::Layout;
    const Channels& ch = TypeParam::channels();
    // The three weights differ in most rows, so a weight applied to the wrong channel shows.
    const u32 weights[][3] = {{31, 31, 31}, {0, 31, 16}, {17, 0, 5}, {1, 2, 3}, {30, 29, 0}, {8, 24, 31}};
    for (const auto& w : weights)
        for (u32 p = 0; p < 0x10000; ++p) {
            u32 want[3];
            for (int i = 0; i < 3; ++i)
                want[i] = channel(ch, p, i) * w[i] >> 5;
            ASSERT_EQ(raster_scale_rgb<L>(p, w[0], w[1], w[2]), compose(ch, want)) << std::hex << p;
        }
}

TYPED_TEST(RasterPixelTest, SpreadColoursOfAlphaTexelsScaleLikeTheirPixels)
{
    // An alpha texel holds the spread form: red and blue in place, green at 21.
    using L = typename TypeParam::Layout;
    for (u32 p = 0; p < 0x10000; ++p) {
        // The low five bits of p stand in as a texel alpha in bits 27 to 31, which spread_mask
        // must strip before unspreading or scaling.
        u32 texel = raster_spread<L>(p) | (p & 31) << 27;
        ASSERT_EQ(raster_unspread<L>(texel & L::spread_mask), p & (L::red | L::green | L::blue));
        ASSERT_EQ(raster_scale_spread<L>(texel & L::spread_mask, p % 32), raster_scale<L>(p, p % 32));
    }
}

TYPED_TEST(RasterPixelTest, PackRgbTakesTheTopBitsOfEachSlotAndClampsOvershoot)
{
    using L = typename TypeParam::Layout;
    const Channels& ch = TypeParam::channels();
    for (u32 c = 0; c < 256; ++c)
        for (u32 frac : {0u, 0x8000u, 0xFFFFu}) {
            // A slot holds the channel in bits 16 to 23 and a fraction below, so c = 200 packs to
            // red 25 and, in 565, green 50 whatever the fraction.
            u32 slot = c << 16 | frac;
            u32 want[3] = {c >> 3, c >> (8 - ch.bits[1]), c >> 3};
            ASSERT_EQ(raster_pack_rgb<L>(slot, slot, slot), compose(ch, want)) << c;
            u32 red_only[3] = {c >> 3, 0, 0};
            ASSERT_EQ(raster_pack_rgb<L>(slot, 0, 0), compose(ch, red_only));
        }
    // Just below 0 and at 256: the nearest end of the range, not a wrapped value.
    u32 zero[3] = {0, 0, 0};
    u32 full[3] = {31, (1u << ch.bits[1]) - 1, 31};
    // Slots with the top bit set read as below zero and must pack to 0.
    EXPECT_EQ(raster_pack_rgb<L>(0xFFFFFFFF, 0xFFFF0000, 0xFFFFFFFF), compose(ch, zero));
    // 0x1000000 is 256.0, one past the top, and packs to every channel full.
    EXPECT_EQ(raster_pack_rgb<L>(0x1000000, 0x1000000, 0x1000000), compose(ch, full));
}

TYPED_TEST(RasterPixelTest, AddSaturateIsPerChannelMinOfSumAndMaximum)
{
    using L = typename TypeParam::Layout;
    const Channels& ch = TypeParam::channels();
    auto expected = [&](u32 d, u32 s) {
        u32 v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = std::min(channel(ch, d, i) + channel(ch, s, i), (1u << ch.bits[i]) - 1);
        // Bit 15 of RGB 555 is no channel's: the packed sum leaves d's and s's
        // bit 15 combined as their exclusive or.
        u32 spare = std::is_same_v<L, RasterLayout555> ? (d ^ s) & 0x8000 : 0;
        return compose(ch, v) | spare;
    };
    // Every channel at its edges, in both operands.
    std::vector<u32> edges;
    for (u32 r : {0u, 1u, 15u, 30u, 31u})
        for (u32 g : {0u, 1u, 30u, 31u, 32u, 62u, 63u})
            for (u32 b : {0u, 1u, 16u, 30u, 31u}) {
                // Green is clamped to the layout's width so that 555 gets 31 in place of 32, 62 or
                // 63, keeping compose from spilling into red.
                u32 v[3] = {r, std::min(g, (1u << ch.bits[1]) - 1), b};
                edges.push_back(compose(ch, v));
            }
    for (u32 d : edges)
        for (u32 s : edges)
            ASSERT_EQ(raster_add_saturate<L>(d, s), expected(d, s)) << std::hex << d << " + " << s;
    // A fixed seed keeps the million random pairs the same on every run; their bit 15 is random,
    // which checks the 555 spare-bit rule.
    std::mt19937 rng(7);
    for (int i = 0; i < 1000000; ++i) {
        u32 d = rng() & 0xFFFF, s = rng() & 0xFFFF;
        ASSERT_EQ(raster_add_saturate<L>(d, s), expected(d, s)) << std::hex << d << " + " << s;
    }
}

TEST(RasterPixel, TexelAlphaWeightFallsWithTexelAlphaTimesVertexAlpha)
{
    for (u32 ta = 0; ta < 32; ++ta)
        for (u32 alpha = 0; alpha < 256; ++alpha) {
            // Vertex alpha 255 gives q = 0 and alpha 0 gives 255 << 16.
            u32 q = (255 - alpha) << 16;  // the inverse-alpha slot at a whole vertex alpha
            // With texel alpha 31 and q = 0: 31 * 0xFFFFFF >> 24 = 30, so the weight is 1, as the
            // first check below expects.
            u32 want = 31 - static_cast<u32>((u64{ta} * (0xFFFFFF - q)) >> 24);
            ASSERT_EQ(raster_texel_alpha_weight(ta << 27, q), want) << ta << " " << alpha;
        }
    EXPECT_EQ(raster_texel_alpha_weight(31u << 27, 0), 1u);            // texel 31, vertex 255
    // 31 * 0x7FFFFF >> 24 = 15, so the weight is 31 - 15 = 16.
    EXPECT_EQ(raster_texel_alpha_weight(31u << 27, 128u << 16), 16u);  // texel 31, vertex 127
    EXPECT_EQ(raster_texel_alpha_weight(0, 0), 31u);
    // An inverse alpha overshooting below 0 weighs like vertex alpha 255.
    EXPECT_EQ(raster_texel_alpha_weight(31u << 27, 0xFFFFFF00), 1u);
    // A slot above 256.0 weighs like vertex alpha 0, leaving the full weight 31.
    EXPECT_EQ(raster_texel_alpha_weight(31u << 27, 0x1000100), 31u);
}

TEST(RasterPixel, FactorsAreClampedToTheirRange)
{
    // The factor is the slot's whole part over 8, so 255 gives 31 and 128 gives 16; slots with the
    // top bit set give 0 and those of 256 or more give 31.
    struct Case {
        u32 slot;
        u32 factor;
    } cases[] = {
        {0, 0}, {255u << 16, 31}, {128u << 16, 16}, {0xFFFFFFFF, 0}, {0x80000000, 0}, {256u << 16, 31}, {0x7FFFFFFF, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(raster_factor(c.slot), c.factor) << std::hex << c.slot;
}

TEST(RasterPixel, WorkedValuesOfRgb565)
{
    using L = RasterLayout565;
    // Red and blue 31 * 31 >> 5 = 30, green 63 * 31 >> 5 = 61: (30 << 11) | (61 << 5) | 30 =
    // 0xF7BE.
    EXPECT_EQ(raster_scale<L>(0xFFFF, 31), 0xF7BEu);
    EXPECT_EQ(raster_scale<L>(0xFFFF, 16), 0x7BEFu);
    // Plain sums carry between channels; the carry out of red is lost.
    EXPECT_EQ((raster_scale<L>(0xFFFF, 31) + raster_scale<L>(0xFFFF, 31)) & 0xFFFF, 0xEF7Cu);
    EXPECT_EQ((raster_scale<L>(0xF800, 31) * 2) & 0xFFFF, 0xE000u);
    EXPECT_EQ(raster_scale<L>(0x07E0, 31) * 2, 0x0F40u);
    EXPECT_EQ(raster_scale<L>(0x001F, 31) * 2, 0x003Cu);
    EXPECT_EQ(raster_scale<L>(0xFFFF, 16) + raster_scale<L>(0xFFFF, 15), 0xEF9Du);
    EXPECT_EQ(raster_scale_rgb<L>(0xFFFF, 31, 0, 0), 30u << 11);
    EXPECT_EQ(raster_add_saturate<L>(20, 20), 31u);
    EXPECT_EQ(raster_add_saturate<L>(40 << 5, 40 << 5), 63u << 5);
    EXPECT_EQ(raster_add_saturate<L>(0xFFFF, 0xFFFF), 0xFFFFu);
}

TEST(RasterPixel, Rgb555SpareBitIsCarriedByNothingButCopiesAndSums)
{
    using L = RasterLayout555;
    // 0x8000 holds only the spare bit, which scaling drops.
    EXPECT_EQ(raster_scale<L>(0x8000, 31), 0u);            // lights to black
    EXPECT_EQ(raster_scale<L>(0xFFFF, 31), 0x7BDEu);
    // Red scaled to 30 is 0x7800, and doubling it carries into bit 15.
    EXPECT_EQ(raster_scale<L>(0x7C00, 31) * 2, 0xF000u);   // red overflow sets bit 15
    EXPECT_EQ(raster_add_saturate<L>(20, 20), 31u);
}

}  // namespace
