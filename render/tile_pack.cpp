#include "render/tile_pack.h"

#include "core/debug.h"
#include "core/file_find.h"
#include "core/rd_reader.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "display/surface_bitmap.h"
#include "game/game_services.h"
#include "platform/plat_files.h"
#include "raster/tl_vertex.h"
#include "render/atlas.h"
#include "render/prim.h"
#include "render/render_config.h"
#include "render/render_frame.h"
#include "render/texbank.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

TileImage gTileImages[kTileSingles];
TileImage gTileGroups[kTileGroups][kTileGroupRecords];
i32 gMapZoom = 256;

const MapLevelPlace gMapLevelPlaces[kMapLevels] = {
    {237, 314, 256, "Village"},  {434, 135, 384, "Jungle1"},  {710, 320, 256, "River"},
    {890, 480, 320, "Jungle2"},  {1200, 300, 384, "Mountain"}, {1570, 180, 288, "City"},
    {1695, 390, 256, "Catacoombs"}, {2050, 330, 336, "Lab"},
};

static const u8 kTileKey[3] = {0, 255, 255};

static void free_image(TileImage& im)
{
    std::free(im.pixels);
    im = TileImage{};
}

void tile_free_pack()
{
    for (TileImage& im : gTileImages)
        free_image(im);
    for (auto& group : gTileGroups)
        for (TileImage& im : group)
            free_image(im);
    atlas_clear();
}

// Pixel bytes of a record; -1 for a negative size, which no file holds.
static i64 pixel_bytes(const TileHeader& h)
{
    if (h.width < 0 || h.height < 0)
        return -1;
    return static_cast<i64>(h.width) * h.height * 3;
}

bool tile_read_image(TileImage* image, ByteReader* r, bool keep_pixels)
{
    *image = TileImage{};
    if (!rd_bytes(r, &image->h, sizeof image->h))
        return false;
    image->h.pixel_word = 0;
    i64 bytes = pixel_bytes(image->h);
    if (bytes < 0 || static_cast<u64>(bytes) > rd_left(r))
        return false;
    if (bytes == 0)
        return true;
    if (!keep_pixels)
        return rd_skip(r, static_cast<u64>(bytes));
    image->pixels = static_cast<u8*>(std::malloc(static_cast<size_t>(bytes)));
    if (!image->pixels || !rd_bytes(r, image->pixels, static_cast<u64>(bytes))) {
        free_image(*image);
        return false;
    }
    return true;
}

bool tile_composite_image(TileImage* base, const TileImage* overlay, const u8* pixels)
{
    const TileHeader& o = overlay->h;
    const TileHeader& b = base->h;
    if (!base->pixels || !pixels || o.width <= 0 || o.height <= 0 || o.x_offset < 0 || o.y_offset < 0 ||
        o.x_offset + o.width > b.width || o.y_offset + o.height > b.height)
        return false;
    for (i32 y = 0; y < o.height; ++y) {
        for (i32 x = 0; x < o.width; ++x) {
            const u8* in = pixels + (static_cast<size_t>(y) * o.width + x) * 3;
            if (std::memcmp(in, kTileKey, 3) == 0)
                continue;
            std::memcpy(base->pixels + (static_cast<size_t>(o.y_offset + y) * b.width + o.x_offset + x) * 3, in, 3);
        }
    }
    return true;
}

u32 tile_place_image(TileImage* image)
{
    image->placed = 0;
    if (!image->pixels)
        return 0;
    for (u32 page = 0; page < kAtlasPages; ++page) {
        if (atlas_place_image(page, image->h.width, image->h.height, &image->h.atlas_x, &image->h.atlas_y,
                              image->pixels)) {
            image->h.atlas_page = static_cast<u8>(page);
            image->placed = 1;
            if (gAtlasPagesUsed < page + 1)
                gAtlasPagesUsed = page + 1;
            return page + 1;
        }
    }
    return 0;
}

// Items 1 to 5; every image but the first goes to the atlas as it is read.
static bool read_singles(ByteReader* r)
{
    for (u32 i = 0; i < kTileSingles; ++i) {
        if (!tile_read_image(&gTileImages[i], r, true))
            return false;
        if (i > 0)
            tile_place_image(&gTileImages[i]);
    }
    return true;
}

// Whether overlay k of group g shows: every group before the last one
// reached, and in the last the maps reached.
static bool overlay_reached(u32 g, u32 k)
{
    u32 groups = gHighestLevel, maps = gHighestMap;
    return g + 1 < groups || (g < groups && k < maps);
}

