#pragma once
// The settings table: the render options, the picture adjustments and three
// game options, each a row naming its settings value and its variable. The
// render options exist twice, as "Software..." rows used while a software
// device is open and plain rows used otherwise, on the same variables, so
// each kind of renderer keeps its own saved options.
#include "platform/plat_types.h"

enum SettingKind : u32 {
    SETTING_INT = 0,    // an i32 variable
    SETTING_FLOAT = 1,  // a float variable
    SETTING_FLAG = 2,   // a u8 variable holding 0 or 1
};

struct SettingsRow {
    u32 kind;
    void* variable;
    const char* name;
    u8 software_only;
    u8 hardware_only;
};

constexpr u32 kSettingsRowCount = 39;
extern const SettingsRow gSettingsRows[kSettingsRowCount];

// Only the level loader reads the language; the control type and camera
// mode are only kept.
extern i32 gLanguageSetting;
extern i32 gControlTypeSetting;
extern i32 gCameraModeSetting;

// Reads every row that applies to the device kind (software or not) into
// its variable, the variable's value being the default; Brightness, Contrast
// and Gamma keep their values, all three, when the gamma ramp they would
// make shows a single level on screen. settings_load
// (game/game_settings.h) reads those of the open device.
void settings_read(bool software);
// Writes every row that applies to the device kind.
void settings_write(bool software);
