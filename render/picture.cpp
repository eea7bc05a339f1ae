/*
 * Keeps at most one full-screen picture in an offscreen surface. pic_load frees the old picture,
 * reads the file's 24-bit pixels into a zeroed buffer, copies them into a new surface and keeps
 * that surface in gPictureSurface. pic_show then blits that surface over the render target. Both
 * do nothing while the display is closed.
 */
#include "render/picture.h"

#include "core/file_find.h"
#include "core/file_packed.h"
#include "display/disp_open.h"
#include "platform/plat_files.h"
#include "render/atlas.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

PlatSurface* gPictureSurface;

// With nothing loaded, only the pointer is cleared.
void pic_free()
{
    if (gPictureSurface)
        plat_surface_release(gPictureSurface);
    gPictureSurface = nullptr;
}

// The file's pixels into `rgb` (zeroed by the caller): packed first, else raw.
static bool read_picture(const char* path, u8* rgb)
{
    // A nonzero result from the packed loader counts as success; otherwise the path is opened as
    // raw bytes, capped at the packed loader's limit for a picture's size.
    if (file_load_packed(path, rgb, kPictureBytes) != 0)
        return true;
    std::FILE* f = plat_open_read(path, file_packed_max_bytes(kPictureBytes));
    if (!f)
        return false;
    // A short file leaves the rest black.
    std::fread(rgb, 1, kPictureBytes, f);
    std::fclose(f);
    return true;
}

bool pic_load(const char* file)
{
    // Freed first, so any failure below leaves no picture loaded.
    pic_free();
    const char* found = file ? file_find_path(nullptr, file) : nullptr;
    if (!found || !gDisplayOpen)
        return false;
    char path[kDataPathSize];
    std::snprintf(path, sizeof path, "%s", found);
    PlatSurfaceDesc d{};
    d.size = sizeof d;
    d.flags = SD_CAPS | SD_HEIGHT | SD_WIDTH;
    d.width = kPictureWidth;
    d.height = kPictureHeight;
    d.caps = SC_OFFSCREEN;
    PlatSurface* surface = nullptr;
    if (plat_surface_create(gDirectDraw, d, &surface) != PLAT_OK)
        return false;
    // The buffer is zeroed, so any part a short read leaves out stays black; it is freed whether
    // or not the copy succeeds.
    auto* rgb = static_cast<u8*>(std::calloc(kPictureBytes, 1));
    bool ok = rgb && read_picture(path, rgb) &&
              pic_copy_rgb_to_surface(surface, rgb, kPictureWidth, kPictureHeight, 0, 3);
    std::free(rgb);
    if (!ok) {
        plat_surface_release(surface);
        return false;
    }
    gPictureSurface = surface;
    return true;
}

i32 pic_show()
{
    if (!gPictureSurface || !gDisplayOpen)
        return 0;
    // The blit is waited on before unlocking, by polling until the target no longer reports still
    // drawing.
    plat_surface_page_lock(gPictureSurface);
    u32 r = plat_surface_blt(gRenderTarget, nullptr, gPictureSurface, nullptr, 0);
    while (plat_surface_blt_status(gRenderTarget) == PLAT_ERR_STILL_DRAWING) {
    }
    plat_surface_page_unlock(gPictureSurface);
    // A failed copy leaves the frame to be cleared.
    return r == PLAT_OK ? 1 : 0;
}
