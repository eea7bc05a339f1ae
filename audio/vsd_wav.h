#pragma once
// RIFF WAV: PCM 8 or 16 bits, mono or stereo, any rate.
#include "platform/plat_types.h"

struct ByteReader;
struct VsdSample;

// Reads a WAV file from `r` into `out` (PCM16, its own allocation, freed
// with delete[]); false for anything else or a file too short for its header.
// A data chunk longer than the file keeps the whole frames that are there.
bool vsd_wav_read(ByteReader* r, VsdSample* out);

constexpr u32 VSD_WAV_HEADER_SIZE = 44;
// The 44-byte header of a stereo 16-bit file of `frames` frames.
void vsd_wav_header(u8* out, u32 rate, u32 frames);
