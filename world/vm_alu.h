#pragma once
// The script machine's binary operators on stack words, shared by their
// handlers and the threaded loop so both compute alike: 20.12 arithmetic
// wrapping as 32-bit words do, signed comparisons giving 0 or 1.
#include "platform/plat_types.h"

inline u32 vm_alu_add(u32 a, u32 b) { return a + b; }
inline u32 vm_alu_sub(u32 a, u32 b) { return a - b; }
inline u32 vm_alu_and(u32 a, u32 b) { return a & b; }
inline u32 vm_alu_or(u32 a, u32 b) { return a | b; }
inline u32 vm_alu_logical_and(u32 a, u32 b) { return a != 0 && b != 0; }
inline u32 vm_alu_eq(u32 a, u32 b) { return a == b; }
inline u32 vm_alu_lt(u32 a, u32 b) { return static_cast<i32>(a) < static_cast<i32>(b); }
inline u32 vm_alu_gt(u32 a, u32 b) { return static_cast<i32>(a) > static_cast<i32>(b); }
inline u32 vm_alu_ge(u32 a, u32 b) { return static_cast<i32>(a) >= static_cast<i32>(b); }
inline u32 vm_alu_le(u32 a, u32 b) { return static_cast<i32>(a) <= static_cast<i32>(b); }

inline u32 vm_alu_mul(u32 a, u32 b)
{
    i64 p = static_cast<i64>(static_cast<i32>(a)) * static_cast<i32>(b);
    return static_cast<u32>(static_cast<u64>(p) >> 12);
}

// ((a << 8) / b) << 4 with the shift wrapping in 32 bits, as the fixed-point
// divide always has: 1.0 / 3.0 gives 1360, not 1365. Division by 0 gives 0.
inline u32 vm_alu_div(u32 a, u32 b)
{
    if (b == 0)
        return 0;
    i64 q = static_cast<i64>(static_cast<i32>(a << 8)) / static_cast<i32>(b);
    return static_cast<u32>(q) << 4;
}