static bool read_groups(ByteReader* r, u8* scratch)
{
    for (u32 g = 0; g < kTileGroups; ++g) {
        TileImage* group = gTileGroups[g];
        for (u32 k = 0; k < 6; ++k)
            if (!tile_read_image(&group[k], r, true))
                return false;
        for (u32 k = 0; k < 5; ++k) {
            TileImage& overlay = group[6 + k];
            overlay = TileImage{};
            if (!rd_bytes(r, &overlay.h, sizeof overlay.h))
                return false;
            overlay.h.pixel_word = 0;
            i64 bytes = pixel_bytes(overlay.h);
            if (bytes < 0 || static_cast<u64>(bytes) > rd_left(r))
                return false;
            // One larger than the scratch is passed over, not composited.
            if (bytes == 0 || bytes > kTileScratchBytes) {
                if (!rd_skip(r, static_cast<u64>(bytes)))
                    return false;
                continue;
            }
            if (!rd_bytes(r, scratch, static_cast<u64>(bytes)))
                return false;
            if (overlay_reached(g, k))
                tile_composite_image(&group[0], &overlay, scratch);
        }
    }
    return true;
}

// Texels of a page in the screen's 16-bit layout; alpha is dropped.
static bool make_soft_page(AtlasPage& p)
{
    p.soft_pixels = static_cast<u16*>(std::calloc(kAtlasSide * kAtlasSide, sizeof(u16)));
    if (!p.soft_pixels)
        return false;
    if (!p.pixels)
        return true;
    for (u32 i = 0; i < kAtlasSide * kAtlasSide; ++i) {
        const u8* t = p.pixels + i * 4;
        p.soft_pixels[i] = gScreen565 ? static_cast<u16>((t[0] & 0xF8) << 8 | (t[1] & 0xFC) << 3 | t[2] >> 3)
                                      : static_cast<u16>((t[0] & 0xF8) << 7 | (t[1] & 0xF8) << 2 | t[2] >> 3);
    }
    return true;
}

// The 3D device's keyed colour where it has no alpha blending from the texel.
constexpr u32 kTileKeyColour = 0x70B0D0;  // 0x00BBGGRR: red 0xD0, green 0xB0, blue 0x70

static bool make_texture_page(AtlasPage& p)
{
    bool source_one = gDeviceCaps[CAP_SOURCE_ONE] != 0;
    const PlatPixelFormat* format = gTextureClasses[source_one ? 2 : 6].format;
    if (!format)
        return false;
    PlatSurfaceDesc d{};
    d.size = sizeof d;
    d.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
    d.width = d.height = kAtlasSide;
    d.format = *format;
    d.caps = SC_TEXTURE | (gDeviceCaps[CAP_SOFTWARE_DEVICE] ? static_cast<u32>(SC_SYSTEMMEMORY) : 0u);
    if (plat_surface_create(gDirectDraw, d, &p.surface) != PLAT_OK) {
        p.surface = nullptr;
        return false;
    }
    if (!p.pixels)
        return true;
    if (source_one)
        return pic_copy_rgb_to_surface(p.surface, p.pixels, kAtlasSide, kAtlasSide, 0, 4);
    u32 key = surface_color_match(p.surface, kTileKeyColour);
    bool ok = pic_copy_rgb_to_surface(p.surface, p.pixels, kAtlasSide, kAtlasSide, key, 4);
    surface_set_color_key(p.surface, kTileKeyColour);
    return ok;
}

static void make_pages()
{
    if (!gDisplayOpen)
        return;
    bool software = prim_software();
    for (u32 i = 0; i < gAtlasPagesUsed; ++i) {
        // A page that cannot be made stops the rest, which then draw nothing.
        if (!(software ? make_soft_page(gAtlasPages[i]) : make_texture_page(gAtlasPages[i])))
            return;
    }
}

void tile_read_pack(ByteReader* r)
{
    tile_free_pack();
    auto* scratch = static_cast<u8*>(std::malloc(kTileScratchBytes));
    // A short or broken pack keeps what was read before the fault.
    if (scratch && read_singles(r))
        read_groups(r, scratch);
    std::free(scratch);
    for (auto& group : gTileGroups)
        for (TileImage& im : group)
            if (im.pixels)
                tile_place_image(&im);
    make_pages();
}

// Far more than the map select's pack of small tiles.
constexpr u64 kTilePackMaxBytes = 64u << 20;

void tile_load_pack(const char* file)
{
    // Loading the pack begins a new debug log.
    debug_log_start();
    const char* path = file ? file_find_path(nullptr, file) : nullptr;
    std::FILE* f = path ? plat_open_read(path, kTilePackMaxBytes) : nullptr;
    if (!f)
        return;
    ByteReader r;
    rd_init_stream(&r, f);
    tile_read_pack(&r);
    std::fclose(f);
}

// An atlas page as the draw back ends take it.
static bool page_of(const TileImage& im, TexturePage* page)
{
    if (!im.placed || im.h.atlas_page >= gAtlasPagesUsed)
        return false;
    const AtlasPage& a = gAtlasPages[im.h.atlas_page];
    *page = TexturePage{};
    // Texels in the screen's 16-bit layout: not a texture class of 32 bits.
    page->type = kTextureClasses;
    page->width = page->height = kAtlasSide;
    page->surface = a.surface;
    page->buffer = a.soft_pixels;
    return a.surface || a.soft_pixels;
}

