/*
 * Copies decoded bitmaps into platform surfaces by nearest-neighbour stretching, packing each RGB
 * triple into the surface's own pixel format. Colours are turned into colour-key values the same
 * way. surface_load_bitmap makes an off-screen surface of the asked size and fills it through
 * surface_copy_bitmap. surface_set_color_key gets its value from surface_color_match.
 */
#include "display/surface_bitmap.h"

#include <cstring>

PlatSurface* surface_load_bitmap(PlatDriver* dd, const char* name, u32 width, u32 height)
{
    if (!dd)
        return nullptr;
    Bitmap bitmap;
    if (!bmp_load(name, &bitmap))
        return nullptr;
    PlatSurfaceDesc desc{};
    desc.size = sizeof desc;
    desc.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT;
    desc.caps = SC_OFFSCREEN;
    desc.width = width;
    desc.height = height;
    PlatSurface* surface = nullptr;
    if (plat_surface_create(dd, desc, &surface) != PLAT_OK)
        return nullptr;
    surface_copy_bitmap(surface, &bitmap, 0, 0, 0, 0);
    return surface;
}

u32 surface_copy_bitmap(PlatSurface* surface, const Bitmap* bitmap, u32 x, u32 y, u32 width, u32 height)
{
    if (!surface || !bitmap)
        return PLAT_ERR_GENERIC;
    plat_surface_restore(surface);
    if (width == 0)
        width = bitmap->width;
    if (height == 0)
        height = bitmap->height;
    // The sums are taken in 64 bits so a large x cannot wrap: x 0xFFFFFFFF plus width 2 would give
    // 1 in 32 bits and pass the check.
    if (static_cast<u64>(x) + width > bitmap->width || static_cast<u64>(y) + height > bitmap->height || width == 0 ||
        height == 0)
        return PLAT_ERR_INVALID;
    PlatLock lock;
    if (u32 r = plat_surface_lock(surface, true, &lock))
        return r;
    PlatPixelFormat format;
    plat_surface_pixel_format(surface, &format);
    u32 bytes = lock.bpp / 8;
    for (u32 dy = 0; dy < lock.height; ++dy) {
        // Each destination row takes the nearest source row above it: copying 100 rows onto 200,
        // dy 0 and 1 both read row y, and dy 199 reads y + 99.
        u32 sy = y + static_cast<u32>(static_cast<u64>(dy) * height / lock.height);
        u8* dest = lock.bits + static_cast<std::size_t>(dy) * lock.pitch;
        for (u32 dx = 0; dx < lock.width; ++dx, dest += bytes) {
            u32 sx = x + static_cast<u32>(static_cast<u64>(dx) * width / lock.width);
            // The bitmap is row-major with three bytes per pixel.
            const u8* p = &bitmap->rgb[(static_cast<std::size_t>(sy) * bitmap->width + sx) * 3];
            u32 v = plat_pack_rgb(p[0], p[1], p[2], format);
            // The packed value is stored low byte first, bpp / 8 bytes of it.
            for (u32 i = 0; i < bytes; ++i)
                dest[i] = static_cast<u8>(v >> (8 * i));
        }
    }
    plat_surface_unlock(surface);
    return PLAT_OK;
}

u32 surface_color_match(PlatSurface* surface, u32 colour)
{
    PlatLock lock;
    if (!surface || plat_surface_lock(surface, true, &lock) != PLAT_OK)
        return 0xFFFFFFFF;
    PlatPixelFormat format;
    plat_surface_pixel_format(surface, &format);
    u32 value;
    if (colour == kColourInvalid) {
        // The first word of the surface; rows are padded to 4 bytes.
        value = 0;
        for (u32 i = 0; i < 4; ++i)
            value |= static_cast<u32>(lock.bits[i]) << (8 * i);
    } else {
        // What writing the colour at (0, 0) would store there.
        value = plat_pack_rgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, format);
    }
    // A 16-bit surface keeps only the low 0xFFFF of the value; 32 bits is skipped because shifting
    // 1 by 32 is undefined.
    if (lock.bpp < 32)
        value &= (1u << lock.bpp) - 1;
    plat_surface_unlock(surface);
    return value;
}

u32 surface_set_color_key(PlatSurface* surface, u32 colour)
{
    u32 key = surface_color_match(surface, colour);
    return surface ? plat_surface_set_color_key(surface, key, key) : PLAT_ERR_GENERIC;
}
