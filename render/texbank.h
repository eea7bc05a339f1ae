#pragma once
// The level's texture bank: the 'TEXT' chunk image, kept in the level arena
// for the whole level so the bank can be parsed again after a display
// change, and the Texture array that polygons, sprites and the font index.
#include "platform/plat_types.h"

struct ByteReader;

// Coordinates are bytes as parsed and floats once built; a flat-colour
// texture keeps r, g, b, a in the low bytes.
struct Texture {
    u16 flags;
    i8 page;
    i8 palette;
    u32 u0, u1, v0, v1;
};
static_assert(sizeof(Texture) == 20);

constexpr u16 TEX_FLAT_COLOUR = 0x0001;

struct PlatPalette;
struct PlatSurface;

// A palette of the bank: its colours, and the device palette made of them.
struct TexturePalette {
    u32 kind;  // the texture class whose converter builds the entries
    u32 count;
    u32* entries;  // 256 device palette entries
    u8 dirty;      // entries changed since they were sent
    PlatPalette* palette;  // null when palettes are not usable
    const u16* colours;    // in the chunk image
    const u8* modes;
};

// A page of the bank. On the software path `buffer` holds its 256 x 256
// texels in the class's pixel format and there is no surface.
struct TexturePage {
    u32 type;  // bits 0-6 the texture class; 0x80 pixels owned by the page
    u32 width;
    u32 height;
    PlatSurface* surface;  // the texture surface, which is also its handle
    PlatPalette* palette;  // of a quantised page
    void* pixels;
    void* buffer;
    const TexturePalette* attached;  // the bank palette last put on the surface
};

struct TextureBank {
    u8* image;  // the chunk payload, null when the level has none
    u32 image_size;
    Texture* textures;  // level arena, made once per level
    u32 texture_capacity;  // textures the array was made for: the chunk's count
    i32 texture_count;     // textures parsed
    TexturePage* pages;
    i32 page_count;
    TexturePalette* palettes;
    i32 palette_count;
};
extern TextureBank gTextureBank;

// Copies the payload of `size` bytes into the level arena and keeps it as
// the chunk image, then makes the texture array for the chunk's count.
// False when the arena cannot hold either, the read falls short, or the
// sections do not fit the payload (the bank could never be parsed).
bool texbank_load_file(ByteReader* r, u32 size);
// Forgets the image and the array (the level arena is rewound next).
void texbank_clear();
