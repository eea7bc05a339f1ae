#pragma once
// Tile packs: files of 24-bit images in a fixed order (TEST9.TLE) for the
// map select screen. The loader composites the overlays the player has
// reached onto their group's base picture, packs the images into the atlas
// and makes each used page a texture (or 16-bit software texels); the
// drawers put one image, or a group at its place on the map, on the screen.
#include "platform/plat_types.h"

struct ByteReader;

// The 536-byte record header as stored in the file.
struct TileHeader {
    i16 x_offset;  // inside the group's base picture, texels
    i16 y_offset;
    u16 atlas_x;   // written at placement
    u16 atlas_y;
    u8 unused8[4];
    i16 width;
    i16 height;
    u8 unused16;
    u8 atlas_page;  // written at placement
    u8 unused18[514];
    u32 pixel_word;  // the pixels' place in memory, never read from a file
};
static_assert(sizeof(TileHeader) == 536);

struct TileImage {
    TileHeader h;
    u8* pixels;  // width x height x 3 red, green, blue; null for none
    u8 placed;   // on atlas page h.atlas_page
};

// Items 1 to 5 of the pack: one kept image, then 4, 8, 3 and 4 placed ones.
constexpr u32 kTileSingles = 20;
constexpr u32 kTileGroups = 8;
constexpr u32 kTileGroupRecords = 11;  // base, 5 extras, 5 overlays
constexpr u32 kTileScratchBytes = 480000;
extern TileImage gTileImages[kTileSingles];
extern TileImage gTileGroups[kTileGroups][kTileGroupRecords];

// Loads the pack; a missing file leaves everything as it was. The overlays
// composited follow the progress (gHighestLevel groups, gHighestMap maps in
// the last).
void tile_load_pack(const char* file);
// The pack from `r`, replacing the one loaded.
void tile_read_pack(ByteReader* r);
// One record from `r`: the header and, with `keep_pixels`, its pixels
// (none when width x height is 0). False when the file is short or the
// size is negative.
bool tile_read_image(TileImage* image, ByteReader* r, bool keep_pixels);
// Copies the overlay's pixels that are not the key colour into the base
// picture at its offset; false (nothing copied) when it does not lie wholly
// inside the base picture.
bool tile_composite_image(TileImage* base, const TileImage* overlay, const u8* overlay_pixels);
// The atlas page + 1 the image went to, or 0 when no page takes it.
u32 tile_place_image(TileImage* image);
// x, y virtual units; scale 0 the image's own size, else scale / gMapZoom;
// colours with 128 as normal. An unplaced image draws nothing.
void tile_draw_image(const TileImage* image, i32 x, i32 y, i32 scale, i32 unused, i32 red, i32 green, i32 blue);
// The group's base picture at its place, and for the highlighted group its
// record `image` (1..10) on top; -1 for none.
void tile_draw_group(i16 x, i16 y, i16 group, i16 image, i16 highlighted);
// Frees the images' pixels and empties the atlas.
void tile_free_pack();
