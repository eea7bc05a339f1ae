#pragma once
// The software rasterizer: fills screen-space triangles into a 16-bit frame
// in one of the two pixel layouts (RGB 555, RGB 565), with the render mode
// that a flag word names. One source builds both layouts.
#include "platform/plat_types.h"
#include "raster/tl_vertex.h"

#include <cstdint>

// The flag word the draw sites build. Bit 7 is the blend selector's low bit,
// which has no software effect; bits 10-31 are ignored.
using RasterFlags = u32;
enum : u32 {
    RASTER_FLAG_LIT = 0x001,
    RASTER_FLAG_FLAT = 0x002,
    RASTER_FLAG_COLOURKEY = 0x004,
    RASTER_FLAG_NO_ZTEST = 0x008,
    RASTER_FLAG_NO_ZWRITE = 0x010,
    RASTER_FLAG_BLEND = 0x020,
    RASTER_FLAG_TEXEL_ALPHA = 0x040,
    RASTER_FLAG_ADD = 0x100,
    RASTER_FLAG_COLOURED = 0x200,
};

// The key every routine switches on: a permutation of the flag word. Key bit
// 6 is never set, so 512 keys exist below 1024.
using RasterModeKey = u32;
enum : u32 {
    RASTER_KEY_LIT = 1,
    RASTER_KEY_FLAT = 2,
    RASTER_KEY_COLOURKEY = 4,
    RASTER_KEY_NO_ZTEST = 8,
    RASTER_KEY_NO_ZWRITE = 16,
    RASTER_KEY_BLEND = 32,
    RASTER_KEY_ADD = 128,
    RASTER_KEY_COLOURED = 256,
    RASTER_KEY_TEXEL_ALPHA = 512,
};
constexpr u32 RASTER_KEY_LIMIT = 1024;

// Key bits 3-4 read as a number.
enum RasterDepthMode : u32 {
    RASTER_DEPTH_TEST_WRITE = 0,
    RASTER_DEPTH_WRITE_ONLY = 1,
    RASTER_DEPTH_TEST_ONLY = 2,
    RASTER_DEPTH_OFF = 3,
};

constexpr RasterModeKey raster_mode_key(RasterFlags f)
{
    return (f & 0x3F) | ((f >> 1) & 0x180) | ((f & 0x40) << 3);
}

constexpr RasterDepthMode raster_depth_mode(RasterModeKey key)
{
    return static_cast<RasterDepthMode>((key >> 3) & 3);
}

// The frame a draw goes into: the colour buffer with its extent. The extent
// bounds every row and column written, in the colour and the depth buffer.
struct RasterFrame {
    u16* pixels;
    i32 width;
    i32 height;
};
static_assert(sizeof(RasterFrame) == 16);

// A texture page: 256 x 256 texels, row-major, of texel_bytes each (2: pixels
// in the frame's layout; 4: 32-bit alpha texels). Aligned to its texel size.
struct RasterPage {
    const void* texels;
    u32 texel_bytes;
    u32 reserved;
};
static_assert(sizeof(RasterPage) == 16);

// What the internal routines draw into: both buffers, their pitches in
// values, and the extent no write leaves. The row window [row_lo, row_hi)
// narrows the rows drawn without changing anything else: a triangle's
// route, set-up and stepping are those of the whole target, so bands that
// cover the target draw exactly what one draw does.
struct RasterTarget {
    u16* colour;
    u16* depth;
    i32 colour_pitch;
    i32 depth_pitch;
    i32 width;
    i32 height;
    i32 row_lo = 0;
    i32 row_hi = INT32_MAX;
};
static_assert(sizeof(RasterTarget) == 40);

// The entries. Polygon flag 0: separate triples; otherwise a fan round
// vertex 0. The palette is carried for the draw sites and never read. The
// vertex array is only read.
void raster_draw_polygons_555(const RasterFrame* frame, u16* depth, const RasterPage* page,
                              u32 colour_pitch, u32 depth_pitch, const TlVertex* vertices,
                              i32 count, u32 polygon_flag, const void* palette, RasterFlags flags);
void raster_draw_polygons_565(const RasterFrame* frame, u16* depth, const RasterPage* page,
                              u32 colour_pitch, u32 depth_pitch, const TlVertex* vertices,
                              i32 count, u32 polygon_flag, const void* palette, RasterFlags flags);

// The same call with the target spelled out.
void raster_draw_polygons_555(const RasterTarget& target, const RasterPage* page,
                              const TlVertex* vertices, i32 count, u32 polygon_flag, RasterFlags flags);
void raster_draw_polygons_565(const RasterTarget& target, const RasterPage* page,
                              const TlVertex* vertices, i32 count, u32 polygon_flag, RasterFlags flags);

// The second stage: untextured calls and every fan; textured calls pass on
// to the textured fan loops.
void raster_draw_untextured_555(const RasterTarget& target, const RasterPage* page,
                                const TlVertex* vertices, i32 count, u32 polygon_flag, RasterFlags flags);
void raster_draw_untextured_565(const RasterTarget& target, const RasterPage* page,
                                const TlVertex* vertices, i32 count, u32 polygon_flag, RasterFlags flags);
void raster_draw_textured_555(const RasterTarget& target, const RasterPage* page,
                              const TlVertex* vertices, i32 count, RasterFlags flags);
void raster_draw_textured_565(const RasterTarget& target, const RasterPage* page,
                              const TlVertex* vertices, i32 count, RasterFlags flags);

// One triangle, corners ordered by y (a.y <= b.y <= c.y), any key; a null
// page (or null texels) draws it untextured.
void raster_fill_generic_555(const RasterTarget& target, const RasterPage* page, const TlVertex* a,
                             const TlVertex* b, const TlVertex* c, RasterModeKey key);
void raster_fill_generic_565(const RasterTarget& target, const RasterPage* page, const TlVertex* a,
                             const TlVertex* b, const TlVertex* c, RasterModeKey key);

// Where the fast paths find their buffers and the target's row window:
// written by the entry on every textured triangle list, before the first
// triangle. Pitches in bytes. One set per thread, so that bands draw at once.
extern constinit thread_local u16* gSpanColourBuffer;
extern constinit thread_local u32 gSpanColourPitch;
extern constinit thread_local u16* gSpanDepthBuffer;
extern constinit thread_local u32 gSpanDepthPitch;
extern constinit thread_local const void* gSpanTexels;
extern constinit thread_local i32 gSpanRowLo;
extern constinit thread_local i32 gSpanRowHi;
