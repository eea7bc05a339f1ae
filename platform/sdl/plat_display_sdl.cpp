// The desktop display on SDL2: one driver per SDL display, the OpenGL
// device (when a 3.3 context opens) and the software device on each, a
// borderless window over the display, and frames
// uploaded to a streaming texture and scaled to the window. Where the window
// holds 8-bit channels in 32 bits the frame is widened to them row by row as
// it is uploaded, so the renderer's scaling copy converts nothing (its own
// conversion from 16 bits is a per-pixel path that cost a fifth of a core on
// an idle screen); otherwise the texture takes the mode's 16-bit layout. The
// gamma ramp is applied by the shared present, since SDL's
// own gamma call does not work on every video driver.
#include "platform/gl/plat_gl.h"
#include "platform/plat_display_backend.h"
#include "platform/sdl/plat_sdl_failure.h"
#include "platform/sdl/plat_window_sdl.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

static SDL_Window* sWindow;
static bool sOwnWindow;  // made here: no window layer window existed
static SDL_Renderer* sRenderer;
static SDL_Texture* sTexture;
// Each 16-bit pixel of the mode widened, opaque, to the texture's 32 bits; empty
// when the texture takes the mode's own layout.
static std::vector<u32> sWiden;

bool plat_be_start()
{
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 || plat_sdl_failed("SDL video");
}

static void destroy_texture()
{
    if (sTexture)
        SDL_DestroyTexture(sTexture);
    sTexture = nullptr;
}

void plat_be_stop()
{
    plat_be_gl_end();
    destroy_texture();
    if (sRenderer)
        SDL_DestroyRenderer(sRenderer);
    if (sWindow && sOwnWindow)
        SDL_DestroyWindow(sWindow);
    sOwnWindow = false;
    sRenderer = nullptr;
    sWindow = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool plat_be_computer_name(char* out, std::size_t size)
{
    // Read whole, then cut to the caller's size: a name longer than the
    // buffer is an error for gethostname on some systems.
    char name[256];
    if (size == 0 || gethostname(name, sizeof name) != 0)
        return false;
    name[sizeof name - 1] = '\0';
    std::snprintf(out, size, "%s", name);
    return true;
}

// Displays other than the first carry a GUID made from their index.
static Guid display_guid(u32 index)
{
    return Guid{0x0D15B1A7, 0x5D1, 0x4C0E, {0x80, 0, 0, 0, 0, 0, 0, static_cast<u8>(index)}};
}

u32 plat_be_enum_drivers(PlatDriverEnumFn fn, void* ctx)
{
    int count = SDL_GetNumVideoDisplays();
    if (count < 1) {
        plat_sdl_failed("SDL displays");
        return PLAT_ERR_GENERIC;
    }
    for (int i = 0; i < count && i < 256; ++i) {
        Guid guid = display_guid(static_cast<u32>(i));
        const char* display = SDL_GetDisplayName(i);
        char description[64];
        std::snprintf(description, sizeof description, "Display %d", i + 1);
        // The name says which video driver shows the display.
        char name[128];
        std::snprintf(name, sizeof name, "%s on %s", display ? display : "display", SDL_GetCurrentVideoDriver());
        PlatDriverInfo info{i == 0 ? nullptr : &guid, description, name, static_cast<u32>(i)};
        if (!fn(info, ctx))
            break;
    }
    return PLAT_OK;
}

u32 plat_be_driver_open(PlatDriver* driver, const Guid* guid)
{
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count && i < 256; ++i) {
        Guid g = display_guid(static_cast<u32>(i));
        if (i == 0 ? guid == nullptr : guid && SDL_memcmp(guid, &g, sizeof g) == 0) {
            driver->index = static_cast<u32>(i);
            driver->primary = i == 0;
            if (guid)
                driver->guid = *guid;
            return PLAT_OK;
        }
    }
    return PLAT_ERR_INVALID;
}

void plat_be_driver_close(PlatDriver* driver) {}

