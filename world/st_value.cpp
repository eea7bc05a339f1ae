// Strat commands that compute values: sign and magnitude, square root,
// minimum and maximum, clamps, interpolation, shifts, comparisons, colour
// packing, angles, random numbers, distances and rectangles. Values are
// 20.12 and wrap as 32-bit words unless a command says otherwise.
#include "core/fix_math.h"
#include "core/rand.h"
#include "world/strat_cmd.h"
#include "world/vm_ops.h"

static i32 wrap(i64 v)
{
    return static_cast<i32>(static_cast<u32>(static_cast<u64>(v)));
}

void stNegate(Strat* s) { st_push(s, sub32(0, st_pop(s))); }

void stAbs(Strat* s)
{
    i32 v = st_pop(s);
    st_push(s, v < 0 ? sub32(0, v) : v);
}

// Toward minus infinity.
void stFloor(Strat* s) { st_push(s, st_pop(s) & ~0xFFF); }
void stSqrt(Strat* s) { st_push(s, fix_sqrt(st_pop(s))); }

void stMax(Strat* s)
{
    i32 b = st_pop(s);
    i32 a = st_pop(s);
    st_push(s, a > b ? a : b);
}

void stMin(Strat* s)
{
    i32 b = st_pop(s);
    i32 a = st_pop(s);
    st_push(s, a < b ? a : b);
}

void stClampMagnitude(Strat* s)
{
    i64 limit = st_pop(s);
    i64 v = st_pop(s);
    if (v > limit)
        v = limit;
    else if (v < -limit)
        v = -limit;
    st_push(s, wrap(v));
}

void stClamp(Strat* s)
{
    i32 high = st_pop(s);
    i32 v = st_pop(s);
    i32 low = st_pop(s);
    st_push(s, v <= low ? low : v < high ? v : high);
}

void stLerp(Strat* s)
{
    i64 t = st_pop(s);
    i64 b = st_pop(s);
    i64 a = st_pop(s);
    st_push(s, wrap(b + (((a - b) * t) >> 12)));
}

// Moves toward the target by the step, never past it.
void stApproach(Strat* s)
{
    i64 step = st_pop(s);
    i64 target = st_pop(s);
    i64 current = st_pop(s);
    if (current < target) {
        current += step;
        if (current >= target)
            current = target;
    } else if (current > target) {
        current -= step;
        if (current <= target)
            current = target;
    }
    st_push(s, wrap(current));
}

void stShiftLeft(Strat* s)
{
    u32 n = static_cast<u32>(st_pop_int(s)) & 31;
    strat_push(s, strat_pop(s) << n);
}

void stShiftRight(Strat* s)
{
    u32 n = static_cast<u32>(st_pop_int(s)) & 31;
    st_push(s, st_pop(s) >> n);
}

// Plain integers, not 20.12.
void stNotEqual(Strat* s)
{
    u32 b = strat_pop(s);
    st_push(s, strat_pop(s) != b ? 1 : 0);
}

void stLogicalNot(Strat* s) { st_push(s, strat_pop(s) == 0 ? 1 : 0); }
void stBitNot(Strat* s) { strat_push(s, ~strat_pop(s)); }

// A plain 0x00BBGGRR from three 20.12 bytes.
void stPackColour(Strat* s)
{
    u32 c = static_cast<u32>(st_pop_int(s));
    u32 b = static_cast<u32>(st_pop_int(s));
    u32 a = static_cast<u32>(st_pop_int(s));
    strat_push(s, (c << 16) | (b << 8) | a);
}

void stAtan2(Strat* s)
{
    i32 b = st_pop(s);
    st_push(s, fix_atan2(st_pop(s), b));
}

// Two 15-bit values make one 31-bit value, the first the high half.
static u32 rand31()
{
    u32 high = static_cast<u32>(rand_next());
    return (high << 16) + static_cast<u32>(rand_next());
}

void stRandom(Strat* s)
{
    u32 n = strat_pop(s);
    strat_push(s, n == 0 ? 0 : rand31() % n);
}

// Strictly between -n and n; 0 for n = 0.
void stRandomSigned(Strat* s)
{
    i64 n = st_pop(s);
    i64 r1 = rand31();
    i64 r2 = rand31();
    st_push(s, n == 0 ? 0 : wrap((r1 - r2) % n));
}

static void pop_point(Strat* s, i32 p[3], bool xz)
{
    p[2] = st_pop(s);
    p[1] = xz ? 0 : st_pop(s);
    p[0] = st_pop(s);
}

using PointDistance = i32 (*)(const i32*, const i32*);

static void distance_to_popped_point(Strat* s, PointDistance dist, bool xz)
{
    i32 p[3];
    pop_point(s, p, xz);
    st_push(s, dist(s->pose.pos, p));
}

void stDistToPoint(Strat* s) { distance_to_popped_point(s, fix_dist3, false); }
void stDistToPointXZ(Strat* s) { distance_to_popped_point(s, fix_dist_xz, true); }
void stDistSqToPoint(Strat* s) { distance_to_popped_point(s, fix_dist3_sq, false); }
void stDistSqToPointXZ(Strat* s) { distance_to_popped_point(s, fix_dist_xz_sq, true); }

void stDistSq2D(Strat* s)
{
    i32 z2 = st_pop(s);
    i32 x2 = st_pop(s);
    i32 z1 = st_pop(s);
    i32 x1 = st_pop(s);
    i64 dx = sub32(x2, x1);
    i64 dz = sub32(z2, z1);
    st_push(s, wrap(((dx * dx) >> 12) + ((dz * dz) >> 12)));
}

// A plain 1 or 0.
void stInRect(Strat* s)
{
    i32 z1 = st_pop(s);
    i32 x1 = st_pop(s);
    i32 z0 = st_pop(s);
    i32 x0 = st_pop(s);
    i32 z = st_pop(s);
    i32 x = st_pop(s);
    st_push(s, x0 <= x && x <= x1 && z0 <= z && z <= z1 ? 1 : 0);
}
