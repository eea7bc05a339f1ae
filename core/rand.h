#pragma once
// The one pseudo-random generator of the engine: 15-bit values (0..32767)
// from a seedable linear congruential sequence, the same for every caller
// (script commands, particles, weather, light flicker), so that a run from
// the same seed is reproducible.
#include "platform/plat_types.h"

constexpr i32 kRandMax = 32767;

// Starts the sequence again from `seed` (the sequence starts from 1).
void rand_seed(u32 seed);
// The next value, 0..32767.
i32 rand_next();
