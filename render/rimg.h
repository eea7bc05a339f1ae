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
// Puts every image into a new offscreen surface of the screen's format,
// releasing any it had; true when every image got one.
bool rimg_upload();
// Releases the surfaces and forgets the images (they stay in the arena).
void rimg_free();
// The surface of image `index`, null when it has none.
struct PlatSurface;
PlatSurface* rimg_surface(u32 index);
