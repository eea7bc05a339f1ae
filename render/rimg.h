#pragma once
// Raw 16-bit images of a level wad, kept in the level arena; their
// surfaces are made at the end of the load and after a display change.
#include "platform/plat_types.h"

struct ByteReader;

struct RawImage {
    u32 width;
    u32 height;
    u16 format;  // bit 7: the pixels are a run-length stream
    u16 pad;
    u32 pixels;   // address in the level arena
    u32 surface;  // display surface handle, 0 when none
};
static_assert(sizeof(RawImage) == 20);

constexpr u16 RIMG_RLE = 0x80;

extern RawImage* gRawImages;
extern u32 gRawImageCount;

// Reads the chunk's images into the level arena; false when the arena
// cannot hold them or the reader fails.
bool rimg_read_chunk(ByteReader* r);
