#pragma once
// Music in the Advanced Systems Format container, decoded whole to PCM16 at
// the mixer's rate. Built without FFmpeg, nothing is decoded.
#include "platform/plat_types.h"

struct VsdSample;

// Decodes the file in `bytes` into `out` (PCM16 at VSD_OUTPUT_RATE, mono
// or stereo, its own allocation, freed with delete[]); false when it does
// not start with the container's header GUID, cannot be decoded or holds no
// audio.
bool vsd_asf_read(const u8* bytes, u64 size, VsdSample* out);
