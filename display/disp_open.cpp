// Opening the display: the choice of a path through the display tree with
// its fallbacks, the steps that open a driver, a mode and a device, and
// their release.
#include "display/disp_open.h"

#include "core/debug.h"
#include "display/disp_exception.h"
#include "core/reg_store.h"
#include "core/sat_convert.h"
#include "core/settings_range.h"
#include "core/work_pool.h"
#include "display/disp_diag.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// Set only once a driver, a mode and a device have all opened, and cleared by disp_close;
// same_choice_open reuses the display only while it is set.
bool gDisplayOpen;
// Opened by disp_open_driver and cleared together with gDirect3D, which is taken from it.
PlatDriver* gDirectDraw;
const PlatD3d* gDirect3D;
PlatDevice3D* gD3dDevice;
PlatViewport* gD3dViewport;
PlatSurface* gPrimarySurface;
// Holds the flip chain's back buffer only for a software device; a hardware device renders into
// that buffer directly through gRenderTarget.
PlatSurface* gBackBuffer;
PlatSurface* gRenderTarget;
PlatSurface* gDepthSurface;
bool gGammaControl;
PlatGammaRamp gSavedGammaRamp;
PlatPalette* gScreenPalette;
DisplayChoice gDisplayChoice;
ScreenMetrics gScreenMetrics;
u8 gScreen565;
u8 gDeviceCaps[kDeviceCapCount];
PlatPixelFormat gModePixelFormat;
TextureFormats gTextureFormats;
// One u16 per pixel, allocated only for a device with a z-buffer that rasterizes in software.
u16* gSoftDepthBuffer;
// Worker count used when the "SoftwareThreads" setting reads 0.
i32 gSoftThreads = 1;

// GUID texts are at most 38 characters; a longer wanted text matches none.
constexpr std::size_t kGuidTextSize = 64;

static void copy_guid_text(char* out, const char* text)
{
    // A null text becomes empty, and snprintf cuts a longer one to 63 characters plus the
    // terminator.
    std::snprintf(out, kGuidTextSize, "%s", text ? text : "");
}

static u32 reg_word(const char* name, u32 def)
{
    // The setting is read as a float, with the default passed as a float, and then converted to
    // u32 through sat_cast.
    return sat_cast<u32>(settings_range_read(name, static_cast<float>(def)));
}

static void report(const dulvo_exception& e)
{
    debug_print("%s", e.message().c_str());
}

void disp_release_driver()
{
    // The Direct3D interface comes from this driver, so both pointers are cleared together.
    plat_driver_release(gDirectDraw);
    gDirectDraw = nullptr;
    gDirect3D = nullptr;
}

bool disp_open_driver(DisplayDriver* driver)
{
    try {
        if (u32 r = plat_driver_create(driver->guid, &gDirectDraw))
            throw ddraw_exception("Couldn't create DirectDraw device", r);
        gDirect3D = plat_driver_d3d(gDirectDraw);
        if (!gDirect3D)
            throw ddraw_exception("Couldn't get Direct3D3 interface", PLAT_ERR_UNSUPPORTED);
        return true;
    } catch (const dulvo_exception& e) {
        // On failure no half-open driver is left in the globals, and the caller moves on to the
        // next driver.
        disp_release_driver();
        report(e);
        return false;
    }
}

void disp_release_mode()
{
    // The ramp saved when the mode was set is written back while the primary surface still exists.
    if (gGammaControl && gPrimarySurface)
        plat_gamma_set(gPrimarySurface, gSavedGammaRamp, 0);
    gGammaControl = false;
    delete[] gSoftDepthBuffer;
    gSoftDepthBuffer = nullptr;
    plat_surface_release(gDepthSurface);
    gDepthSurface = nullptr;
    // The back buffer goes with the primary surface that owns it.
    if (gRenderTarget) {
        // Surfaces are filled with 0 before release; the render target is released on its own only
        // when it is a separate offscreen surface, as for a software device.
        plat_surface_fill(gRenderTarget, nullptr, 0);
        if (gRenderTarget != gBackBuffer)
            plat_surface_release(gRenderTarget);
    }
    if (gBackBuffer)
        plat_surface_fill(gBackBuffer, nullptr, 0);
    plat_surface_release(gPrimarySurface);
    gRenderTarget = gBackBuffer = gPrimarySurface = nullptr;
    plat_palette_release(gScreenPalette);
    gScreenPalette = nullptr;
    // The mode and the exclusive cooperative level are undone only while a driver is open.
    if (gDirectDraw) {
        plat_restore_display_mode(gDirectDraw);
        plat_set_cooperative(gDirectDraw, false);
    }
}

