#pragma once
// Music in the Advanced Systems Format container, decoded whole to PCM16 at
// the rate the caller mixes at. Built without FFmpeg, nothing is decoded.
#include "platform/plat_types.h"

// A decoded track: interleaved frames, mono or stereo, its own allocation,
// freed with delete[].
struct PlatPcm {
    i16* pcm;
    u32 frames;
    u16 channels;
};

// Decodes the file in `bytes` into `out` at `rate`; false when it does not
// start with the container's header GUID, cannot be decoded, holds no audio
// or would decode to more than `max_samples` samples (all channels counted).
bool plat_asf_read(const u8* bytes, u64 size, u32 rate, u64 max_samples, PlatPcm* out);
