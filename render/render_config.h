#pragma once
// Render configuration: the player's graphics options combined with what the
// open device can do give the feature bytes (gRenderFeatures), the blend rows
// of the five blend modes, the eight texture-class rows and the material
// blend tables.
#include "core/render_options.h"
#include "platform/plat_display.h"
#include "render/render_services.h"

// What the device supports, in the order of the option bytes.
struct RenderSupport {
    u8 Lighting;
    u8 ColouredLighting;
    u8 Perspective;
    u8 Bilinear;
    u8 Dither;
    u8 Indexed;
    u8 Alpha;
    u8 TextureAlpha;
    u8 AlphaColourKey;
    u8 AlphaDepthCue;
    u8 SortColourKey;
    u8 Fades;
};
extern RenderSupport gRenderSupport;

// How one blend mode is drawn: the blend selector and alpha source of the
// primitive flag word (bits 12-13, 14-15), and whether it is translucent and
// colour-keyed.
struct BlendRow {
    u32 blend;
    u32 alpha_source;
    u8 translucent;
    u8 keyed;
};

constexpr u32 kBlendModes = 5;
// The alpha (of 256) that a translucent row's blend mode gives a texture.
constexpr u8 kBlendAlphaBase[kBlendModes] = {255, 128, 192, 128, 64};
constexpr u32 kMaterialKinds = 6;
constexpr u32 kMaterialRows = kMaterialKinds * kBlendModes;
constexpr u32 kTextureClasses = 8;

// The three colour-adjust routines of flat-colour textures; a slot names one.
enum ColourAdjust : u32 { ADJUST_OPAQUE, ADJUST_BLENDED, ADJUST_UNBLENDED };
// The converter families a texture class converts its pages with.
enum TexConverter : u32 { TEXCONV_NONE, TEXCONV_PLAIN, TEXCONV_ALPHA, TEXCONV_KEYED };

// One texture class: the device format its pages take (one of
// gTextureFormats), the converters, five flag bytes (f2 alpha palette, f4
// quantised; f0, f1, f3 and the two words serve the material tables).
struct TextureClass {
    const PlatPixelFormat* format;
    TexConverter converter;
    u8 f[5];
    u32 blend;
    u32 alpha_source;
};

extern ColourAdjust gColourAdjustSlots[kBlendModes];
extern BlendRow gBlendRows[kBlendModes];
extern BlendRow gBlendRowsVertexAlpha[kBlendModes];
extern TextureClass gTextureClasses[kTextureClasses];
extern const u8 gMaterialTextureClass[kMaterialRows];
extern BlendRow gMaterialBlendRows[kMaterialRows];
extern BlendRow gMaterialBlendRowsVertexAlpha[kMaterialRows];

// Fills gRenderSupport from gDeviceCaps.
void render_probe_support();
// out = in limited to gRenderSupport, then made consistent; the two may be
// the same block.
void render_combine_options(const RenderOptions* in, RenderOptions* out);
// Derives everything from gRenderOptions and the device; 1 when the texture
// pages must be rebuilt, else 0.
u32 render_configure();
// Whether the colour key drops the key texels of a page in `format`. Where
// keying goes by the alpha test (AlphaColourKey), a format without alpha bits
// has nothing else to drop them with: the key stays on for it, or a keyed
// primitive would show its key texels as opaque black.
bool render_colour_keys(const PlatPixelFormat& format);
