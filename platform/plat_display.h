#pragma once
// The display and 3D device layer: display drivers, the devices that draw
// on them, display modes, surfaces in memory, present and gamma. The records
// the display diagnostics write have fixed sizes; their field order is the
// declaration order below, each field a little-endian u32 unless noted.
#include "platform/plat_guid.h"
#include "platform/plat_types.h"

// Results. 0 is success; the display layer keeps the code in its exceptions.
enum : u32 {
    PLAT_OK = 0,
    PLAT_ERR_GENERIC = 0x80004005,
    PLAT_ERR_INVALID = 0x80070057,
    PLAT_ERR_OUT_OF_MEMORY = 0x8007000E,
    PLAT_ERR_UNSUPPORTED = 0x80004001,
    PLAT_ERR_SURFACE_LOST = 0x887601C2,
    PLAT_ERR_STILL_DRAWING = 0x8876021C,
    PLAT_ERR_LOCKED = 0x887600A0,
    PLAT_ERR_NOT_LOCKED = 0x887600A5,
};


// Pixel format flags.
enum : u32 {
    PF_ALPHAPIXELS = 1u << 0,
    PF_RGB = 1u << 1,
    PF_PALETTEINDEXED1 = 1u << 2,
    PF_PALETTEINDEXED2 = 1u << 3,
    PF_PALETTEINDEXED4 = 1u << 4,
    PF_PALETTEINDEXED8 = 1u << 5,
    PF_PALETTEINDEXEDTO8 = 1u << 6,
    PF_ZBUFFER = 1u << 7,
    PF_ZPIXELS = 1u << 8,
    PF_FOURCC = 1u << 9,
    PF_COMPRESSED = 1u << 10,
};

// 32 bytes. For a depth format, bit_count is the depth and r_mask its mask.
struct PlatPixelFormat {
    u32 size;
    u32 flags;
    u32 fourcc;
    u32 bit_count;
    u32 r_mask;
    u32 g_mask;
    u32 b_mask;
    u32 a_mask;
};
static_assert(sizeof(PlatPixelFormat) == 32);

// Surface description flags: which fields are valid.
enum : u32 {
    SD_WIDTH = 1u << 0,
    SD_HEIGHT = 1u << 1,
    SD_PITCH = 1u << 2,
    SD_PIXELFORMAT = 1u << 3,
    SD_REFRESH = 1u << 4,
    SD_CAPS = 1u << 5,
    SD_BACKBUFFERS = 1u << 6,
};

// Surface capabilities: its role and where it lives.
enum : u32 {
    SC_PRIMARY = 1u << 0,
    SC_FLIP = 1u << 1,
    SC_COMPLEX = 1u << 2,
    SC_BACKBUFFER = 1u << 3,
    SC_OFFSCREEN = 1u << 4,
    SC_3DDEVICE = 1u << 5,
    SC_TEXTURE = 1u << 6,
    SC_ZBUFFER = 1u << 7,
    SC_SYSTEMMEMORY = 1u << 8,
    SC_VIDEOMEMORY = 1u << 9,
};

// 124 bytes: a display mode, or the description of a surface.
struct PlatSurfaceDesc {
    u32 size;
    u32 flags;
    u32 width;
    u32 height;
    u32 pitch;
    u32 refresh;
    u32 back_buffers;
    u32 caps;
    PlatPixelFormat format;
    u32 ckey_lo;
    u32 ckey_hi;
    u32 reserved[13];
};
static_assert(sizeof(PlatSurfaceDesc) == 124);

// Driver capabilities.
enum : u32 {
    DC_BLT = 1u << 0,
    DC_BLTSTRETCH = 1u << 1,
    DC_BLTCOLORFILL = 1u << 2,
    DC_COLORKEY = 1u << 3,
};
enum : u32 {
    DC2_PRIMARYGAMMA = 1u << 0,
    DC2_NOPAGELOCKREQUIRED = 1u << 1,
};
enum : u32 {
    PC_8BIT = 1u << 0,
    PC_ALPHA = 1u << 1,
};

// 380 bytes.
struct PlatDriverCaps {
    u32 size;
    u32 caps;
    u32 caps2;
    u32 color_key_caps;
    u32 palette_caps;
    u32 video_memory_total;
    u32 video_memory_free;
    u32 reserved[88];
};
static_assert(sizeof(PlatDriverCaps) == 380);

