/*
 * Checks the fixed-point helpers against worked numbers. Positions are in units of 1/4096 and a
 * full turn of angle is 4096, with the yaw and pitch results carrying that angle shifted left by
 * 12. The tests cover distances and their squared forms, a sine table that takes any 32-bit word
 * as an angle, and a level index. Random cases compare the distance forms with a floating-point
 * root of the squared forms.
 */
#include "core/fix_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

// One world unit in these coordinates; fix_sin returns on the same scale, 4096 for 1.0.
constexpr i32 kUnit = 4096;

struct YawCase {
    const char* name;
    i32 b[3];  // a is the origin
    i32 yaw;
};

TEST(FixYaw, WorkedValues)
{
    const i32 a[3] = {0, 0, 0};
    const YawCase cases[] = {
        {"equal points", {0, 0, 0}, 0},
        {"b along +z", {0, 0, kUnit}, 2047 << 12},  // pi * 651.8986 = 2047.9999
        {"b along -x", {-kUnit, 0, 0}, 1023 << 12},  // 1023.99996 truncates
        {"b along +x", {kUnit, 0, 0}, 3073 << 12},   // -1023 wraps
        {"b along -z", {0, 0, -kUnit}, 0},
    };
    for (const YawCase& c : cases) {
        EXPECT_EQ(fix_yaw_to(a, c.b), c.yaw) << c.name;
        // Starting both outputs at -1 shows up any output the call left unwritten.
        i32 yaw = -1, pitch = -1;
        fix_yaw_pitch_to(a, c.b, &yaw, &pitch);
        EXPECT_EQ(yaw, c.yaw) << c.name;
        EXPECT_EQ(pitch, 0) << c.name;
    }
}

TEST(FixYaw, PitchUpAndDown)
{
    const i32 a[3] = {0, 0, 0};
    const i32 below[3] = {0, -kUnit, 0};
    const i32 above[3] = {0, kUnit, 0};
    i32 yaw, pitch;
    fix_yaw_pitch_to(a, below, &yaw, &pitch);
    // Straight down gives the same angle as yaw toward -x, and straight up the same as yaw toward
    // +x.
    EXPECT_EQ(pitch, 1023 << 12);
    fix_yaw_pitch_to(a, above, &yaw, &pitch);
    EXPECT_EQ(pitch, 3073 << 12);
}

TEST(FixDist, WorkedValues)
{
    const i32 o[3] = {0, 0, 0};
    struct Case {
        i32 b[3];
        i32 d3_sq, xz_sq, d3, xz;
    };
    // The squared forms work in 1/64 units: 64 >> 6 is 1, squared 1, and the distance comes back
    // as 64. For 3 and 4 units, 192² + 256² = 102,400 = 25 · 4096, whose root is 320
    // sixty-fourths, or 5 units.
    const Case cases[] = {
        {{0, 0, 0}, 0, 0, 0, 0},
        {{64, 0, 0}, 1, 1, 64, 64},                // one 1/64 unit
        {{-1, 0, 0}, 1, 1, 64, 64},                // -1 >> 6 is -1, not 0
        {{0, kUnit, 0}, 4096, 0, kUnit, 0},
        {{3 * kUnit, 0, 4 * kUnit}, 25 * 4096, 25 * 4096, 5 * kUnit, 5 * kUnit},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fix_dist3_sq(c.b, o), c.d3_sq);
        EXPECT_EQ(fix_dist_xz_sq(c.b, o), c.xz_sq);
        EXPECT_EQ(fix_dist3(c.b, o), c.d3);
        EXPECT_EQ(fix_dist_xz(c.b, o), c.xz);
    }
}

