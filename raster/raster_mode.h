#pragma once
// What a mode key does to one pixel, worked out once per key: the decisions
// that do not change along a span. Span loops are instantiated per distinct
// RasterMode, so a loop tests no key bits per pixel; keys that draw alike
// share one instance.
#include "raster/raster.h"

enum RasterLight : u8 {
    RASTER_LIGHT_NONE,       // the texel unchanged
    RASTER_LIGHT_FULL,       // an unlit texel under a blend: weight 31
    RASTER_LIGHT_INTENSITY,  // slot 2, stepped per pixel
    RASTER_LIGHT_COLOURED,   // slots 6, 5, 2, held for the span
    RASTER_LIGHT_GOURAUD,    // untextured: the pixel packed from slots 6, 5, 2
};

enum RasterBlend : u8 {
    RASTER_BLEND_OPAQUE,
    RASTER_BLEND_ADD,          // per-channel saturating add
    RASTER_BLEND_TEXEL_ALPHA,  // destination weight from texel and vertex alpha
    RASTER_BLEND_VERTEX_ALPHA, // destination weight from vertex alpha
};

// Interpolant slots.
enum : u32 {
    RASTER_SLOT_U,
    RASTER_SLOT_V,
    RASTER_SLOT_BLUE,  // also the light intensity
    RASTER_SLOT_DEPTH,
    RASTER_SLOT_INV_ALPHA,
    RASTER_SLOT_GREEN,
    RASTER_SLOT_RED,
    RASTER_SLOT_COUNT,
};

struct RasterMode {
    bool textured;
    bool texel32;     // the page read as 32-bit alpha texels
    bool zero_test;   // a texel of 0 is not drawn
    bool held_weight; // the vertex-alpha weight held for the span with coloured light
    u8 light;         // RasterLight
    u8 blend;         // RasterBlend
    u8 depth;         // RasterDepthMode
};

// Where a lit textured pixel takes per-channel light, by blend and depth mode.
constexpr bool raster_coloured_light(RasterModeKey key, u32 blend)
{
    bool flat_coloured = (key & RASTER_KEY_FLAT) && (key & RASTER_KEY_COLOURED);
    u32 depth = raster_depth_mode(key);
    switch (blend) {
    case RASTER_BLEND_OPAQUE:
        return flat_coloured;
    case RASTER_BLEND_VERTEX_ALPHA:
        return flat_coloured && (depth == RASTER_DEPTH_WRITE_ONLY || depth == RASTER_DEPTH_OFF);
    case RASTER_BLEND_ADD:
        return flat_coloured && (depth == RASTER_DEPTH_TEST_ONLY || depth == RASTER_DEPTH_OFF);
    default:  // texel alpha: coloured alone is enough
        return (key & RASTER_KEY_COLOURED) && (depth == RASTER_DEPTH_WRITE_ONLY || depth == RASTER_DEPTH_OFF);
    }
}

constexpr RasterMode raster_mode_of(RasterModeKey key, bool textured)
{
    RasterMode m{};
    m.textured = textured;
    m.depth = static_cast<u8>(raster_depth_mode(key));
    if (!textured) {
        // Bits 0, 1, 2 and 8 change nothing; texel alpha without a page acts
        // as the vertex-alpha blend, and nothing is skipped as a zero texel.
        m.light = RASTER_LIGHT_GOURAUD;
        m.blend = (key & RASTER_KEY_ADD)                                 ? RASTER_BLEND_ADD
                  : (key & (RASTER_KEY_BLEND | RASTER_KEY_TEXEL_ALPHA)) ? RASTER_BLEND_VERTEX_ALPHA
                                                                          : RASTER_BLEND_OPAQUE;
        return m;
    }
    m.blend = (key & RASTER_KEY_ADD)           ? RASTER_BLEND_ADD
              : (key & RASTER_KEY_TEXEL_ALPHA) ? RASTER_BLEND_TEXEL_ALPHA
              : (key & RASTER_KEY_BLEND)       ? RASTER_BLEND_VERTEX_ALPHA
                                               : RASTER_BLEND_OPAQUE;
    m.texel32 = m.blend == RASTER_BLEND_TEXEL_ALPHA;
    m.zero_test = (key & RASTER_KEY_COLOURKEY) || m.blend == RASTER_BLEND_ADD;
    if (!(key & RASTER_KEY_LIT))
        m.light = m.blend == RASTER_BLEND_OPAQUE ? RASTER_LIGHT_NONE : RASTER_LIGHT_FULL;
    else
        m.light = raster_coloured_light(key, m.blend) ? RASTER_LIGHT_COLOURED : RASTER_LIGHT_INTENSITY;
    m.held_weight = m.blend == RASTER_BLEND_VERTEX_ALPHA && m.light == RASTER_LIGHT_COLOURED;
    return m;
}

// The slots a key interpolates (bit k = slot k).
constexpr u32 raster_slot_mask(RasterModeKey key, bool textured)
{
    u32 mask = 0;
    if (textured)
        mask |= 1u << RASTER_SLOT_U | 1u << RASTER_SLOT_V;
    if (key & RASTER_KEY_LIT)
        mask |= 1u << RASTER_SLOT_BLUE;
    if (!textured || (key & RASTER_KEY_COLOURED))
        mask |= 1u << RASTER_SLOT_BLUE | 1u << RASTER_SLOT_GREEN | 1u << RASTER_SLOT_RED;
    if (raster_depth_mode(key) != RASTER_DEPTH_OFF)
        mask |= 1u << RASTER_SLOT_DEPTH;
    if (key & (RASTER_KEY_BLEND | RASTER_KEY_TEXEL_ALPHA))
        mask |= 1u << RASTER_SLOT_INV_ALPHA;
    return mask;
}

// A texel-alpha key (without add) reads 32-bit texels; a page of 16-bit
// texels cannot serve it, so it draws with the 16-bit rules instead of
// reading past the page.
RasterModeKey raster_page_key(RasterModeKey key, const RasterPage* page);