u32 plat_be_driver_caps(PlatDriver* driver, PlatDriverCaps* hw, PlatDriverCaps* hel)
{
    PlatDriverCaps caps{};
    caps.size = sizeof caps;
    caps.caps = DC_BLT | DC_BLTSTRETCH | DC_BLTCOLORFILL | DC_COLORKEY;
    caps.caps2 = DC2_PRIMARYGAMMA | DC2_NOPAGELOCKREQUIRED;
    // The GL device expands 8-bit textures through their palettes.
    if (plat_gl_available())
        caps.palette_caps = PC_8BIT;
    *hw = caps;
    *hel = caps;
    return PLAT_OK;
}

u32 plat_be_enum_devices(PlatDriver* driver, PlatDeviceEnumFn fn, void* ctx)
{
    if (plat_gl_available()) {
        PlatDeviceDesc gl;
        plat_gl_device_desc(&gl);
        PlatDeviceInfo info{kPlatGlDeviceGuid, kPlatGlDeviceDescription, kPlatGlDeviceName, &gl, &gl, plat_gl_in_software()};
        if (!fn(info, ctx))
            return PLAT_OK;
    }
    PlatDeviceDesc desc;
    plat_software_device_desc(&desc);
    PlatDeviceInfo info{kPlatSoftwareDeviceGuid, "The engine's own rasterizer, 16-bit frames", kPlatSoftwareDeviceName,
                        &desc, &desc, false};
    fn(info, ctx);
    return PLAT_OK;
}

u32 plat_be_enum_zbuffer_formats(PlatDriver* driver, const Guid& device, PlatFormatEnumFn fn, void* ctx)
{
    PlatPixelFormat z;
    if (SDL_memcmp(&device, &kPlatSoftwareDeviceGuid, sizeof device) == 0)
        plat_software_zbuffer_format(&z);
    else if (SDL_memcmp(&device, &kPlatGlDeviceGuid, sizeof device) == 0 && plat_gl_available())
        plat_gl_zbuffer_format(&z);
    else
        return PLAT_ERR_INVALID;
    fn(z, ctx);
    return PLAT_OK;
}

u32 plat_be_enum_display_modes(PlatDriver* driver, PlatModeEnumFn fn, void* ctx)
{
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(static_cast<int>(driver->index), &desktop) != 0) {
        plat_sdl_failed("SDL desktop mode");
        return PLAT_ERR_GENERIC;
    }
    PlatPixelFormat format;
    plat_mode_format16(&format);
    return plat_enum_mode_sizes(static_cast<u32>(desktop.w), static_cast<u32>(desktop.h), format, fn, ctx);
}

void plat_be_set_cooperative(PlatDriver* driver, bool exclusive) {}

// The window covers the display, unless OSTREVANE_WINDOWED asks for a
// window of the mode's size.
void plat_be_place_window(PlatDriver* driver)
{
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(static_cast<int>(driver->index), &bounds) != 0)
        bounds = SDL_Rect{0, 0, 640, 480};
    bool windowed = std::getenv("OSTREVANE_WINDOWED") != nullptr;
    if (!sWindow && (sWindow = plat_sdl_window())) {
        // The program's window, made borderless over the screen by the window layer.
        if (windowed)
            SDL_SetWindowBordered(sWindow, SDL_TRUE);
    }
    if (!sWindow) {
        Uint32 flags = windowed ? 0u : Uint32{SDL_WINDOW_BORDERLESS};
        sWindow = SDL_CreateWindow("Ostrevane", bounds.x, bounds.y, bounds.w, bounds.h, flags | SDL_WINDOW_HIDDEN);
        if (!sWindow) {
            plat_sdl_failed("SDL window");
            return;
        }
        sOwnWindow = true;
    } else if (!windowed) {
        SDL_SetWindowPosition(sWindow, bounds.x, bounds.y);
        SDL_SetWindowSize(sWindow, bounds.w, bounds.h);
    }
    SDL_ShowWindow(sWindow);
}

