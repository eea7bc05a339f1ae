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

struct TextureBank {
    u8* image;  // the chunk payload, null when the level has none
    u32 image_size;
    Texture* textures;  // level arena, made once per level
    u32 texture_capacity;  // textures the array was made for: the chunk's count
    i32 texture_count;     // textures parsed
};
extern TextureBank gTextureBank;

// Copies the payload of `size` bytes into the level arena and keeps it as
// the chunk image, then makes the texture array for the chunk's count.
// False when the arena cannot hold either, the read falls short, or the
// sections do not fit the payload (the bank could never be parsed).
bool texbank_load_file(ByteReader* r, u32 size);
// Forgets the image and the array (the level arena is rewound next).
void texbank_clear();
