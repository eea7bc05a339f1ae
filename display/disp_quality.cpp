/*
 * Holds the quality levels for each kind of device and applies the chosen one.
 * disp_apply_quality_preset picks the software row when byte 0 of gDeviceCaps is set, else the
 * hardware row. It copies that row's current level, a whole options block, into gRenderOptions
 * along with the row's draw-distance settings. Hardware starts at level 3 of 0–3 and software at
 * level 2 of 0–2. disp_set_gamma builds the core ramp and hands it to the display's gamma control.
 */
#include "display/disp_quality.h"

#include "core/gamma_ramp.h"
#include "display/disp_services.h"

// Quality; Lighting, ColouredLighting, Perspective, Bilinear, Dither, Indexed,
// Alpha, TextureAlpha, AlphaColourKey, AlphaDepthCue, SortColourKey, Fades;
// Brightness, Contrast, Gamma.
static const RenderOptions kHardwareLevels[4] = {
    {0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.0f, 1.0f, 1.0f},
    {1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0.0f, 1.0f, 1.0f},
    {2, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0.0f, 1.0f, 1.0f},
    {3, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 0.0f, 1.0f, 1.0f},
};
static const RenderOptions kSoftwareLevels[3] = {
    {0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.0f, 1.0f, 1.0f},
    {1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0.0f, 1.0f, 1.0f},
    {2, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 1, 0.0f, 1.0f, 1.0f},
};

QualityPreset gQualityPresets[2] = {
    {kHardwareLevels, 0, 3, 3, 0, 1.0f},
    {kSoftwareLevels, 0, 2, 2, 0, 0.0f},
};

void disp_apply_quality_preset()
{
    // gDeviceCaps must already describe the open device, or the wrong row is chosen.
    const QualityPreset& p = gQualityPresets[gDeviceCaps[0] ? kQualityPresetSoftware : kQualityPresetHardware];
    gRenderOptions = p.levels[p.current];
    DrawDistanceMode = p.draw_distance_mode;
    DrawDistanceScale = p.draw_distance_scale;
}

bool disp_set_gamma(float brightness, float contrast, float gamma)
{
    u16 ramp[kGammaRampSize];
    gamma_ramp(brightness, contrast, gamma, ramp);
    return disp_gamma_set_ramp(ramp);
}
