#pragma once
// The display tree: every driver, device, colour depth and screen size the
// display layer could open, built at start-up. Throws the display
// exceptions (display/disp_exception.h).
#include "core/list.h"
#include "display/disp_services.h"
#include "platform/plat_display.h"

// Capability booleans of a device, in the order the diagnostics write them.
enum DeviceCap : u32 {
    CAP_SOFTWARE_DEVICE,
    CAP_SOFTWARE_RASTERIZER,
    CAP_DITHER,
    CAP_ALPHA_TEST_GREATER,
    CAP_ALPHA_TEST,
    CAP_ZBUFFER,
    CAP_DEPTH_SWITCH,
    CAP_ZBIAS,
    CAP_PERSPECTIVE,
    CAP_INDEXED_TEXTURES,
    CAP_PLAIN_TEXTURES,
    CAP_COLOUR_KEY,
    CAP_ALPHA_TEXTURES,
    CAP_BILINEAR,
    CAP_CLAMP,
    CAP_ALPHA_PALETTE,
    CAP_MODULATE,
    CAP_MODULATE_ALPHA,
    CAP_GOURAUD,
    CAP_ALPHA_SHADE,
    CAP_GOURAUD_ALPHA,
    CAP_GOURAUD_SPECULAR,
    CAP_ALPHA_BLEND,
    CAP_ADDITIVE,
    CAP_TEXTURE_ALPHA,
    CAP_SOURCE_ONE,
    CAP_STIPPLE_ONLY,
    CAP_KEY_ALPHA,
};
static_assert(CAP_KEY_ALPHA + 1 == kDeviceCapCount);

// Driver booleans: 0-2 are used, 3-7 only written to the diagnostics.
enum DriverCap : u32 {
    DRV_PALETTE8,
    DRV_PALETTE_ALPHA,
    DRV_PRIMARY_GAMMA,
    DRV_BLT,
    DRV_BLT_STRETCH,
    DRV_BLT_COLOUR_FILL,
    DRV_COLOUR_KEY,
    DRV_NO_PAGE_LOCK,
};
constexpr u32 kDriverCapCount = 8;

// A device's texture formats, in the order the diagnostics write them.
enum TextureSlot : u32 { TEX_INDEXED, TEX_PLAIN, TEX_ALPHA, TEX_ONE_BIT_ALPHA };

struct DisplayDriver {
    ListNode node;
    char* name; // the driver's description
    Guid* guid; // null for the primary display
    u32 monitor;
    u8 caps[kDriverCapCount];
    ListHead devices;
    Guid guid_value;
};

struct RenderDevice {
    ListNode node;
    char* name;
    Guid* guid;
    u8 caps[kDeviceCapCount];
    ListHead formats;
    PlatPixelFormat depth_format; // bit_count 0 when none
    PlatPixelFormat texture_formats[4];
    Guid guid_value;
    // A hardware device whose driver renders on the CPU: a choice that names
    // no known device passes it over for the software device.
    u8 drawn_in_software;
};

struct DisplayFormat {
    ListNode node;
    char* name; // "%d bit"
    u32 bpp;
    PlatPixelFormat depth_format;
    ListHead resolutions;
};

struct DisplayResolution {
    ListNode node;
    char* name; // "%dx%d"
    u32 width;
    u32 height;
    PlatSurfaceDesc mode;
};

extern ListHead gDisplayDrivers;
// Set by start-up for "-display_diagnostics".
extern bool gDisplayDiagnostics;

// Builds the tree (freeing an earlier one); true when a driver was kept.
bool disp_enumerate();
// Closes the display, frees the tree and stops the video layer.
void disp_free_drivers();

// 0 when the record's GUID (all zeros for null) is `guid`, else -1.
i32 disp_guid_compare(const Guid* record, const Guid& guid);
// Whether a record's GUID reads as `text` ("{...}", all zeros for null).
bool disp_guid_text_equal(const Guid* record, const char* text);
// Depth minus the wanted depth.
i64 disp_format_compare(const DisplayFormat* format, i64 wanted);
// Positive when `a` is the better start: the deepest not deeper than wanted,
// else the shallowest. Meant for a scan of an ascending list.
i64 disp_format_compare_nearest(const DisplayFormat* a, const DisplayFormat* b, i64 wanted);
// Width difference, or the height difference for equal widths.
i64 disp_res_compare(const DisplayResolution* res, i64 width, i64 height);
// Positive when `a` is the better start, as for formats, on the widths and,
// for equal widths, on the heights.
i64 disp_res_compare_nearest(const DisplayResolution* a, const DisplayResolution* b, i64 width, i64 height);

// Stable insertion sort, ascending: `compare` is positive when a goes after b.
using DispListCompare = i64 (*)(const ListNode* a, const ListNode* b);
void disp_list_sort(ListHead* list, DispListCompare compare);

// Texture formats offered by an opened device go through these choosers.
struct TextureChoice {
    PlatPixelFormat formats[4];
    bool found[4];
};
void disp_texture_format_offer(TextureChoice* choice, const PlatPixelFormat& format);
// "indexed %d", "argb %d%d%d%d", "rgb %d%d%d" or "unknown format".
void disp_texture_format_name(const PlatPixelFormat& format, char* out, std::size_t size);
