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

// Set while a display device and mode are open.
extern u8 gDisplayOpen;
// Builds the list of display drivers, devices, formats and resolutions;
// false when it fails.
bool disp_enumerate();
// Opens the device named in the settings at start-up; false when no device
// and mode can be opened.
bool disp_open_startup();
// Opens the display mode named in the settings; false when none opens.
bool disp_open_from_registry();
void disp_close();
void disp_free_drivers();
// Restores every lost surface of the open display; false when one stays lost.
bool disp_restore_all();
// Writes the render target to a TGA file; false on failure.
bool screen_capture_tga(const char* name);
