#pragma once
// Windows bitmap files (.bmp): 1, 4 and 8 bits with a palette, 24 and 32
// bits, bottom-up or top-down, uncompressed (32 bits also with channel
// masks). Every size and offset is checked against the file before use.
#include "core/rd_reader.h"
#include "platform/plat_types.h"

#include <vector>

struct Bitmap {
    u32 width;
    u32 height;
    std::vector<u8> rgb; // rows from the top, 3 bytes a pixel: red, green, blue
};

// A larger width or height is refused.
constexpr u32 kBmpMaxSide = 16384;

// Reads a bitmap from the reader's position to its bound; false (and an
// empty bitmap) when the data is not a bitmap this reader takes.
bool bmp_read(ByteReader* r, Bitmap* out);
bool bmp_load(const char* path, Bitmap* out);