// Device description: validity, colour model, depth masks.
enum : u32 {
    DV_DEVCAPS = 1u << 0,
    DV_TRICAPS = 1u << 1,
    DV_RENDERDEPTHS = 1u << 2,
    DV_ZDEPTHS = 1u << 3,
    DV_COLORMODEL = 1u << 4,
};
enum : u32 { CM_MONO = 1, CM_RGB = 2 };
enum : u32 { DB_8 = 1u << 0, DB_16 = 1u << 1, DB_24 = 1u << 2, DB_32 = 1u << 3 };
enum : u32 { RC_DITHER = 1u << 0, RC_ZBUFFERLESSHSR = 1u << 1, RC_ZBIAS = 1u << 2 };
enum : u32 {
    CMP_NEVER = 1u << 0,
    CMP_LESS = 1u << 1,
    CMP_EQUAL = 1u << 2,
    CMP_LESSEQUAL = 1u << 3,
    CMP_GREATER = 1u << 4,
    CMP_NOTEQUAL = 1u << 5,
    CMP_GREATEREQUAL = 1u << 6,
    CMP_ALWAYS = 1u << 7,
};
// Blend factors; these four values are compared as whole words by the
// device rules, so they are fixed.
enum : u32 {
    BLEND_ZERO = 0x1,
    BLEND_ONE = 0x2,
    BLEND_SRCCOLOR = 0x4,
    BLEND_INVSRCCOLOR = 0x8,
    BLEND_SRCALPHA = 0x10,
    BLEND_INVSRCALPHA = 0x20,
};
enum : u32 {
    TC_PERSPECTIVE = 1u << 0,
    TC_TRANSPARENCY = 1u << 1,
    TC_ALPHAPALETTE = 1u << 2,
    TC_ALPHA = 1u << 3,
};
enum : u32 { FC_MAGFLINEAR = 1u << 0, FC_MINFLINEAR = 1u << 1 };
enum : u32 { TB_MODULATEALPHA = 1u << 0 };
enum : u32 { TO_DISABLE = 1u << 0, TO_SELECTARG1 = 1u << 1, TO_MODULATE = 1u << 2 };
enum : u32 {
    SH_COLORGOURAUDMONO = 1u << 0,
    SH_COLORGOURAUDRGB = 1u << 1,
    SH_ALPHAFLATBLEND = 1u << 2,
    SH_ALPHAFLATSTIPPLED = 1u << 3,
    SH_ALPHAGOURAUDBLEND = 1u << 4,
    SH_ALPHAGOURAUDSTIPPLED = 1u << 5,
    SH_SPECULARGOURAUDMONO = 1u << 6,
    SH_SPECULARGOURAUDRGB = 1u << 7,
};
enum : u32 { CULL_NONE = 1u << 0, CULL_CW = 1u << 1, CULL_CCW = 1u << 2 };
// Device kind: a device drawn by the engine itself.
enum : u32 { DK_SOFTWARE_DEVICE = 1u << 0, DK_SOFTWARE_RASTERIZER = 1u << 1 };

// 252 bytes.
struct PlatDeviceDesc {
    u32 size;
    u32 valid;
    u32 color_model;
    u32 dev_caps;
    u32 render_depths;
    u32 z_depths;
    u32 raster_caps;
    u32 z_cmp_caps;
    u32 alpha_cmp_caps;
    u32 src_blend_caps;
    u32 dest_blend_caps;
    u32 shade_caps;
    u32 texture_caps;
    u32 filter_caps;
    u32 texture_blend_caps;
    u32 cull_caps;
    u32 texture_op_caps;
    u32 max_blend_stages;
    u32 device_kind;
    u32 reserved[44];
};
static_assert(sizeof(PlatDeviceDesc) == 252);

// One bit of a depth mask (DB_*) for a bit count; 0 for any other count.
u32 plat_depth_bit(u32 bits);
// The pixel value of an 8-bit-per-channel colour: each channel keeps its top
// bits, as many as its mask is wide.
u32 plat_pack_rgb(u32 r, u32 g, u32 b, const PlatPixelFormat& format);

