#pragma once
// Distances and directions between world positions in 20.12 fixed point
// (4096 is one world unit). A position is three words x, y, z; differences
// are a minus b. Angles come back as 12-bit angles shifted left by 12, the
// form strats keep.
#include "platform/plat_types.h"

// Squared distances in units of 1/4096 world unit squared. The sum is kept
// in 32 bits and wraps beyond about 724 world units, as callers expect.
i32 fix_dist3_sq(const i32* a, const i32* b);
i32 fix_dist_xz_sq(const i32* a, const i32* b);

// Distances in 20.12.
i32 fix_dist3(const i32* a, const i32* b);
i32 fix_dist_xz(const i32* a, const i32* b);
// The x-z distance without the 1/64 pre-shift, for long ranges.
i32 fix_dist_xz_wide(const i32* a, const i32* b);

// sqrt(v / 4096) * 4096, truncated: the square root in 20.12 (of a
// squared distance sum for the distances above); 0 for a negative v.
i32 fix_sqrt(i64 v);
// atan2(y, x) as a 12-bit angle (truncated, wrapped into 0..4095) shifted
// left by 12.
i32 fix_atan2(i32 y, i32 x);

// Yaw of the vector from b to a.
i32 fix_yaw_to(const i32* a, const i32* b);
void fix_yaw_pitch_to(const i32* a, const i32* b, i32* yaw, i32* pitch);

// The 4096-entry sine table in 4.12 (4096 = 1.0), indexed by a 12-bit
// angle taken modulo 4096; cosine is the entry a quarter turn on. Any
// 32-bit word is a valid angle.
i32 fix_sin(i32 angle);
i32 fix_cos(i32 angle);

// Slot of (world, level, part) in per-level tables of 4 parts per level and
// 10 levels per world.
i32 app_level_index(i32 world, i32 level, i32 part);
