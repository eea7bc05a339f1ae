#pragma once
// The short linear fades that sounds start and end with: from or to silence
// over PLAT_FADE_MS, long enough that a sound never starts or stops with a
// step, short enough not to blunt a tick. The sample data's sounds, the
// mixer's voices, the movie player and the sound output's close all fade
// with these.
#include "platform/plat_types.h"

constexpr u32 PLAT_FADE_MS = 5;
// Gains are Q15: this is full level.
constexpr i32 PLAT_FADE_UNITY = 32768;

// Frames of a fade at `rate`; at least one.
constexpr u32 plat_fade_frames(u32 rate)
{
    u32 frames = u32(u64(rate) * PLAT_FADE_MS / 1000);
    return frames ? frames : 1;
}

// The gain `from_silence` frames after a fade in began (or before a fade
// out ends): 0 at the silent end, full from one fade's length on.
constexpr i32 plat_fade_gain(u64 from_silence, u32 rate)
{
    u32 frames = plat_fade_frames(rate);
    if (from_silence >= frames)
        return PLAT_FADE_UNITY;
    return i32(from_silence * PLAT_FADE_UNITY / frames);
}

// One sample scaled by a gain, rounded to nearest.
constexpr i16 plat_fade_scale(i16 sample, i32 gain)
{
    return i16((i32(sample) * gain + (sample < 0 ? -PLAT_FADE_UNITY / 2 : PLAT_FADE_UNITY / 2)) / PLAT_FADE_UNITY);
}

// Scales `frames` interleaved stereo frames down along a fade out that has
// `left` frames to go, and returns what is left of it after them; once the
// fade has ended the frames are silence.
constexpr u32 plat_fade_out(i16* pcm, u32 frames, u32 left, u32 rate)
{
    for (u32 i = 0; i < frames; ++i) {
        if (left > 0)
            --left;
        i32 gain = plat_fade_gain(left, rate);
        pcm[2 * i] = plat_fade_scale(pcm[2 * i], gain);
        pcm[2 * i + 1] = plat_fade_scale(pcm[2 * i + 1], gain);
    }
    return left;
}