// Less one unit in the last place, toward zero.
static float less_ulp(float v)
{
    // Example: 640.0f becomes 639.99994f, so an edge built from the pixel count stays just inside
    // it.
    return std::nextafter(v, 0.0f);
}

void disp_set_logical_viewport(float left, float top, float width, float height)
{
    // Maps a rectangle in a 512x240 logical space to pixels. For 640x480, sx is about 1.25 and sy
    // about 2, so the full rectangle gives width about 640, centre_x about 320 minus 2^-23, and a
    // negative scale_y that turns logical up into screen down.
    LogicalViewport& v = gScreenMetrics.viewport;
    float sx = gScreenMetrics.scale_width / 512.0f;
    float sy = gScreenMetrics.scale_height / 240.0f;
    v.left = left * sx;
    v.top = top * sy;
    v.width = width * sx;
    v.height = height * sy;
    v.right = less_ulp(v.left + v.width);
    v.bottom = less_ulp(v.top + v.height);
    // 2^-23 keeps the centre off the exact half-pixel.
    v.centre_x = v.width * 0.5f + v.left - 0x1p-23f;
    v.centre_y = v.height * 0.5f + v.top - 0x1p-23f;
    v.scale_x = v.width * 0.5f;
    v.scale_y = -v.height * 0.5f;
}

static void publish_metrics(const DisplayResolution* res, u32 bpp)
{
    ScreenMetrics& m = gScreenMetrics;
    m.width = res->width;
    m.height = res->height;
    m.depth = bpp;
    // A green mask of 0x7E0 (six bits) marks a 5-6-5 mode; any other mask is treated as 5-5-5 by
    // the software rasterizer's texel layouts.
    gScreen565 = res->mode.format.g_mask == 0x7E0;
    m.fwidth = static_cast<float>(res->width);
    m.fheight = static_cast<float>(res->height);
    m.half_width = m.fwidth * 0.5f;
    m.half_height = m.fheight * 0.5f;
    m.scale_width = less_ulp(m.fwidth);
    m.scale_height = less_ulp(m.fheight);
    // Starts with the whole logical screen as the viewport.
    disp_set_logical_viewport(0, 0, 512, 240);
}

static PlatSurface* create_surface(u32 caps, u32 width, u32 height, const PlatPixelFormat* format, const char* failure)
{
    PlatSurfaceDesc desc{};
    desc.size = sizeof desc;
    // SD_PIXELFORMAT is set only when a format is given; otherwise the surface takes the driver's
    // default. Any failure throws with the caller's text.
    desc.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | (format ? SD_PIXELFORMAT : 0u);
    desc.caps = caps;
    desc.width = width;
    desc.height = height;
    if (format)
        desc.format = *format;
    PlatSurface* s = nullptr;
    if (u32 r = plat_surface_create(gDirectDraw, desc, &s))
        throw ddraw_exception(failure, r);
    return s;
}

