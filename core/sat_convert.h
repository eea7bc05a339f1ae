#pragma once
// Float-to-integer conversion that is defined for every input: truncation
// toward zero, saturation at the type's limits, NaN as 0. A plain cast of an
// out-of-range value is undefined behaviour.
#include "platform/plat_types.h"

#include <cmath>
#include <limits>

template <class Int>
constexpr Int sat_cast(double v)
{
    if (std::isnan(v))
        return 0;
    if (v <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    // The limit itself may not be representable; anything at or above the
    // first double past it saturates.
    if (v >= static_cast<double>(std::numeric_limits<Int>::max()) + 1.0)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

inline i32 sat_i32(double v)
{
    return sat_cast<i32>(v);
}

inline i64 sat_i64(double v)
{
    return sat_cast<i64>(v);
}

// For values the engine keeps modulo 2^32 (16.16 depths): saturate to 64
// bits, then keep the low 32.
inline u32 sat_wrap32(double v)
{
    return static_cast<u32>(sat_cast<i64>(v));
}
