#include "core/fix_math.h"

#include "core/sat_convert.h"

#include <array>
#include <cmath>

// 4096 / 2 pi, as the angle tables were built with.
static constexpr double kRadiansToAngle = 651.8986;

static i32 diff(i32 a, i32 b)
{
    return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b));
}

// Differences count 1/64 world units before squaring.
static i32 diff64(i32 a, i32 b)
{
    return diff(a, b) >> 6;
}

static u32 square32(i32 d)
{
    return static_cast<u32>(d) * static_cast<u32>(d);
}

static i64 square64(i32 d)
{
    return static_cast<i64>(d) * d;
}

// sqrt(sum / 4096) * 4096, truncated. The distance forms sum in 64 bits:
// the same value as the 32-bit sum wherever that does not wrap, and a true
// distance beyond it.
i32 fix_sqrt(i64 v)
{
    if (v <= 0)
        return 0;
    return sat_i32(std::sqrt(static_cast<double>(v) * (1.0 / 4096.0)) * 4096.0);
}

i32 fix_dist3_sq(const i32* a, const i32* b)
{
    u32 sum = square32(diff64(a[0], b[0])) + square32(diff64(a[1], b[1])) + square32(diff64(a[2], b[2]));
    return static_cast<i32>(sum);
}

i32 fix_dist_xz_sq(const i32* a, const i32* b)
{
    u32 sum = square32(diff64(a[0], b[0])) + square32(diff64(a[2], b[2]));
    return static_cast<i32>(sum);
}

i32 fix_dist3(const i32* a, const i32* b)
{
    return fix_sqrt(square64(diff64(a[0], b[0])) + square64(diff64(a[1], b[1])) + square64(diff64(a[2], b[2])));
}

i32 fix_dist_xz(const i32* a, const i32* b)
{
    return fix_sqrt(square64(diff64(a[0], b[0])) + square64(diff64(a[2], b[2])));
}

static i32 dist_xz_wide(i32 dx, i32 dz)
{
    return fix_sqrt((square64(dx) >> 12) + (square64(dz) >> 12));
}

i32 fix_dist_xz_wide(const i32* a, const i32* b)
{
    return dist_xz_wide(diff(a[0], b[0]), diff(a[2], b[2]));
}

// atan2 scaled to 4096 a turn, truncated toward zero, wrapped into 0..4095,
// then shifted into the strats' 24-bit form.
static i32 angle_of(double y, double x)
{
    i32 a = sat_i32(std::atan2(y, x) * kRadiansToAngle);
    return (a & 0xFFF) << 12;
}

i32 fix_atan2(i32 y, i32 x)
{
    return angle_of(y, x);
}

i32 fix_yaw_to(const i32* a, const i32* b)
{
    return angle_of(diff(a[0], b[0]), diff(a[2], b[2]));
}

void fix_yaw_pitch_to(const i32* a, const i32* b, i32* yaw, i32* pitch)
{
    i32 dx = diff(a[0], b[0]);
    i32 dz = diff(a[2], b[2]);
    *yaw = angle_of(dx, dz);
    *pitch = angle_of(diff(a[1], b[1]), dist_xz_wide(dx, dz));
}

i32 app_level_index(i32 world, i32 level, i32 part)
{
    return part + 4 * (level + 10 * world);
}

static std::array<i16, 4096> make_sine_table()
{
    std::array<i16, 4096> t{};
    for (i32 i = 0; i < 4096; ++i)
        t[i] = static_cast<i16>(std::lround(std::sin(i * (2.0 * M_PI / 4096.0)) * 4096.0));
    return t;
}

static const std::array<i16, 4096> kSineTable = make_sine_table();

// An angle from data or a script may be any word: the quarter turn is added
// in unsigned arithmetic, where it wraps, before the index is masked.
static i32 sine_at(u32 angle)
{
    return kSineTable[angle & 4095];
}

i32 fix_sin(i32 angle)
{
    return sine_at(static_cast<u32>(angle));
}

i32 fix_cos(i32 angle)
{
    return sine_at(static_cast<u32>(angle) + 1024);
}