// 3-3-2 palette of an 8-bit mode.
static void create_palette()
{
    // Index bits are rrrgggbb-style r<<5 | g<<3 | b, and each entry packs red in the low byte,
    // then green, then blue. For example r=7, g=3, b=7 gives index 255 and entry 0xFFFFFF, while
    // r=1 gives a red of 255/7 = 36.
    u32 entries[256] = {};
    for (u32 r = 0; r < 8; ++r)
        for (u32 g = 0; g < 4; ++g)
            for (u32 b = 0; b < 8; ++b)
                entries[(r << 5) | (g << 3) | b] = (r * 255 / 7) | ((g * 255 / 3) << 8) | ((b * 255 / 7) << 16);
    if (u32 r = plat_palette_create(gDirectDraw, entries, &gScreenPalette))
        throw ddraw_exception("Couldn't create the palette", r);
    if (u32 r = plat_surface_set_palette(gPrimarySurface, gScreenPalette))
        throw ddraw_exception("Couldn't attach the palette to the screen buffer", r);
    // Both the screen and the render target get the palette, so the render target's pixels read
    // with the same colours.
    if (u32 r = plat_surface_set_palette(gRenderTarget, gScreenPalette))
        throw ddraw_exception("Couldn't attach the palette to the screen buffer", r);
}

static void set_mode_steps(DisplayFormat* format, DisplayResolution* res, DisplayDriver* driver, RenderDevice* device)
{
    // Exclusive cooperation must come before the mode change. A throw at any later step leaves the
    // surfaces made so far for disp_set_mode to release.
    if (u32 r = plat_set_cooperative(gDirectDraw, true))
        throw ddraw_exception("Couldn't set exclusive cooperative level", r);
    plat_place_window(gDirectDraw);
    u32 w = res->width, h = res->height, bpp = format->bpp;
    // Asks for 60 Hz first, then for refresh 0, the driver's choice, before giving up.
    if (plat_set_display_mode(gDirectDraw, w, h, bpp, 60) != PLAT_OK) {
        if (u32 r = plat_set_display_mode(gDirectDraw, w, h, bpp, 0))
            throw ddraw_exception("Couldn't set the display mode", r);
    }
    PlatSurfaceDesc chain{};
    chain.size = sizeof chain;
    chain.flags = SD_CAPS | SD_BACKBUFFERS;
    chain.caps = SC_PRIMARY | SC_FLIP | SC_COMPLEX | SC_3DDEVICE;
    chain.back_buffers = 1;
    if (u32 r = plat_surface_create(gDirectDraw, chain, &gPrimarySurface))
        throw ddraw_exception("Couldn't create the screen buffers", r);
    plat_surface_fill(gPrimarySurface, nullptr, 0);
    bool software = device->caps[CAP_SOFTWARE_DEVICE];
    PlatSurface* back = nullptr;
    if (u32 r = plat_surface_back_buffer(gPrimarySurface, &back))
        throw ddraw_exception("Couldn't get the offscreen buffer", r);
    (software ? gBackBuffer : gRenderTarget) = back;
    if (software) {
        PlatPixelFormat mode_format;
        plat_surface_pixel_format(gPrimarySurface, &mode_format);
        gRenderTarget = create_surface(SC_OFFSCREEN | SC_SYSTEMMEMORY | SC_3DDEVICE, w, h, &mode_format,
                                       "Couldn't create the offscreen buffer");
    }
    if (device->caps[CAP_ZBUFFER]) {
        // A software rasterizer keeps its own depth array; any other z-buffer is a surface
        // attached to the render target, placed in system memory for a software device.
        if (device->caps[CAP_SOFTWARE_RASTERIZER]) {
            // The size is multiplied in size_t, so w*h cannot wrap in u32.
            gSoftDepthBuffer = new (std::nothrow) u16[static_cast<std::size_t>(w) * h];
            if (!gSoftDepthBuffer)
                throw display_exception("Couldn't create the depth buffer");
        } else {
            u32 caps = SC_ZBUFFER | (software ? SC_SYSTEMMEMORY : 0u);
            gDepthSurface = create_surface(caps, w, h, &format->depth_format, "Couldn't create the depth buffer");
            if (u32 r = plat_surface_attach(gRenderTarget, gDepthSurface))
                throw ddraw_exception("Couldn't attach the depth buffer", r);
        }
    }
    if (res->mode.format.flags & PF_PALETTEINDEXED8)
        create_palette();
    if (driver->caps[DRV_PRIMARY_GAMMA]) {
        gGammaControl = plat_gamma_control(gPrimarySurface);
        // Without gamma control the driver's cap is cleared, so later opens on this driver skip
        // the attempt.
        if (!gGammaControl) {
            driver->caps[DRV_PRIMARY_GAMMA] = 0;
        } else if (plat_gamma_get(gPrimarySurface, &gSavedGammaRamp) != PLAT_OK) {
            // If the current ramp can't be read, an identity ramp (i*257, so 255 maps to 65535) is
            // saved for the restore on release.
            for (u32 i = 0; i < 256; ++i)
                gSavedGammaRamp.red[i] = gSavedGammaRamp.green[i] = gSavedGammaRamp.blue[i] = static_cast<u16>(i * 257);
        }
    }
    // The render target's actual format overwrites the listed mode format; publish_metrics
    // (gScreen565) and disp_copy_caps read this updated value.
    if (u32 r = plat_surface_pixel_format(gRenderTarget, &res->mode.format))
        throw ddraw_exception("Couldn't check display pixel format", r);
    publish_metrics(res, bpp);
}

