#pragma once
// Packed data files: a 20-byte header with two magic words, then an LZ body.
// A file without the header is not packed; its caller reads it raw.
#include "platform/plat_types.h"

constexpr u32 kPackedMagic1 = 0x89AF9817;
constexpr u32 kPackedMagic2 = 0x12D142FE;
constexpr u32 kPackedHeaderBytes = 20;
// The largest file read for `unpacked` bytes, packed or raw: the header and
// a body of one-byte literal runs, the costliest a packer writes.
constexpr u64 file_packed_max_bytes(u64 unpacked)
{
    return kPackedHeaderBytes + 2 * unpacked;
}

// The header as it lies in the file, little-endian.
struct PackedHeader {
    u32 magic1;
    u32 magic2;
    u32 reserved;  // not read
    u32 unpacked_size;
    u32 packed_size;  // bytes of body after the header
};
static_assert(sizeof(PackedHeader) == 20);

// Unpacks the file into `out`, which holds `capacity` bytes. Returns the
// unpacked size; 0 when the file cannot be opened, is not packed, would
// unpack to more than `capacity`, or its body is short or corrupt.
u32 file_load_packed(const char* name, u8* out, u32 capacity);

// Decodes `size` bytes from a body of `in_size` bytes. Tokens: a control
// byte c < 128 is followed by c literal bytes; c >= 128 and the next byte b
// make w = c * 256 + b, a copy of ((w >> 12) & 7) + 3 bytes from
// w & 0xFFF bytes back in the output, one byte at a time, so a copy may
// overlap what it writes. False when the body ends early or a copy reaches
// before the output's start.
bool lz_decode(const u8* in, u32 in_size, u8* out, u32 size);
