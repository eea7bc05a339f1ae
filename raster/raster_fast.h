#pragma once
// The fast paths: hand-tuned fillers for the commonest textured-list keys
// (1, 5, 33, 37, 49 with every alpha 0x80, and the copy keys 24 and 26).
// They set triangles up in double precision with rounding to nearest and
// step every value along the long edge in 16.16, so they draw their own
// edge rule: a pixel centre on a left or top edge is left out, one on a
// right or bottom edge is drawn (the other loops do the opposite). Content
// is drawn so; the generic filler's pixels are matched only inside.
//
// They draw one triangle at a time through the triangle state below, into
// the buffers of the span globals, and take only triangles whose corners
// lie inside the target, [0, width] x [0, height]: they clip nothing.
#include "raster/raster.h"
#include "raster/raster_layout.h"

#include <array>

// A vertex in the fast paths' form, built per triangle in scratch of the
// caller's own (never in the vertex array it was given).
struct FastVertex {
    float x;          // screen x + 0.5
    float y;          // screen y + 0.5
    float depth;      // z * 65535 - 32768
    float u;          // u * 256
    float v;          // v * 256
    float intensity;  // the diffuse colour's blue byte
    float weight;     // 255 - the diffuse colour's alpha byte
};

inline FastVertex raster_fast_vertex(const TlVertex& p)
{
    return {p.x + 0.5f,
            p.y + 0.5f,
            p.z * 65535.0f - 32768.0f,
            p.u * 256.0f,
            p.v * 256.0f,
            static_cast<float>(p.diffuse & 0xFF),
            255.0f - static_cast<float>(p.diffuse >> 24)};
}

// One edge: x at the current row (16.16, the left-edge bias included) and
// its change per row.
struct FastEdge {
    u32 x;
    i32 slope;
};

// One interpolated value (16.16) at the long edge's pixel of the current
// row, with its step per pixel and its steps to the next row: the carry
// step when the long edge's x fraction carries, the plain step otherwise.
struct FastInterpolant {
    u32 value;
    u32 carry_step;
    u32 x_step;
    u32 plain_step;
};

// The triangle state: written by a set-up, read by its filler's row walk;
// one per thread.
extern constinit thread_local const FastVertex* gFastVertices[3];
extern constinit thread_local FastEdge gFastLongEdge;   // top to bottom
extern constinit thread_local FastEdge gFastUpperEdge;  // top to middle
extern constinit thread_local FastEdge gFastLowerEdge;  // middle to bottom
extern constinit thread_local FastInterpolant gFastDepth;  // its value holds depth + 32768, so bits 16-31 are z * 65535
extern constinit thread_local FastInterpolant gFastIntensity;
extern constinit thread_local FastInterpolant gFastU;
extern constinit thread_local FastInterpolant gFastV;
extern constinit thread_local FastInterpolant gFastAlpha;  // 255 - alpha
extern constinit thread_local u32 gFastSide;               // 0: the long edge is the left edge of every span
extern constinit thread_local i32 gFastFirstRow;           // the first row drawn, plus one
extern constinit thread_local i32 gFastUpperRows;          // rows of the upper half less one; -1: none
extern constinit thread_local i32 gFastLowerRows;          // rows of the lower half less one; -1: none

// Whether the fillers with depth draw eight pixels at a time on the vector
// unit (SSE2), true where there is one; false draws with the portable
// scalar path. Both give the same pixels; tests compare them.
extern bool gRasterFastVector;

// The set-ups, one per family of fillers; the vertices in any order.
void raster_setup_copy(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2);  // u, v
void raster_setup_lit(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2);   // and depth, intensity
void raster_setup_alpha(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2); // and 255 - alpha

using FastFillFn = void (*)(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2);

enum RasterFastKind : u8 {
    RASTER_FAST_LIT,         // key 1: depth tested and written, the texel lit
    RASTER_FAST_LIT_CKEY,    // key 5: as key 1, a texel of 0 skipped
    RASTER_FAST_LIT_HALF,    // key 49: the lit texel plus half the destination, depth tested only
    RASTER_FAST_ALPHA,       // key 33: the lit texel plus the destination weighted by 255 - alpha
    RASTER_FAST_ALPHA_CKEY,  // key 37: as key 33, a texel of 0 skipped
};

void raster_fill_lit_555(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2);
void raster_fill_lit_ckey_555(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2);
void raster_fill_lit_half_555(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2);
void raster_fill_alpha_555(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2);
void raster_fill_alpha_ckey_555(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2);
void raster_fill_lit_565(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2);
void raster_fill_lit_ckey_565(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2);
void raster_fill_lit_half_565(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2);
void raster_fill_alpha_565(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2);
void raster_fill_alpha_ckey_565(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2);

// Keys 24 and 26, both layouts: the texel copied unchanged, depth untouched.
void raster_fill_copy(const FastVertex* p0, const FastVertex* p1, const FastVertex* p2);

// The fillers of each layout, by RasterFastKind.
template <class L>
inline constexpr std::array<FastFillFn, 5> gRasterFastFills{};
template <>
inline constexpr std::array<FastFillFn, 5> gRasterFastFills<RasterLayout555> = {
    &raster_fill_lit_555, &raster_fill_lit_ckey_555, &raster_fill_lit_half_555, &raster_fill_alpha_555,
    &raster_fill_alpha_ckey_555};
template <>
inline constexpr std::array<FastFillFn, 5> gRasterFastFills<RasterLayout565> = {
    &raster_fill_lit_565, &raster_fill_lit_ckey_565, &raster_fill_lit_half_565, &raster_fill_alpha_565,
    &raster_fill_alpha_ckey_565};
