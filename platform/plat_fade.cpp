/*
 * Computes linear fade lengths, Q15 gains along them, and gain-scaled samples rounded half away
 * from zero.
 */
#include "platform/plat_fade.h"

u32 plat_fade_frames(u32 rate)
{
    // At 44100 Hz this gives 44100*5/1000 = 220 frames; the u64 product keeps large rates from
    // overflowing.
    u32 frames = u32(u64(rate) * PLAT_FADE_MS / 1000);
    return frames ? frames : 1;
}

i32 plat_fade_gain(u64 from_silence, u32 rate)
{
    u32 frames = plat_fade_frames(rate);
    if (from_silence >= frames)
        return PLAT_FADE_UNITY;
    return i32(from_silence * PLAT_FADE_UNITY / frames);
}

i16 plat_fade_scale(i16 sample, i32 gain)
{
    return i16((i32(sample) * gain + (sample < 0 ? -PLAT_FADE_UNITY / 2 : PLAT_FADE_UNITY / 2)) / PLAT_FADE_UNITY);
}
