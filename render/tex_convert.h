#pragma once
// Texel converters: bank texels (red bits 0-4, green 5-9, blue 10-14, bit 15
// semi-transparent, 0 transparent) into a device format, carrying the five
// blend modes in alpha and colour; the flat-colour adjust routines; the
// glyph smoothing filter; colour utilities of the drawers.
#include "platform/plat_display.h"
#include "render/render_config.h"

// Page converter: the rectangle (x, y, w, h) of a 16-bit page of width
// `src_width` into the same place of `dst`. False, before writing, for a
// destination of other than 8, 16 or 32 bits.
using TexPageConvertFn = bool (*)(u8* dst, u32 pitch, const void* src, u32 src_width, u32 x, u32 y, u32 w, u32 h,
                                  u32 mode, bool black_safe, const PlatPixelFormat& format);
// Palette-page converter: 8-bit indices at (sx, sy) through `colours`
// (little-endian u16) into (dx, dy); index 0 is transparent.
using TexIndexedConvertFn = bool (*)(u8* dst, u32 pitch, const u8* src, u32 src_width, u32 dx, u32 dy, u32 sx,
                                     u32 sy, u32 w, u32 h, const u8* colours, u32 mode, bool black_safe,
                                     const PlatPixelFormat& format);
// Palette converter: `count` colours into palette entries (red bits 0-7,
// green 8-15, blue 16-23, alpha 24-31).
using TexPaletteConvertFn = void (*)(u32* entries, const u8* colours, const u8* modes, u32 count, bool black_safe);

struct TexConverterRow {
    TexPageConvertFn page;
    TexIndexedConvertFn indexed;
    TexPaletteConvertFn palette;
};
// By TexConverter; the TEXCONV_NONE row is all null.
extern const TexConverterRow gTexConverters[4];

bool tex_convert_plain(u8* dst, u32 pitch, const void* src, u32 src_width, u32 x, u32 y, u32 w, u32 h, u32 mode,
                       bool black_safe, const PlatPixelFormat& format);
bool tex_convert_alpha(u8* dst, u32 pitch, const void* src, u32 src_width, u32 x, u32 y, u32 w, u32 h, u32 mode,
                       bool black_safe, const PlatPixelFormat& format);
bool tex_convert_keyed(u8* dst, u32 pitch, const void* src, u32 src_width, u32 x, u32 y, u32 w, u32 h, u32 mode,
                       bool black_safe, const PlatPixelFormat& format);
void tex_palette_plain(u32* entries, const u8* colours, const u8* modes, u32 count, bool black_safe);

// Flat-colour textures: the four colour bytes rewritten for blend mode m.
using TexAdjustFn = void (*)(u8* r, u8* g, u8* b, u8* a, u32 mode);
// By ColourAdjust.
extern const TexAdjustFn gColourAdjusters[3];

// Brightens a colour so that drawing it at alpha A looks like the colour at
// full strength: A = 0 gives grey 0.5.
void tex_normalise_colour(float* r, float* g, float* b, float level);
// 1-2-1 smoothing of glyph texels: `src` is the first texel to write's
// source, with a one-texel margin around the w x h rectangle.
void tex_filter_121(u16* dst, u32 dst_pitch, const u16* src, u32 src_pitch, u32 w, u32 h);
// The screen overlays' colour: alpha from luminance.
void tex_overlay_colour(u8* r, u8* g, u8* b, u8* a);
// Sprites' and particles' colours; true when drawn additively as they are.
bool tex_boost_colour(u8* r, u8* g, u8* b);
