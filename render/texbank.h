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
// Colour-keyed: texel 0 is see-through, so a texel that converts to pure
// black is given the least visible non-black and stays drawn.
constexpr u16 TEX_KEYED = 0x0002;
constexpr u16 TEX_BORDER = 0x0004;
constexpr u16 TEX_DOUBLE_WIDTH = 0x0008;
constexpr u16 TEX_DOUBLE_HEIGHT = 0x0010;
constexpr u16 TEX_PALETTE_FRAME = 0x0020;
inline u32 tex_blend_mode(u16 flags) { return (flags >> 12) & 7; }

constexpr u32 kPaletteEntries = 256;
// Pages are addressed by byte coordinates, so none is larger than this.
constexpr u32 kPageMaxSide = 256;
constexpr u32 PAGE_OWNED = 0x80;
// The most texel memory a bank may ask of a device. Every page, flip-book
// pages included, costs the software device a whole 256 x 256 buffer of
// 16-bit texels, so the cap is a page count; a bank past it is refused.
constexpr u32 kBankMaxTexelBytes = 64u << 20;
constexpr u32 kBankMaxPages = kBankMaxTexelBytes / (kPageMaxSide * kPageMaxSide * 2);
// False, with the reason in the debug log, when `pages` pages are more
// than a bank may hold.
bool texbank_pages_fit(u64 pages);

struct PlatPalette;
struct PlatSurface;

// A palette of the bank: its colours, and the device palette made of them.
struct TexturePalette {
    u32 kind;  // the texture class whose converter builds the entries
    u32 count;
    u32* entries;  // 256 device palette entries
    u8 dirty;      // entries changed since they were sent
    PlatPalette* palette;  // null when palettes are not usable
    const u8* colours;     // in the chunk image: count little-endian u16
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
    const void* pixels;  // class 0: u8 indices; else little-endian u16 texels
    void* buffer;
    const TexturePalette* attached;  // the bank palette last put on the surface
    void* owned;  // the decoded texels of a run-length page (type bit 7)
};

// Per-kind fields of an animation; they share one eight-byte area because
// the build rewrites a palette cycle as a flip-book in place.
struct AnimScroll {  // kinds 1, 2
    u8 window;  // visible rows - 1
    u8 step;
    i16 offset;
    u8 base;
};
struct AnimCycle {  // kinds 7, 9
    u16 palette;
    u8 delay;
    u8 first;
    u8 last;
    u8 countdown;
};
struct AnimFlip {  // kind 8
    u8 delay;
    u8 count;
    u8 frame;
    u8 countdown;
    u8 ping_pong;
    u8 direction;  // 0 forward, 1 back
};
struct AnimStrip {  // kinds 10, 11
    u8 window;
    u8 step;
    i16 offset;
    u8 base;
    u8 count;
    u8 frame;
};

constexpr u8 ANIM_SCROLL_UP = 1;
constexpr u8 ANIM_SCROLL_DOWN = 2;
constexpr u8 ANIM_CYCLE = 7;
constexpr u8 ANIM_FLIP = 8;
constexpr u8 ANIM_CYCLE_ALT = 9;
constexpr u8 ANIM_STRIP_DOWN = 10;
constexpr u8 ANIM_STRIP_UP = 11;

struct TextureAnim {
    u16 target;
    u8 kind;
    union {
        AnimScroll scroll;
        AnimCycle cycle;
        AnimFlip flip;
        AnimStrip strip;
        u8 bytes[8];
    };
    // Kinds 8, 10, 11: the frames; as parsed each slot's flags hold the
    // texture index it copies, and the build copies the records in.
    Texture* frames;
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
    TextureAnim* anims;
    i32 anim_count;
};
extern TextureBank gTextureBank;

// Copies the payload of `size` bytes into the level arena and keeps it as
// the chunk image, then makes the texture array for the chunk's count.
// False when the arena cannot hold either, the read falls short, or the
// sections do not fit the payload (the bank could never be parsed).
bool texbank_load_file(ByteReader* r, u32 size);
// Frees the parsed bank and forgets the image and the array (the level
// arena is rewound next).
void texbank_clear();
// Forgets every record of the bank without freeing any: for a bank whose
// records belong to someone else, or were freed already.
void texbank_reset();

// Parses the image into palettes, pages, textures and animations, then
// builds the bank; false when there is no image or anything fails.
bool texbank_parse();
// Builds the parsed bank for the open device (nothing device-side when no
// display is open); false at the first failure, keeping what was built.
bool texbank_create_surfaces();
// The height v coordinates of the page are computed against: 256 on the
// software device, whose pages are 256 x 256 buffers, else the page's.
float texbank_coord_height(const TexturePage& p);
// Sends every palette an animation changed to its device palette, so the
// surfaces using it show the new colours from the next draw; false at the
// first failure, which leaves that palette and the later ones to send.
bool texbank_upload_palettes();
// Drops the device's copies of managed textures (nothing without a display).
void texbank_evict();
// Steps every animation of the bank once; called once per drawn frame.
void texanim_update();
// Releases everything the parse and build made; the image and the texture
// array stay in the arena.
void texbank_free();
// Decodes a run-length stream of `length` bytes into width x height texels:
// runs are cut at the page end, and what the stream leaves is 0.
void texbank_rle16_decode(const u8* stream, u32 length, u16* out, u32 width, u32 height);
// The 16-bit texel at index i of a page or palette in the image.
inline u16 tex_texel(const void* texels, u32 i)
{
    const u8* p = static_cast<const u8*>(texels) + i * 2;
    return static_cast<u16>(p[0] | p[1] << 8);
}
