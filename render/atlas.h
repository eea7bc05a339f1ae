#pragma once
// The texture atlas of the front end's 24-bit images: up to 18 pages of
// 256 x 256 RGBA texels, filled first-fit on a grid of 8 x 8 blocks, each
// later made one texture; and the copy of RGB pixels into a locked surface
// of a 16 or 32-bit RGB format.
#include "platform/plat_types.h"

struct PlatSurface;

constexpr u32 kAtlasPages = 18;
constexpr u32 kAtlasSide = 256;
constexpr u32 kAtlasBlockRows = 32;

struct AtlasPage {
    PlatSurface* surface;  // the page's texture surface, which is also its handle (3D device)
    u8* pixels;            // 256 x 256 red, green, blue, alpha; null until the first placement
    u16* soft_pixels;      // 256 x 256 in the screen's 16-bit layout (software rasterizer)
    u32 occupancy[kAtlasBlockRows];  // bit c of row r: block (c, r) taken
};
extern AtlasPage gAtlasPages[kAtlasPages];
extern u32 gAtlasPagesUsed;

// Releases every page's surface and texels and empties the grid.
void atlas_clear();
// Places a width x height RGB image (3 bytes a pixel) on `page`; the atlas
// position in texels goes to x and y. False when it does not fit (or is
// narrower or lower than 8, or 256 or more either way).
bool atlas_place_image(u32 page, i32 width, i32 height, u16* x, u16* y, const u8* rgb);
// Writes the surface from `pixels` (3 bytes red, green, blue, or 4 with
// alpha), width x height of them; a result of 0 becomes `key`. Only 16 and
// 32-bit RGB surfaces are written; false for others or a failed lock.
bool pic_copy_rgb_to_surface(PlatSurface* surface, const u8* pixels, u32 width, u32 height, u32 key,
                             u32 bytes_per_pixel);

u32 atlas_count_bits(u32 v);
// A byte with its n highest bits set.
u32 atlas_top_bits(u32 n);
// 31..0; 0 when none is set.
u32 atlas_highest_bit(u32 v);
