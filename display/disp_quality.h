#pragma once
// The render-quality preset and the gamma ramp: two services of the display
// layer that start-up and the option screens use.
#include "core/render_options.h"
#include "platform/plat_types.h"

// One row per kind of device: its table of quality levels, each a whole
// options block, the range the option screens move the current level in,
// and the draw-distance settings it sets.
struct QualityPreset {
    const RenderOptions* levels;
    u32 lowest;
    u32 highest;
    u32 current;
    u32 draw_distance_mode;
    float draw_distance_scale;
};

constexpr u32 kQualityPresetHardware = 0;
constexpr u32 kQualityPresetSoftware = 1;
extern QualityPreset gQualityPresets[2];

// Copies the current level of the open device kind's row into
// gRenderOptions and sets the draw-distance settings.
void disp_apply_quality_preset();

// Sets the ramp of core/gamma_ramp.h on red, green and blue of the
// display's gamma control; false when there is none or it refuses.
bool disp_set_gamma(float brightness, float contrast, float gamma);