u32 plat_be_set_display_mode(PlatDriver* driver, u32 width, u32 height, u32 bpp, u32 refresh, PlatPixelFormat* format)
{
    if (bpp != 16 || width < 320 || height < 200 || width > 16384 || height > 16384)
        return PLAT_ERR_UNSUPPORTED;
    if (!sWindow)
        plat_be_place_window(driver);
    if (!sWindow)
        return PLAT_ERR_GENERIC;
    if (std::getenv("OSTREVANE_WINDOWED"))
        SDL_SetWindowSize(sWindow, static_cast<int>(width), static_cast<int>(height));
    // Where OpenGL draws on the CPU, SDL's software renderer scales the
    // frame into the window's own memory for a fraction of what the OpenGL
    // one costs (and must not put that memory on OpenGL itself).
    if (!sRenderer) {
        Uint32 flags = 0;
        if (plat_gl_in_software()) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            flags = SDL_RENDERER_SOFTWARE;
        }
        sRenderer = SDL_CreateRenderer(sWindow, -1, flags);
    }
    if (!sRenderer) {
        plat_sdl_failed("SDL renderer");
        return PLAT_ERR_GENERIC;
    }
    plat_mode_format16(format);
    Uint32 layout = format->g_mask == 0x07E0 ? Uint32{SDL_PIXELFORMAT_RGB565} : Uint32{SDL_PIXELFORMAT_RGB555};
    const Uint32 window_layout = SDL_GetWindowPixelFormat(sWindow);
    sWiden.clear();
    if (window_layout == SDL_PIXELFORMAT_RGB888 || window_layout == SDL_PIXELFORMAT_ARGB8888) {
        layout = window_layout;
        sWiden.resize(0x10000);
        for (u32 v = 0; v < 0x10000; ++v)
            sWiden[v] = plat_unpack_argb(v, *format) | 0xFF000000u;
    }
    destroy_texture();
    sTexture = SDL_CreateTexture(sRenderer, layout, SDL_TEXTUREACCESS_STREAMING, static_cast<int>(width),
                                 static_cast<int>(height));
    if (!sTexture) {
        plat_sdl_failed("SDL texture");
        return PLAT_ERR_GENERIC;
    }
    // The frame is opaque: copied, never blended.
    SDL_SetTextureBlendMode(sTexture, SDL_BLENDMODE_NONE);
    return PLAT_OK;
}

void plat_be_restore_display_mode(PlatDriver* driver)
{
    destroy_texture();
}

// The presented frame, in the mode's layout, uploaded no larger than the
// texture: as it is, or widened into the locked texture.
void plat_be_present(PlatDriver* driver)
{
    if (!sTexture || !sRenderer || driver->presented_bytes != 2 || driver->presented.empty())
        return;
    int tw = 0, th = 0;
    if (SDL_QueryTexture(sTexture, nullptr, nullptr, &tw, &th) != 0)
        return;
    SDL_Rect area{0, 0, std::min(tw, static_cast<int>(driver->presented_width)),
                  std::min(th, static_cast<int>(driver->presented_height))};
    const u16* frame = reinterpret_cast<const u16*>(driver->presented.data());
    if (sWiden.empty()) {
        SDL_UpdateTexture(sTexture, &area, frame, static_cast<int>(driver->presented_width * 2));
    } else {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(sTexture, &area, &pixels, &pitch) != 0)
            return;
        for (int y = 0; y < area.h; ++y) {
            const u16* from = frame + static_cast<std::size_t>(y) * driver->presented_width;
            u32* to = reinterpret_cast<u32*>(static_cast<u8*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
            for (int x = 0; x < area.w; ++x)
                to[x] = sWiden[from[x]];
        }
        SDL_UnlockTexture(sTexture);
    }
    // The copy covers the whole window, so nothing needs clearing first.
    SDL_RenderCopy(sRenderer, sTexture, nullptr, nullptr);
    SDL_RenderPresent(sRenderer);
}

u32 plat_be_fault(PlatFault point)
{
    return PLAT_OK;
}

// The OpenGL device's interface; without a context it makes no device, and
// none was enumerated.
const PlatD3d* plat_be_d3d(PlatDriver* driver)
{
    return plat_gl_d3d();
}

u32 plat_be_palette_set(u32, u32)
{
    return PLAT_OK;
}

void plat_be_evict_managed(PlatDriver*) {}