struct PlatDriverInfo {
    const Guid* guid; // null for the primary display
    const char* description;
    const char* name;
    u32 monitor; // display index
};
struct PlatDeviceInfo {
    Guid guid;
    const char* description;
    const char* name;
    const PlatDeviceDesc* hw;
    const PlatDeviceDesc* hel;
    // A hardware device whose driver renders on the CPU (an OpenGL in
    // software): passed over when no device is named.
    bool drawn_in_software;
};
// Enumeration callbacks return false to stop.
using PlatDriverEnumFn = bool (*)(const PlatDriverInfo& info, void* ctx);
using PlatDeviceEnumFn = bool (*)(const PlatDeviceInfo& info, void* ctx);
using PlatFormatEnumFn = bool (*)(const PlatPixelFormat& format, void* ctx);
using PlatModeEnumFn = bool (*)(const PlatSurfaceDesc& mode, void* ctx);

struct PlatDriver;
struct PlatSurface;
struct PlatPalette;

// The video layer: started before drivers are enumerated, stopped after the
// last is released.
bool plat_display_start();
void plat_display_stop();
// This machine's name; false when it has none.
bool plat_computer_name(char* out, std::size_t size);

u32 plat_enum_drivers(PlatDriverEnumFn fn, void* ctx);
u32 plat_driver_create(const Guid* guid, PlatDriver** out);
// A surface still held when its driver goes (a display reopen) stays valid
// until its holder releases it, lost for good: no restore, lock, blit or
// device draws it again. Those nobody releases go at plat_display_stop.
void plat_driver_release(PlatDriver* driver);
u32 plat_driver_caps(PlatDriver* driver, PlatDriverCaps* hw, PlatDriverCaps* hel);
u32 plat_enum_devices(PlatDriver* driver, PlatDeviceEnumFn fn, void* ctx);
u32 plat_enum_zbuffer_formats(PlatDriver* driver, const Guid& device, PlatFormatEnumFn fn, void* ctx);
u32 plat_enum_display_modes(PlatDriver* driver, PlatModeEnumFn fn, void* ctx);

// Exclusive full-screen use of the display, or back to normal.
u32 plat_set_cooperative(PlatDriver* driver, bool exclusive);
// Puts the program's window over the driver's display and shows it.
void plat_place_window(PlatDriver* driver);
// refresh 0 is the display's default rate.
u32 plat_set_display_mode(PlatDriver* driver, u32 width, u32 height, u32 bpp, u32 refresh);
u32 plat_restore_display_mode(PlatDriver* driver);
u32 plat_restore_all(PlatDriver* driver);

// Creates a surface. SC_PRIMARY with SD_BACKBUFFERS 1 makes the flip chain
// of the current mode; without SD_PIXELFORMAT a surface takes the mode's.
u32 plat_surface_create(PlatDriver* driver, const PlatSurfaceDesc& desc, PlatSurface** out);
u32 plat_surface_back_buffer(PlatSurface* primary, PlatSurface** out);
// Releases a surface (a flip chain's back buffer goes with its primary).
void plat_surface_release(PlatSurface* surface);
u32 plat_surface_desc(PlatSurface* surface, PlatSurfaceDesc* out);
u32 plat_surface_pixel_format(PlatSurface* surface, PlatPixelFormat* out);

struct PlatLock {
    u8* bits;
    u32 pitch;
    u32 width;
    u32 height;
    u32 bpp;
};
// `wait` waits while the surface is busy instead of failing.
u32 plat_surface_lock(PlatSurface* surface, bool wait, PlatLock* out);
u32 plat_surface_unlock(PlatSurface* surface);

struct PlatRect {
    i32 left;
    i32 top;
    i32 right;
    i32 bottom;
};
enum : u32 { BLT_KEYSRC = 1u << 0 };
// Fills the rectangle (null: the whole surface) with a pixel value.
u32 plat_surface_fill(PlatSurface* surface, const PlatRect* rect, u32 value);
// Copies src_rect of src onto dst_rect of dst (null: whole surfaces),
// stretching nearest-neighbour; BLT_KEYSRC skips source pixels in the source
// colour key's range. Both surfaces have the same pixel size.
u32 plat_surface_blt(PlatSurface* dst, const PlatRect* dst_rect, PlatSurface* src, const PlatRect* src_rect, u32 flags);
// Blits finish before they return.
u32 plat_surface_blt_status(PlatSurface* surface);
// Memory surfaces never move, so pinning one for a blit is always granted.
u32 plat_surface_page_lock(PlatSurface* surface);
u32 plat_surface_page_unlock(PlatSurface* surface);
u32 plat_surface_set_color_key(PlatSurface* surface, u32 lo, u32 hi);
bool plat_surface_is_lost(PlatSurface* surface);
u32 plat_surface_restore(PlatSurface* surface);
// Attaches a depth surface to a render target.
u32 plat_surface_attach(PlatSurface* target, PlatSurface* zbuffer);