bool disp_set_mode(DisplayFormat* format, DisplayResolution* res, DisplayDriver* driver, RenderDevice* device)
{
    try {
        set_mode_steps(format, res, driver, device);
        return true;
    } catch (const dulvo_exception& e) {
        // Anything that set_mode_steps created before the throw is released, and the caller tries
        // the next resolution.
        disp_release_mode();
        report(e);
        return false;
    }
}

void disp_release_device()
{
    // The software rasterizer's worker pool is closed first; the viewport is removed from the
    // device before it and then the device are released.
    work_pool_close();
    if (gD3dDevice && gD3dViewport) {
        gDirect3D->delete_viewport(gD3dDevice, gD3dViewport);
        gDirect3D->release_viewport(gD3dViewport);
    }
    if (gD3dDevice)
        gDirect3D->release_device(gD3dDevice);
    gD3dViewport = nullptr;
    gD3dDevice = nullptr;
}

static bool offer_texture_format(const PlatPixelFormat& f, void* ctx)
{
    char name[32];
    disp_texture_format_name(f, name, sizeof name);
    disp_diag_pixel_format(name, f);
    disp_texture_format_offer(static_cast<TextureChoice*>(ctx), f);
    // Writes each offered format to the diagnostics and gives it to the chooser, returning true
    // for every format.
    return true;
}

