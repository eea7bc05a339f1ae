#pragma once
// The short linear fades that sounds start and end with: from or to silence
// over PLAT_FADE_MS, long enough that a sound never starts or stops with a
// step, short enough not to blunt a tick. The sample data's sounds, the
// mixer's voices and the movie player all fade with these.
#include "platform/plat_types.h"

constexpr u32 PLAT_FADE_MS = 5;
// Gains are Q15: this is full level.
constexpr i32 PLAT_FADE_UNITY = 32768;

// Frames of a fade at `rate`; at least one.
u32 plat_fade_frames(u32 rate);
// The gain `from_silence` frames after a fade in began (or before a fade
// out ends): 0 at the silent end, full from one fade's length on.
i32 plat_fade_gain(u64 from_silence, u32 rate);
// One interleaved sample scaled by a gain, rounded to nearest.
i16 plat_fade_scale(i16 sample, i32 gain);