// 256 entries 0x00BBGGRR.
u32 plat_palette_create(PlatDriver* driver, const u32* entries, PlatPalette** out);
u32 plat_surface_set_palette(PlatSurface* surface, PlatPalette* palette);
// Copies the 256 entries of the surface's palette; PLAT_ERR_INVALID when it
// has none.
u32 plat_surface_get_palette(PlatSurface* surface, u32* entries);
void plat_palette_release(PlatPalette* palette);
// Replaces entries first .. first + count - 1; every surface the palette is
// on shows them from its next draw. PLAT_ERR_INVALID past entry 255.
u32 plat_palette_set_entries(PlatPalette* palette, u32 first, u32 count, const u32* entries);
// Drops the device copies of managed textures; surfaces in memory keep their
// texels, so the next draw uploads them again.
u32 plat_evict_managed_textures(PlatDriver* driver);

// Shows the primary's back buffer (`target`) and returns PLAT_ERR_SURFACE_LOST
// when a surface of the chain was lost.
u32 plat_flip(PlatSurface* primary, PlatSurface* target, bool wait);
// The last presented frame, after the gamma ramp, in the mode's 16-bit
// layout; false when nothing was presented or (x, y) is outside it.
bool plat_presented_pixel(PlatDriver* driver, u32 x, u32 y, u32* pixel);

struct PlatGammaRamp {
    u16 red[256];
    u16 green[256];
    u16 blue[256];
};
// Whether the primary surface has a gamma control.
bool plat_gamma_control(PlatSurface* primary);
u32 plat_gamma_get(PlatSurface* primary, PlatGammaRamp* out);
u32 plat_gamma_set(PlatSurface* primary, const PlatGammaRamp& ramp, u32 flags);
// What a channel of the given mask shows of a ramp entry, in place: the
// entry's top byte is its 8-bit colour, cut to the channel's top bits.
u32 plat_ramp_channel(u16 entry, u32 mask);
// The narrowest channel present puts the ramp through: red and blue of the
// 16-bit modes, and green too in RGB 555. Two entries that differ there
// differ in every mode.
constexpr u32 kPlatNarrowestRampChannel = 0x1F;

// The 3D device of hardware devices: the operations the display layer and the
// renderer call on it. A back end without hardware devices has none; the
// headless one records every state, binding, clear and draw.
struct PlatDevice3D;
struct PlatViewport;
struct PlatViewportDesc {
    u32 x;
    u32 y;
    u32 width;
    u32 height;
    float clip_x;
    float clip_y;
    float clip_width;
    float clip_height;
    float min_z;
    float max_z;
};