static void open_device_steps(RenderDevice* device)
{
    u8* caps = device->caps;
    // The software path creates no Direct3D device: its texel layouts are fixed. Plain texels use
    // the screen's 16-bit masks; alpha texels are 32 bits, with green moved 16 bits up (0x7E0
    // becomes 0x7E00000) and alpha in the top five bits.
    if (caps[CAP_SOFTWARE_RASTERIZER]) {
        // The rasterizer's own texel layouts for the screen's 16-bit layout.
        bool rgb565 = gScreen565;
        for (PlatPixelFormat& f : device->texture_formats)
            f = PlatPixelFormat{};
        device->texture_formats[TEX_PLAIN] = PlatPixelFormat{
            sizeof(PlatPixelFormat), PF_RGB, 0, 16, rgb565 ? 0xF800u : 0x7C00u, rgb565 ? 0x7E0u : 0x3E0u, 0x1F, 0};
        device->texture_formats[TEX_ALPHA] =
            PlatPixelFormat{sizeof(PlatPixelFormat), PF_RGB | PF_ALPHAPIXELS, 0, 32, rgb565 ? 0xF800u : 0x7C00u,
                            rgb565 ? 0x7E00000u : 0x3E00000u, 0x1F, 0xF8000000u};
        // It draws plain texels and has no indexed layout: without saying so
        // the configuration would force indexed pages it cannot convert.
        caps[CAP_PLAIN_TEXTURES] = 1;
        caps[CAP_INDEXED_TEXTURES] = 0;
        const u32 named = reg_word("SoftwareThreads", 0);
        // A "SoftwareThreads" value of 0 falls back to gSoftThreads.
        work_pool_open(named ? static_cast<i32>(named) : gSoftThreads);
        return;
    }
    if (u32 r = gDirect3D->create_device(gDirectDraw, *device->guid, gRenderTarget, &gD3dDevice))
        throw d3d_exception("Couldn't create Direct3D device", r);
    TextureChoice choice{};
    disp_diag_mark(DIAG_BEGIN_LIST, "Texture Formats");
    if (u32 r = gDirect3D->enum_texture_formats(gD3dDevice, offer_texture_format, &choice))
        throw d3d_exception("Couldn't enumerate texture formats", r);
    disp_diag_mark(DIAG_END_LIST, nullptr);
    for (u32 i = 0; i < 4; ++i)
        device->texture_formats[i] = choice.found[i] ? choice.formats[i] : PlatPixelFormat{};
    caps[CAP_INDEXED_TEXTURES] = choice.found[TEX_INDEXED];
    caps[CAP_PLAIN_TEXTURES] = choice.found[TEX_PLAIN];
    if (!caps[CAP_INDEXED_TEXTURES] && !caps[CAP_PLAIN_TEXTURES])
        throw display_exception("Couldn't find suitable texture format");
    bool one_bit = choice.found[TEX_ONE_BIT_ALPHA];
    // Alpha textures need the texture-alpha cap and an alpha format. Alpha test further needs the
    // greater-than test and a one-bit-alpha format, and key alpha needs blending, modulated alpha
    // and that same one-bit format.
    caps[CAP_ALPHA_TEXTURES] = caps[CAP_TEXTURE_ALPHA] && choice.found[TEX_ALPHA];
    caps[CAP_ALPHA_TEST] = caps[CAP_ALPHA_TEST_GREATER] && caps[CAP_ALPHA_TEXTURES] && one_bit;
    caps[CAP_KEY_ALPHA] = caps[CAP_ALPHA_BLEND] && caps[CAP_MODULATE_ALPHA] && caps[CAP_ALPHA_TEXTURES] && one_bit;
    // At least one route to colour keying must remain. For example, a device without a colour-key
    // cap and without a one-bit format fails here.
    if (!caps[CAP_COLOUR_KEY] && !caps[CAP_KEY_ALPHA] && !caps[CAP_ALPHA_TEST])
        throw display_exception("Couldn't find a way to colourkey");
    if (u32 r = gDirect3D->create_viewport(gD3dDevice, &gD3dViewport))
        throw d3d_exception("Couldn't create viewport", r);
    if (u32 r = gDirect3D->add_viewport(gD3dDevice, gD3dViewport))
        throw d3d_exception("Couldn't add viewport to Direct3D device", r);
    if (u32 r = gDirect3D->set_current_viewport(gD3dDevice, gD3dViewport))
        throw d3d_exception("Couldn't select viewport", r);
    // The viewport covers the whole screen in pixels, from 0,0 to the published width and height.
    PlatViewportDesc vp{0, 0, gScreenMetrics.width, gScreenMetrics.height, -1.0f, -1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
    if (u32 r = gDirect3D->set_viewport(gD3dViewport, vp))
        throw d3d_exception("Couldn't set viewport up", r);
}

bool disp_open_device(RenderDevice* device)
{
    try {
        open_device_steps(device);
        return true;
    } catch (const dulvo_exception& e) {
        // A partial device and its viewport are released, leaving the mode open for the caller to
        // release or keep.
        disp_release_device();
        report(e);
        return false;
    }
}

void disp_close()
{
    // Releases in the reverse order of opening: device, then mode, then driver.
    disp_release_device();
    disp_release_mode();
    disp_release_driver();
    gDisplayOpen = false;
}

void disp_publish_choice(DisplayDriver* driver, RenderDevice* device, DisplayFormat* format, DisplayResolution* res,
                         bool fallback)
{
    DisplayChoice& c = gDisplayChoice;
    c.driver = driver;
    c.device = device;
    c.format = format;
    c.resolution = res;
    c.flags = fallback ? DISP_FALLBACK : 0;
    // The other kind's settings keep what the settings store remembers.
    if (device->caps[CAP_SOFTWARE_DEVICE]) {
        c.software_bpp = format->bpp;
        c.software_width = res->width;
        c.software_height = res->height;
        c.hardware_bpp = reg_word("ScreenBPP", 16);
        c.hardware_width = reg_word("ScreenW", 640);
        c.hardware_height = reg_word("ScreenH", 480);
    } else {
        c.hardware_bpp = format->bpp;
        c.hardware_width = res->width;
        c.hardware_height = res->height;
        c.software_bpp = reg_word("SoftwareScreenBPP", 16);
        c.software_width = reg_word("SoftwareScreenW", 320);
        c.software_height = reg_word("SoftwareScreenH", 200);
    }
}

void disp_copy_caps()
{
    const RenderDevice* d = gDisplayChoice.device;
    // Copies the chosen device's caps and its texel formats into the globals, so gDisplayChoice
    // must already be published. The one-bit-alpha format also serves as the colour-key format.
    std::memcpy(gDeviceCaps, d->caps, kDeviceCapCount);
    gModePixelFormat = gDisplayChoice.resolution->mode.format;
    gTextureFormats.colour_key = d->texture_formats[TEX_ONE_BIT_ALPHA];
    gTextureFormats.alpha = d->texture_formats[TEX_ALPHA];
    gTextureFormats.indexed = d->texture_formats[TEX_INDEXED];
    gTextureFormats.plain = d->texture_formats[TEX_PLAIN];
}

template <class Record>
static std::vector<Record*> records_of(const ListHead& list)
{
    std::vector<Record*> out;
    for (ListNode* n = list.first; n; n = n->next)
        out.push_back(reinterpret_cast<Record*>(n));
    return out;
}

// The start, then the ones before it downwards, then the ones after it
// upwards.
template <class Record>
static std::vector<Record*> down_then_up(const std::vector<Record*>& all, std::size_t start)
{
    std::vector<Record*> out;
    for (std::size_t i = start + 1; i-- > 0;)
        out.push_back(all[i]);
    for (std::size_t i = start + 1; i < all.size(); ++i)
        out.push_back(all[i]);
    return out;
}

// The start, then every other record from the first onwards.
template <class Record>
static std::vector<Record*> start_then_rest(const std::vector<Record*>& all, std::size_t start)
{
    std::vector<Record*> out;
    if (start >= all.size())
        return out;
    out.push_back(all[start]);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (i != start)
            out.push_back(all[i]);
    return out;
}

static std::size_t start_format(const std::vector<DisplayFormat*>& formats, i64 bpp)
{
    std::size_t best = 0;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (disp_format_compare(formats[i], bpp) == 0)
            return i;
        if (disp_format_compare_nearest(formats[i], formats[best], bpp) > 0)
            best = i;
    }
    return best;
}

