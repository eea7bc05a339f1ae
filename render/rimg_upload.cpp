// Raw images into offscreen surfaces of the screen's format. The record's
// surface word is a handle: index + 1 into the surface table here.
#include "render/rimg.h"

#include "core/addr_space.h"
#include "display/disp_open.h"
#include "render/tex_convert.h"
#include "render/texbank.h"

#include <cstdlib>

// Surface table that rimg_upload grows to at least gRawImageCount entries and never shrinks. Slot
// i holds image i's surface, so the record's handle i + 1 and the slot index always name the same
// image.
static PlatSurface** gRawSurfaces;
static u32 gRawSurfaceCount;

// Releases whatever the record's handle points at, but only when the handle lies inside the table.
// It then clears slot i and the handle, so a second call on the same image releases nothing.
static void release(u32 i)
{
    RawImage& im = gRawImages[i];
    if (im.surface && im.surface <= gRawSurfaceCount && gRawSurfaces[im.surface - 1])
        plat_surface_release(gRawSurfaces[im.surface - 1]);
    if (i < gRawSurfaceCount)
        gRawSurfaces[i] = nullptr;
    im.surface = 0;
}

// Converts one image into a new surface; false leaves it without one.
static bool upload(u32 i)
{
    RawImage& im = gRawImages[i];
    u64 texels = static_cast<u64>(im.width) * im.height;
    // The cap keeps texels * 2 inside a signed 32-bit byte count; for example, 1024 x 1024 texels
    // gives 2 MiB. A zero-area image or a closed display gets no surface.
    if (!gDisplayOpen || texels == 0 || texels > 0x7FFFFFFFu / 2)
        return false;
    u32 bytes = static_cast<u32>(texels * 2);
    PlatSurfaceDesc d{};
    d.size = sizeof d;
    d.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
    d.width = im.width;
    d.height = im.height;
    d.format = gModePixelFormat;
    d.caps = SC_OFFSCREEN;
    PlatSurface* surface = nullptr;
    if (plat_surface_create(gDirectDraw, d, &surface) != PLAT_OK)
        return false;
    PlatLock lock{};
    if (plat_surface_lock(surface, true, &lock) != PLAT_OK) {
        plat_surface_release(surface);
        return false;
    }
    const void* src;
    u16* decoded = nullptr;
    if (im.format & RIMG_RLE) {
        // The stream's length word sits before it in the arena.
        const u8* head = static_cast<const u8*>(addr_bytes(static_cast<u64>(im.pixels) - 4, 4));
        // An unaddressable length word reads as length 0, and an unaddressable stream is passed
        // with length 0. The decoder still gets a buffer of the full plain size.
        u32 length = head ? static_cast<u32>(head[0] | head[1] << 8 | head[2] << 16 | static_cast<u32>(head[3]) << 24) : 0;
        const u8* stream = static_cast<const u8*>(addr_bytes(im.pixels, length));
        decoded = static_cast<u16*>(std::malloc(bytes));
        if (!decoded) {
            plat_surface_unlock(surface);
            plat_surface_release(surface);
            return false;
        }
        texbank_rle16_decode(stream, stream ? length : 0, decoded, im.width, im.height);
        src = decoded;
    } else {
        src = addr_bytes(im.pixels, bytes);
        if (!src) {
            plat_surface_unlock(surface);
            plat_surface_release(surface);
            return false;
        }
    }
    bool ok = tex_convert_plain(lock.bits, lock.pitch, src, im.width, 0, 0, im.width, im.height, 0, false,
                                gModePixelFormat);
    // free(nullptr) does nothing, so plain images need no separate branch. The surface is unlocked
    // before the result is checked, and it is released on failure, so no half-filled surface keeps
    // a handle.
    std::free(decoded);
    plat_surface_unlock(surface);
    if (!ok) {
        plat_surface_release(surface);
        return false;
    }
    gRawSurfaces[i] = surface;
    im.surface = i + 1;
    return true;
}

bool rimg_upload()
{
    if (gRawImageCount > gRawSurfaceCount) {
        // The new table starts zeroed, and the old slots are copied over so surfaces already held
        // keep their handles.
        auto* table = static_cast<PlatSurface**>(std::calloc(gRawImageCount, sizeof(PlatSurface*)));
        if (!table)
            return false;
        for (u32 i = 0; i < gRawSurfaceCount; ++i)
            table[i] = gRawSurfaces[i];
        std::free(gRawSurfaces);
        gRawSurfaces = table;
        gRawSurfaceCount = gRawImageCount;
    }
    bool all = true;
    for (u32 i = 0; i < gRawImageCount; ++i) {
        release(i);
        // upload comes before && so every image is tried after a failure; `all` only records
        // whether any failed.
        all = upload(i) && all;
    }
    return all;
}

void rimg_free()
{
    for (u32 i = 0; i < gRawImageCount; ++i)
        release(i);
    // Only the count is reset. The table stays allocated with null slots, ready for the next
    // rimg_upload.
    gRawImageCount = 0;
}

PlatSurface* rimg_surface(u32 index)
{
    // The slot is read by index; this matches the handle, because upload always sets it to index +
    // 1.
    if (index >= gRawImageCount || !gRawImages[index].surface || index >= gRawSurfaceCount)
        return nullptr;
    return gRawSurfaces[index];
}