// Render states: the numbers the renderer sends with set_render_state.
enum : u32 {
    RS_TEXTUREHANDLE = 1,
    RS_ANTIALIAS = 2,
    RS_TEXTUREADDRESS = 3,
    RS_TEXTUREPERSPECTIVE = 4,
    RS_WRAPU = 5,
    RS_WRAPV = 6,
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_SHADEMODE = 9,
    RS_MONOENABLE = 11,
    RS_ROP2 = 12,
    RS_PLANEMASK = 13,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_LASTPIXEL = 16,
    RS_TEXTUREMAG = 17,
    RS_TEXTUREMIN = 18,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_TEXTUREMAPBLEND = 21,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_DITHERENABLE = 26,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_SPECULARENABLE = 29,
    RS_SUBPIXEL = 31,
    RS_SUBPIXELX = 32,
    RS_STIPPLEDALPHA = 33,
    RS_FOGCOLOR = 34,
    RS_FOGTABLEMODE = 35,
    RS_FOGTABLESTART = 36,
    RS_FOGTABLEEND = 37,
    RS_FOGTABLEDENSITY = 38,
    RS_STIPPLEENABLE = 39,
    RS_EDGEANTIALIAS = 40,
    RS_COLORKEYENABLE = 41,
    RS_BORDERCOLOR = 43,
    RS_TEXTUREADDRESSU = 44,
    RS_TEXTUREADDRESSV = 45,
    RS_MIPMAPLODBIAS = 46,
    RS_ZBIAS = 47,
    RS_RANGEFOGENABLE = 48,
    RS_ANISOTROPY = 49,
    RS_STIPPLEPATTERN00 = 64, // to 95
};
// Render-state values.
enum : u32 {
    SHADE_FLAT = 1,
    SHADE_GOURAUD = 2,
    CMPF_LESSEQUAL = 4,
    CMPF_GREATER = 5,
    CMPF_ALWAYS = 8,
    BLENDF_ONE = 2,
    BLENDF_SRCALPHA = 5,
    BLENDF_INVSRCALPHA = 6,
    ADDRESS_WRAP = 1,
    ADDRESS_CLAMP = 3,
    FILTER_POINT = 1,
    FILTER_LINEAR = 2,
    FILL_SOLID = 3,
    CULLMODE_NONE = 1,
    FOGMODE_LINEAR = 3,
};
// Texture-stage states and their operation and argument values.
enum : u32 {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    TSS_BUMPENVMAT00 = 7, // 00, 01, 10, 11: 7 to 10
    TSS_TEXCOORDINDEX = 11,
    TSS_ADDRESS = 12,
    TSS_ADDRESSU = 13,
    TSS_ADDRESSV = 14,
    TSS_BORDERCOLOR = 15,
    TSS_MAGFILTER = 16,
    TSS_MINFILTER = 17,
    TSS_MIPFILTER = 18,
    TSS_MIPMAPLODBIAS = 19,
    TSS_MAXMIPLEVEL = 20,
    TSS_MAXANISOTROPY = 21,
    TSS_BUMPENVLSCALE = 22,
    TSS_BUMPENVLOFFSET = 23,
};
enum : u32 { TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4 };
enum : u32 { TA_CURRENT = 1, TA_TEXTURE = 2 };
enum : u32 { TFILTER_NONE = 1 };
// Primitives: transformed-and-lit vertices of 32 bytes (x, y, z, rhw, diffuse,
// specular, u, v), drawn as a list of triangles or one fan.
enum : u32 { PT_TRIANGLELIST = 4, PT_TRIANGLEFAN = 6 };
constexpr u32 FVF_TLVERTEX = 0x1C4;
constexpr u32 kTlVertexBytes = 32;
// Draw flags: the caller has clipped, wants no extents and no lighting.
enum : u32 { DP_DONOTCLIP = 0x4, DP_DONOTUPDATEEXTENTS = 0x8, DP_DONOTLIGHT = 0x10 };
// What a viewport clear clears.
enum : u32 { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2 };

struct PlatD3d {
    u32 (*create_device)(PlatDriver* driver, const Guid& device, PlatSurface* target, PlatDevice3D** out);
    u32 (*enum_texture_formats)(PlatDevice3D* device, PlatFormatEnumFn fn, void* ctx);
    u32 (*create_viewport)(PlatDevice3D* device, PlatViewport** out);
    u32 (*add_viewport)(PlatDevice3D* device, PlatViewport* viewport);
    u32 (*set_current_viewport)(PlatDevice3D* device, PlatViewport* viewport);
    u32 (*set_viewport)(PlatViewport* viewport, const PlatViewportDesc& desc);
    u32 (*delete_viewport)(PlatDevice3D* device, PlatViewport* viewport);
    void (*release_viewport)(PlatViewport* viewport);
    void (*release_device)(PlatDevice3D* device);
    // A frame's drawing lies between begin_scene and end_scene.
    u32 (*begin_scene)(PlatDevice3D* device);
    u32 (*end_scene)(PlatDevice3D* device);
    // Clears the rectangles to a 0x00RRGGBB colour and a depth (CLEAR_*).
    u32 (*clear)(PlatViewport* viewport, const PlatRect* rects, u32 count, u32 flags, u32 colour, float z,
                 u32 stencil);
    u32 (*set_render_state)(PlatDevice3D* device, u32 state, u32 value);
    u32 (*set_texture_stage_state)(PlatDevice3D* device, u32 stage, u32 state, u32 value);
    // A texture is its texture surface; null unbinds the stage.
    u32 (*set_texture)(PlatDevice3D* device, u32 stage, PlatSurface* texture);
    u32 (*draw_primitive)(PlatDevice3D* device, u32 type, u32 fvf, const void* vertices, u32 count, u32 flags);
    u32 (*draw_indexed_primitive)(PlatDevice3D* device, u32 type, u32 fvf, const void* vertices, u32 count,
                                  const u16* indices, u32 index_count, u32 flags);
};
// The driver's 3D interface; null when it has none.
const PlatD3d* plat_driver_d3d(PlatDriver* driver);