static std::size_t start_resolution(const std::vector<DisplayResolution*>& list, i64 width, i64 height)
{
    std::size_t best = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (disp_res_compare(list[i], width, height) == 0)
            return i;
        if (disp_res_compare_nearest(list[i], list[best], width, height) > 0)
            best = i;
    }
    return best;
}

// Tries every format and resolution of a device in the choice's order.
static bool open_on_device(DisplayDriver* driver, RenderDevice* device, u32 bpp, DisplaySize size, bool* fallback)
{
    // The first format and resolution where both the mode and the device open is published. Every
    // miss, including a mode that opened under a device that failed, marks the choice as a
    // fallback.
    auto formats = records_of<DisplayFormat>(device->formats);
    if (formats.empty())
        return false;
    for (DisplayFormat* format : down_then_up(formats, start_format(formats, bpp))) {
        auto list = records_of<DisplayResolution>(format->resolutions);
        if (list.empty())
            continue;
        for (DisplayResolution* res : down_then_up(list, start_resolution(list, size.width, size.height))) {
            if (disp_set_mode(format, res, driver, device)) {
                if (disp_open_device(device)) {
                    gDisplayOpen = true;
                    disp_publish_choice(driver, device, format, res, *fallback);
                    disp_copy_caps();
                    return true;
                }
                // The mode is dropped before the next resolution, but the driver stays open.
                disp_release_mode();
            }
            *fallback = true;
        }
    }
    return false;
}

