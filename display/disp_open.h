#pragma once
// The open display: finding the best path through the display tree for a
// wanted driver, device, depth and size, opening it with fallbacks, and
// what it publishes for the renderer.
#include "display/disp_enum.h"
#include "platform/plat_display.h"

struct DisplaySize {
    u32 width;
    u32 height;
};

// What is open, and the remembered settings of both kinds of device. The
// display-mode menu edits the four records and copies the whole block.
struct DisplayChoice {
    DisplayDriver* driver;
    RenderDevice* device;
    DisplayFormat* format;
    DisplayResolution* resolution;
    u32 flags; // DISP_FALLBACK
    u32 hardware_bpp;
    u32 hardware_width;
    u32 hardware_height;
    u32 software_bpp;
    u32 software_width;
    u32 software_height;
};
// Set when anything other than the wanted path was opened.
constexpr u32 DISP_FALLBACK = 1;

struct LogicalViewport {
    float left;
    float right;
    float top;
    float bottom;
    float width;
    float height;
    float centre_x;
    float centre_y;
    float scale_x;
    float scale_y;
};

struct ScreenMetrics {
    u32 width;
    u32 height;
    u32 depth;
    float fwidth;
    float fheight;
    float half_width;
    float half_height;
    // The size less one unit in the last place, so that a scaled coordinate
    // never reaches the edge.
    float scale_width;
    float scale_height;
    LogicalViewport viewport;
};

// Texture formats of the open device, in the order the renderer keeps them.
struct TextureFormats {
    PlatPixelFormat colour_key;
    PlatPixelFormat alpha;
    PlatPixelFormat indexed;
    PlatPixelFormat plain;
};

extern bool gDisplayOpen;
extern PlatDriver* gDirectDraw;
extern const PlatD3d* gDirect3D;
extern PlatDevice3D* gD3dDevice;
extern PlatViewport* gD3dViewport;
extern PlatSurface* gPrimarySurface;
extern PlatSurface* gBackBuffer;
extern PlatSurface* gRenderTarget;
extern PlatSurface* gDepthSurface;
extern bool gGammaControl;
extern PlatGammaRamp gSavedGammaRamp;
extern PlatPalette* gScreenPalette;
extern DisplayChoice gDisplayChoice;
extern ScreenMetrics gScreenMetrics;
extern u8 gScreen565;
extern PlatPixelFormat gModePixelFormat;
extern TextureFormats gTextureFormats;
extern u16* gSoftDepthBuffer;
// Threads the software rasterizer draws on, the caller among them, when the
// settings store names no count ("SoftwareThreads"): the device starts its
// helpers (core/work_pool.h) as it opens and joins them as it closes. The
// program sets the machine's core count; 1, the default, draws each
// primitive at once on the caller.
extern i32 gSoftThreads;

bool disp_open_choice(const char* driver_text, const char* device_text, u32 hardware_bpp, u32 software_bpp,
                      DisplaySize hardware_size, DisplaySize software_size);
bool disp_open_from_registry();
bool disp_open_startup();
bool disp_reopen();
void disp_close();
void disp_save_choice();

// The steps of an opening; each catches its own failure, releases what it
// made and returns false.
bool disp_open_driver(DisplayDriver* driver);
bool disp_set_mode(DisplayFormat* format, DisplayResolution* resolution, DisplayDriver* driver, RenderDevice* device);
bool disp_open_device(RenderDevice* device);
void disp_release_mode();
void disp_release_device();
void disp_release_driver();
void disp_publish_choice(DisplayDriver* driver, RenderDevice* device, DisplayFormat* format,
                         DisplayResolution* resolution, bool fallback);
void disp_copy_caps();
// Sets the logical viewport from a rectangle of the 512 x 240 virtual screen.
void disp_set_logical_viewport(float left, float top, float width, float height);
