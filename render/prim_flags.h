#pragma once
// The primitive flag word: how one queued or immediate primitive is drawn.
#include "platform/plat_types.h"

using PrimFlags = u32;
enum : u32 {
    PRIM_FAN = 1u << 0,        // one fan about vertex 0; clear: separate triples
    PRIM_LIT = 1u << 1,        // texture modulated by the vertex colour
    PRIM_MONO = 1u << 2,       // no coloured light
    PRIM_FLAT = 1u << 3,
    PRIM_COLOURKEY = 1u << 4,  // texel 0 is transparent
    PRIM_NO_ZTEST = 1u << 5,
    PRIM_NO_ZWRITE = 1u << 6,
    PRIM_ZBIAS = 1u << 7,      // drawn in front of coplanar geometry
};
// Blend selector (0 opaque, 1 alpha, 2 additive, 3 alpha-weighted additive)
// and alpha source (0, 2 texture, 1 vertex, 3 both; bit 15 also turns the
// colour key off).
constexpr u32 PRIM_BLEND_SHIFT = 12;
constexpr u32 PRIM_ALPHA_SHIFT = 14;
constexpr u32 PRIM_BLEND_MASK = 3u << PRIM_BLEND_SHIFT;
constexpr u32 PRIM_ALPHA_MASK = 3u << PRIM_ALPHA_SHIFT;
constexpr u32 PRIM_ALPHA_NO_KEY = 2u << PRIM_ALPHA_SHIFT;