void tile_draw_image(const TileImage* image, i32 x, i32 y, i32 scale, i32, i32 red, i32 green, i32 blue)
{
    TexturePage page;
    // An image no page took would draw from another image's texels.
    if (!image || !gDisplayOpen || !page_of(*image, &page))
        return;
    auto grow = [](i32 c) { return static_cast<u32>(c & 0xFF) < 128 ? static_cast<u32>(c & 0xFF) * 2 : 255u; };
    u32 colour = 0xFF000000u | grow(red) << 16 | grow(green) << 8 | grow(blue);
    const TileHeader& h = image->h;
    float u0 = h.atlas_x / 256.0f + 1.0f / 512.0f, v0 = h.atlas_y / 256.0f + 1.0f / 512.0f;
    float u1 = (h.atlas_x + h.width) / 256.0f - 1.0f / 512.0f, v1 = (h.atlas_y + h.height) / 256.0f - 1.0f / 512.0f;
    i32 x1 = x + h.width, y1 = y + h.height;
    if (scale != 0) {
        // No zoom has been set: there is no size to draw at.
        i32 z = gMapZoom;
        if (z == 0)
            return;
        // The far edge is zoomed from the map as the near edge is, not as a
        // size rounded apart from it: images laid edge to edge on the map
        // (the sea's tiles) then share their edges at every zoom, where
        // separate rounding left a unit of the clear colour between some.
        // At zoom 256 both ways give the same edges.
        x1 = (x + scale * h.width / 256) * 256 / z + 366;
        y1 = (y + scale * h.height / 256) * 256 / z + 120;
        x = x * 256 / z + 366;
        y = y * 256 / z + 120;
    }
    float W = gScreenMetrics.fwidth, H = gScreenMetrics.fheight;
    float sx0 = static_cast<float>(x) * W / 512.0f, sy0 = static_cast<float>(y) * H / 240.0f;
    float sx1 = static_cast<float>(x1) * W / 512.0f, sy1 = static_cast<float>(y1) * H / 240.0f;
    if (!(sx0 < W && sy0 < H && sx1 >= 0.0f && sy1 >= 0.0f))
        return;
    if (sx0 < 0.0f) {
        u0 -= (u1 - u0) * sx0 / (sx1 - sx0);
        sx0 = 0.0f;
    }
    if (sy0 < 0.0f) {
        v0 -= (v1 - v0) * sy0 / (sy1 - sy0);
        sy0 = 0.0f;
    }
    // Cut at the screen's edge itself: cut a pixel short, the last column
    // and row would show the clear colour, which differs by device.
    if (sx1 > W) {
        u1 = u0 + (u1 - u0) * (W - sx0) / (sx1 - sx0);
        sx1 = W;
    }
    if (sy1 > H) {
        v1 = v0 + (v1 - v0) * (H - sy0) / (sy1 - sy0);
        sy1 = H;
    }
    TlVertex v[6] = {{sx0, sy0, 0.0f, 1.0f, colour, 0, u0, v0}, {sx1, sy0, 0.0f, 1.0f, colour, 0, u1, v0},
                     {sx1, sy1, 0.0f, 1.0f, colour, 0, u1, v1}, {sx1, sy1, 0.0f, 1.0f, colour, 0, u1, v1},
                     {sx0, sy1, 0.0f, 1.0f, colour, 0, u0, v1}, {sx0, sy0, 0.0f, 1.0f, colour, 0, u0, v0}};
    if (prim_software()) {
        // Keyed, unlit: the rasterizer ignores the tile colour.
        prim_draw(v, 6, nullptr, 0, &page, nullptr,
                  PRIM_MONO | PRIM_FLAT | PRIM_COLOURKEY | PRIM_NO_ZTEST | PRIM_NO_ZWRITE);
        return;
    }
    // With SourceOne the key texels are clear and blend away (texture alpha,
    // which also turns the colour key off); without it the surface's key.
    PrimFlags flags = PRIM_LIT | PRIM_NO_ZTEST | PRIM_NO_ZWRITE;
    flags |= gDeviceCaps[CAP_SOURCE_ONE] ? (1u << PRIM_BLEND_SHIFT | PRIM_ALPHA_NO_KEY) : PRIM_COLOURKEY;
    prim_draw(v, 6, nullptr, 0, &page, nullptr, flags);
    gClearColour = 0xD0B070;
}

void tile_draw_group(i16 x, i16 y, i16 group, i16 image, i16 highlighted)
{
    if (group < 0 || group >= static_cast<i16>(kTileGroups))
        return;
    const MapLevelPlace& p = gMapLevelPlaces[group];
    const TileImage& base = gTileGroups[group][0];
    i32 bw = base.h.width, bh = base.h.height;
    tile_draw_image(&base, p.x - bw / 2 + x, p.y - bh / 2 + y, p.zoom, 0, 128, 128, 128);
    if (group != highlighted || image < 0 || image >= static_cast<i16>(kTileGroupRecords))
        return;
    const TileImage& im = gTileGroups[group][image];
    tile_draw_image(&im, im.h.x_offset * p.zoom / 256 - bw / 2 + p.x + x, im.h.y_offset * p.zoom / 256 - bh / 2 + p.y + y,
                    p.zoom, 0, 128, 128, 128);
}
