#pragma once
// What the shared display code (plat_display.cpp) asks of the back end that
// is linked in (SDL or headless), and the records both share. Surfaces live
// in memory in every back end; a back end only knows its displays, its mode
// changes and how a presented frame reaches the screen.
#include "platform/plat_display.h"

#include <vector>

struct PlatDriver {
    Guid guid;
    bool primary;
    u32 index; // the back end's display index
    bool exclusive;
    bool mode_set;
    u32 mode_width;
    u32 mode_height;
    u32 mode_bpp;
    PlatPixelFormat mode_format;
    PlatGammaRamp ramp;
    std::vector<u16> gamma_lut; // 16-bit pixel to 16-bit pixel through the ramp
    // The table is the identity but for bits outside the channel masks
    // (gamma_keep): present masks instead of looking up.
    bool gamma_plain;
    u16 gamma_keep;
    // The last presented frame: rows of presented_width pixels of
    // presented_bytes each, no padding, in the shown surface's pixel size.
    std::vector<u8> presented;
    u32 presented_width;
    u32 presented_height;
    u32 presented_bytes;
    std::vector<PlatSurface*> surfaces;
};

struct PlatPalette {
    u32 entries[256];
    u64 serial;   // never reused, so a device's cache cannot mistake a new palette for a freed one
    u32 revision; // bumped whenever the entries change
};

struct PlatSurface {
    PlatDriver* driver;
    PlatSurfaceDesc desc;
    std::vector<u8> pixels;
    bool lost;
    bool locked;
    bool has_color_key;
    PlatSurface* back_buffer; // of a primary surface, owned by it
    PlatSurface* zbuffer;
    PlatPalette* palette;
    u64 serial;   // never reused, like a palette's
    u32 revision; // bumped whenever the pixels in memory, the key or the palette change
    // Set while a hardware device holds newer pixels than memory: called
    // (and cleared) before anything reads or writes them.
    void (*read_back)(PlatSurface* surface);
};

// Points where the headless back end injects failures.
enum class PlatFault {
    driver_create,
    surface_create,
    lock,
    gamma_read,
    gamma_control,
    d3d,
    device_create,
    flip,
    begin_scene,
    end_scene,
};

bool plat_be_start();
void plat_be_stop();
bool plat_be_computer_name(char* out, std::size_t size);
u32 plat_be_enum_drivers(PlatDriverEnumFn fn, void* ctx);
// Binds a new driver record to a display; fails for an unknown GUID.
u32 plat_be_driver_open(PlatDriver* driver, const Guid* guid);
void plat_be_driver_close(PlatDriver* driver);
u32 plat_be_driver_caps(PlatDriver* driver, PlatDriverCaps* hw, PlatDriverCaps* hel);
u32 plat_be_enum_devices(PlatDriver* driver, PlatDeviceEnumFn fn, void* ctx);
u32 plat_be_enum_zbuffer_formats(PlatDriver* driver, const Guid& device, PlatFormatEnumFn fn, void* ctx);
u32 plat_be_enum_display_modes(PlatDriver* driver, PlatModeEnumFn fn, void* ctx);
void plat_be_set_cooperative(PlatDriver* driver, bool exclusive);
void plat_be_place_window(PlatDriver* driver);
// Checks and makes the mode; the shared code then records it.
u32 plat_be_set_display_mode(PlatDriver* driver, u32 width, u32 height, u32 bpp, u32 refresh, PlatPixelFormat* format);
void plat_be_restore_display_mode(PlatDriver* driver);
// Shows driver->presented.
void plat_be_present(PlatDriver* driver);
// PLAT_OK, or the failure the back end injects at that point.
u32 plat_be_fault(PlatFault point);
const PlatD3d* plat_be_d3d(PlatDriver* driver);
// Told before a palette's entries change: PLAT_OK, or the failure the back
// end injects, which leaves the entries as they were.
u32 plat_be_palette_set(u32 first, u32 count);
// Managed textures live in memory on every back end, so there is nothing
// to drop; the headless back end records the request.
void plat_be_evict_managed(PlatDriver* driver);

// Shared by both back ends: the software device every display offers, its
// depth format, the pixel format of 16-bit modes (RGB 565, or RGB 555 when
// OSTREVANE_PIXEL_LAYOUT is "555") and the list of mode sizes up to the
// desktop size.
extern const Guid kPlatSoftwareDeviceGuid;
extern const char kPlatSoftwareDeviceName[];
void plat_software_device_desc(PlatDeviceDesc* out);
void plat_software_zbuffer_format(PlatPixelFormat* out);
void plat_mode_format16(PlatPixelFormat* out);
u32 plat_enum_mode_sizes(u32 desktop_width, u32 desktop_height, const PlatPixelFormat& format, PlatModeEnumFn fn, void* ctx);
// Marks every surface of the driver lost.
void plat_lose_surfaces(PlatDriver* driver);
// Brings the surface's memory up to date with what a device drew on it.
void plat_surface_settle(PlatSurface* surface);
// A pixel of a format as 0xAARRGGBB, each channel widened to 8 bits; a
// format without an alpha mask is opaque.
u32 plat_unpack_argb(u32 pixel, const PlatPixelFormat& format);
// A pixel of `bytes` bytes (1 to 4) in surface memory, little-endian.
inline u32 plat_read_pixel(const u8* p, u32 bytes)
{
    u32 v = 0;
    for (u32 i = 0; i < bytes; ++i)
        v |= static_cast<u32>(p[i]) << (8 * i);
    return v;
}
inline void plat_write_pixel(u8* p, u32 bytes, u32 v)
{
    for (u32 i = 0; i < bytes; ++i)
        p[i] = static_cast<u8>(v >> (8 * i));
}

// The OpenGL context of the back end that the hardware device draws with
// (platform/gl/): made on first use and current after plat_be_gl_begin
// returns true, which sets `fresh` when it was just made (its entry points,
// by name, are then to be loaded again: a context made anew may come from a
// library loaded anew).
bool plat_be_gl_begin(bool* fresh);
void* plat_be_gl_proc(const char* name);
void plat_be_gl_end();
// Whether the current context says it is hardware-accelerated (true where
// the back end cannot tell).
bool plat_be_gl_accelerated();
