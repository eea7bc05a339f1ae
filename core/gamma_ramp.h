#pragma once
// The gamma ramp the picture adjustments make: what the display sets on its
// gamma control, and what the settings read checks a stored triple against.
#include "platform/plat_types.h"

constexpr u32 kGammaRampSize = 256;

// Entry i = (i / 255) ^ gamma * contrast + brightness, 0 at or below 0,
// 0xFFFF at or above 1, else that times 65535 truncated; a NaN gives 0.
void gamma_ramp(float brightness, float contrast, float gamma, u16* ramp);

// Whether that ramp shows one level on screen: every entry the same in the
// bits the display's narrowest channel keeps of it, so that in a mode of
// such channels every colour is the same, a screen with nothing on it to
// see. One that shows two levels there shows two in every mode.
bool gamma_ramp_one_level(float brightness, float contrast, float gamma);