// The depth and size asked for each kind: the device's software cap picks which pair
// open_on_device gets.
struct OpenWanted {
    const char* device_text;
    u32 hardware_bpp;
    u32 software_bpp;
    DisplaySize hardware_size;
    DisplaySize software_size;
};

static bool open_on_drivers(const std::vector<DisplayDriver*>& drivers, std::size_t start, const OpenWanted& wanted,
                            bool software_on_fallback, bool* fallback, bool* skipped_software)
{
    // The wanted driver comes first. A driver that fails to open, or a wanted device it lacks,
    // turns on fallback, and the flag then stays on for every later driver and device.
    for (DisplayDriver* driver : start_then_rest(drivers, start)) {
        if (!disp_open_driver(driver)) {
            *fallback = true;
            continue;
        }
        auto devices = records_of<RenderDevice>(driver->devices);
        std::size_t first = 0;
        while (first < devices.size() && !disp_guid_text_equal(devices[first]->guid, wanted.device_text))
            ++first;
        if (first == devices.size()) {
            first = 0;
            *fallback = true;
        }
        for (RenderDevice* device : start_then_rest(devices, first)) {
            bool software = device->caps[CAP_SOFTWARE_DEVICE];
            // An OpenGL that renders in software is slower than our own
            // rasterizer: it comes after the software device, as a fallback.
            if (*fallback && !software_on_fallback && (software || device->drawn_in_software)) {
                *skipped_software = true;
                continue;
            }
            if (open_on_device(driver, device, software ? wanted.software_bpp : wanted.hardware_bpp,
                               software ? wanted.software_size : wanted.hardware_size, fallback))
                return true;
        }
        // A driver none of whose devices opened is released before the next one is tried.
        disp_release_driver();
    }
    return false;
}

static bool same_choice_open(const char* driver_text, const char* device_text, u32 hw_bpp, u32 sw_bpp,
                             DisplaySize hw_size, DisplaySize sw_size)
{
    const DisplayChoice& c = gDisplayChoice;
    if (!gDisplayOpen || !c.driver || !c.device)
        return false;
    if (!disp_guid_text_equal(c.driver->guid, driver_text) || !disp_guid_text_equal(c.device->guid, device_text))
        return false;
    bool software = c.device->caps[CAP_SOFTWARE_DEVICE];
    u32 bpp = software ? sw_bpp : hw_bpp;
    DisplaySize size = software ? sw_size : hw_size;
    return c.format->bpp == bpp && c.resolution->width == size.width && c.resolution->height == size.height;
}

bool disp_open_choice(const char* driver_text, const char* device_text, u32 hardware_bpp, u32 software_bpp,
                      DisplaySize hardware_size, DisplaySize software_size)
{
    // The texts may live in the settings store's result buffer, which the
    // GUID texts of the comparisons below reuse.
    char wanted_driver[kGuidTextSize], wanted_device[kGuidTextSize];
    copy_guid_text(wanted_driver, driver_text);
    copy_guid_text(wanted_device, device_text);
    if (same_choice_open(wanted_driver, wanted_device, hardware_bpp, software_bpp, hardware_size, software_size)) {
        // The open display is exactly what was asked for, so it is no longer flagged as a
        // fallback.
        gDisplayChoice.flags &= ~DISP_FALLBACK;
        return true;
    }
    disp_close();
    auto drivers = records_of<DisplayDriver>(gDisplayDrivers);
    if (drivers.empty())
        return false;
    bool fallback = false;
    std::size_t start = 0;
    // A wanted driver that isn't listed starts the search at the first driver, already in
    // fallback.
    while (start < drivers.size() && !disp_guid_text_equal(drivers[start]->guid, wanted_driver))
        ++start;
    if (start == drivers.size()) {
        start = 0;
        fallback = true;
    }
    OpenWanted wanted{wanted_device, hardware_bpp, software_bpp, hardware_size, software_size};
    bool skipped_software = false;
    // Example: no driver matches and the only device is the software one, so the first pass skips
    // it and the second pass opens it.
    if (open_on_drivers(drivers, start, wanted, false, &fallback, &skipped_software))
        return true;
    // Where software devices (and hardware ones drawn in software) are all
    // there is, a fallback that skips them would open nothing at all: they
    // are tried after everything else, in the order listed, which puts the
    // software device first.
    return skipped_software && open_on_drivers(drivers, start, wanted, true, &fallback, &skipped_software);
}

