#pragma once
// What the settings and the gamma ramp need of the display layer.
#include "platform/plat_types.h"

// The open device's 28 capability booleans; byte 0 is set for a software
// device.
constexpr u32 kDeviceCapCount = 28;
extern u8 gDeviceCaps[kDeviceCapCount];

// Sets the ramp on red, green and blue of the open display's gamma control;
// false when there is no control or the set fails.
bool disp_gamma_set_ramp(const u16* ramp);
