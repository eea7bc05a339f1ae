#pragma once
// The range of every number the program reads from the settings store, and
// the one read that holds a value to it. The store is a text file anyone can
// edit: "1e9" seconds of slideshow delay or a screen 4 billion pixels wide
// must not reach the code that uses them.
#include "platform/plat_types.h"

// What a value outside the range becomes. NaN is always the reader's
// default.
enum SettingOutside : u8 {
    RANGE_CLAMP,    // the nearest bound
    RANGE_DEFAULT,  // the reader's default
    RANGE_FLAG,     // an on/off value: 0 stays 0, anything else is 1
};

struct SettingRange {
    const char* name;
    float low;
    float high;
    SettingOutside outside;
};

extern const SettingRange gSettingRanges[];
extern const u32 kSettingRangeCount;

// The row of a value name, matched ignoring case; a "Software..." name with
// no row of its own shares the row of the name without the prefix (the
// software renderer's twins of the render options and screen size). Null
// for a name with no row.
const SettingRange* settings_range_find(const char* name);

// `value` held to the row's range; `def` for NaN.
float settings_range_apply(const SettingRange& range, float value, float def);

// The stored number `name` (reg_get_float) held to its range: `def` when it
// is absent, NaN, outside a RANGE_DEFAULT row, or has no row at all.
float settings_range_read(const char* name, float def);
