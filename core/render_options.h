#pragma once
// The player's graphics options and the draw-distance settings: kept in the
// settings table, filled by the quality preset, read by the renderer.
#include "platform/plat_types.h"

struct RenderOptions {
    u32 Quality;  // 0..4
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
    float Brightness;
    float Contrast;
    float Gamma;
};
static_assert(sizeof(RenderOptions) == 28);

extern RenderOptions gRenderOptions;
// Kept in the settings only; nothing reads the mode.
extern u32 DrawDistanceMode;
// Read by the fog and far-plane update.
extern float DrawDistanceScale;