// Below about 724 world units the distance forms are the root of the 32-bit
// squared form; beyond it the squared forms wrap but distances stay true.
TEST(FixDist, DistanceFormsMatchTheSquaredFormsInRange)
{
    std::mt19937 rng(7);
    // Differences stay within 400 units, 25,600 in 1/64 units, so three squares reach at most
    // about 1.97e9, below 2^31, and sq stays non-negative.
    std::uniform_int_distribution<i32> coord(-200 * kUnit, 200 * kUnit);
    for (int i = 0; i < 2000; ++i) {
        i32 a[3] = {coord(rng), coord(rng), coord(rng)};
        i32 b[3] = {coord(rng), coord(rng), coord(rng)};
        i32 sq = fix_dist3_sq(a, b);
        ASSERT_GE(sq, 0);
        // sq counts 1/4096 of a square unit, so sq / 4096.0 is in square units; its root times
        // 4096 is the fixed-point distance, truncated as the cast does.
        EXPECT_EQ(fix_dist3(a, b), static_cast<i32>(std::sqrt(sq / 4096.0) * 4096.0));
        i32 xz = fix_dist_xz_sq(a, b);
        EXPECT_EQ(fix_dist_xz(a, b), static_cast<i32>(std::sqrt(xz / 4096.0) * 4096.0));
    }
}

TEST(FixDist, FarPointsGiveTrueDistances)
{
    const i32 o[3] = {0, 0, 0};
    const i32 far[3] = {1000 * kUnit, 0, 0};
    // 1000 units is 64,000 in 1/64 units; its square, 4,096,000,000, is past 2^31 and reads as
    // -198,967,296.
    EXPECT_LT(fix_dist3_sq(far, o), 0) << "the squared form wraps as callers expect";
    EXPECT_EQ(fix_dist3(far, o), 1000 * kUnit);
    EXPECT_EQ(fix_dist_xz(far, o), 1000 * kUnit);
    EXPECT_EQ(fix_dist_xz_wide(far, o), 1000 * kUnit);
    const i32 corner[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
    const i32 other[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    EXPECT_GT(fix_dist3(corner, o), 0);
    EXPECT_GT(fix_dist_xz_wide(corner, o), 0);
    // Each -1 difference counts as one square 1/64 unit, for a sum of 3; sqrt(3) · 64 = 110.85,
    // which truncates to 110.
    EXPECT_EQ(fix_dist3(corner, other), 110) << "differences wrap in 32 bits: (-1, -1, -1)";
}

TEST(FixDist, WideKeepsPrecision)
{
    const i32 o[3] = {0, 0, 0};
    const i32 b[3] = {kUnit + 63, 0, 0};
    // 4159 >> 6 is 64, so the short form sees exactly one unit.
    EXPECT_EQ(fix_dist_xz(b, o), kUnit) << "the short form drops what is below 1/64 unit";
    EXPECT_EQ(fix_dist_xz_wide(b, o), 4158);
}

TEST(FixSine, TableValuesAndAnyWordAsAnAngle)
{
    struct Case {
        i32 angle, sin, cos;
    };
    // Any angle is taken modulo 4096: 4097 reads as 1; -1, 524287 and 16777215 all read as 4095;
    // -4095 reads as 1; INT32_MIN reads as 0. INT32_MAX and INT32_MAX - 1023 read as 4095 and
    // 3072.
    const Case cases[] = {
        {0, 0, 4096},        {1, 6, 4096},          {341, 2046, 3548},    {512, 2896, 2896},
        {1023, 4096, 6},     {1024, 4096, 0},       {1365, 3548, -2046},  {2048, 0, -4096},
        {3072, -4096, 0},    {3583, -2901, 2892},   {4095, -6, 4096},     {4096, 0, 4096},
        {4097, 6, 4096},     {-1, -6, 4096},        {-1024, -4096, 0},    {-2048, 0, -4096},
        {-4095, 6, 4096},    {524287, -6, 4096},    {-524288, 0, 4096},   {16777215, -6, 4096},
        {305419896, 2317, -3378},
        // Words from data or scripts: a quarter turn on from these wraps.
        {INT32_MIN, 0, 4096}, {INT32_MAX, -6, 4096}, {INT32_MAX - 1023, -4096, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fix_sin(c.angle), c.sin) << c.angle;
        EXPECT_EQ(fix_cos(c.angle), c.cos) << c.angle;
    }
}

TEST(AppLevelIndex, FourPartsTenLevels)
{
    EXPECT_EQ(app_level_index(1, 2, 3), 51);
    EXPECT_EQ(app_level_index(0, 0, 0), 0);
    EXPECT_EQ(app_level_index(0, 9, 3), 39);
}

}  // namespace