// The stored sizes default to 32 bits here, while the other kind's
// remembered values (disp_publish_choice) default to 16; only the open kind
// is ever saved, so the two never meet.
bool disp_open_from_registry()
{
    // Reads the stored GUID texts and both kinds' sizes, each with its default.
    char driver_text[kGuidTextSize], device_text[kGuidTextSize];
    copy_guid_text(driver_text, reg_get_string("DisplayDevice", ""));
    copy_guid_text(device_text, reg_get_string("D3DDevice", ""));
    u32 hw_bpp = reg_word("ScreenBPP", 32);
    DisplaySize hw{reg_word("ScreenW", 640), reg_word("ScreenH", 480)};
    u32 sw_bpp = reg_word("SoftwareScreenBPP", 32);
    DisplaySize sw{reg_word("SoftwareScreenW", 320), reg_word("SoftwareScreenH", 200)};
    return disp_open_choice(driver_text, device_text, hw_bpp, sw_bpp, hw, sw);
}

bool disp_open_startup()
{
    // Uses the stored driver and device but asks for 32 bits at 640x480 for both kinds.
    char driver_text[kGuidTextSize], device_text[kGuidTextSize];
    copy_guid_text(driver_text, reg_get_string("DisplayDevice", ""));
    copy_guid_text(device_text, reg_get_string("D3DDevice", ""));
    return disp_open_choice(driver_text, device_text, 32, 32, {640, 480}, {640, 480});
}

bool disp_reopen()
{
    // Reopens the very records of the last choice with no fallback search. A failure at any step
    // leaves everything closed and returns false.
    DisplayChoice c = gDisplayChoice;
    disp_close();
    if (!c.driver || !c.device || !c.format || !c.resolution)
        return false;
    // disp_open_driver releases on its own failure, so no close is needed here.
    if (!disp_open_driver(c.driver))
        return false;
    if (!disp_set_mode(c.format, c.resolution, c.driver, c.device) || !disp_open_device(c.device)) {
        disp_close();
        return false;
    }
    gDisplayOpen = true;
    disp_publish_choice(c.driver, c.device, c.format, c.resolution, false);
    disp_copy_caps();
    return true;
}

void disp_save_choice()
{
    const DisplayChoice& c = gDisplayChoice;
    if (!c.driver || !c.device)
        return;
    // Saves both GUIDs, but only the open kind's depth and size, so the other kind's stored values
    // stay as they were.
    reg_set_string("DisplayDevice", reg_guid_text(c.driver->guid));
    reg_set_string("D3DDevice", reg_guid_text(c.device->guid));
    if (c.device->caps[CAP_SOFTWARE_DEVICE]) {
        reg_set_dword("SoftwareScreenBPP", c.software_bpp);
        reg_set_dword("SoftwareScreenW", c.software_width);
        reg_set_dword("SoftwareScreenH", c.software_height);
    } else {
        reg_set_dword("ScreenBPP", c.hardware_bpp);
        reg_set_dword("ScreenW", c.hardware_width);
        reg_set_dword("ScreenH", c.hardware_height);
    }
}

bool disp_gamma_set_ramp(const u16* ramp)
{
    // Returns false without gamma control. The one ramp is copied to all three channels, so it
    // must hold as many entries as a channel's array: 256, as filled by set_mode_steps.
    if (!gGammaControl || !gPrimarySurface)
        return false;
    PlatGammaRamp r;
    std::memcpy(r.red, ramp, sizeof r.red);
    std::memcpy(r.green, ramp, sizeof r.green);
    std::memcpy(r.blue, ramp, sizeof r.blue);
    return plat_gamma_set(gPrimarySurface, r, 0) == PLAT_OK;
}
