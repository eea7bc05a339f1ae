#include "display/disp_quality.h"

#include "core/sat_convert.h"
#include "display/disp_services.h"

#include <cmath>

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
    const QualityPreset& p = gQualityPresets[gDeviceCaps[0] ? kQualityPresetSoftware : kQualityPresetHardware];
    gRenderOptions = p.levels[p.current];
    DrawDistanceMode = p.draw_distance_mode;
    DrawDistanceScale = p.draw_distance_scale;
}

void disp_gamma_ramp(float brightness, float contrast, float gamma, u16* ramp)
{
    for (u32 i = 0; i < kGammaRampSize; i++) {
        // Single precision throughout, as the options are: entry i of the
        // plain ramp is then exactly i * 257.
        float v = std::pow(static_cast<float>(i) * (1.0f / 255.0f), gamma) * contrast + brightness;
        if (v <= 0.0f)
            ramp[i] = 0;
        else if (v >= 1.0f)
            ramp[i] = 0xFFFF;
        else
            ramp[i] = static_cast<u16>(sat_i32(v * 65535.0f));  // NaN gives 0
    }
}

bool disp_set_gamma(float brightness, float contrast, float gamma)
{
    u16 ramp[kGammaRampSize];
    disp_gamma_ramp(brightness, contrast, gamma, ramp);
    return disp_gamma_set_ramp(ramp);
}
