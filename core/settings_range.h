#pragma once
// What the program makes of every number it reads from the settings store.
// The store is a text file anyone can edit; a value is read as it is stored
// and kept, so the next save writes back what the player wrote, unless it
// would be a fault where it is used: picture adjustments that turn the
// screen a single colour (held together, by the settings read), a number
// that does not fit the variable it goes to, a slideshow picture held for
// days. Only such a value is held.
#include "platform/plat_types.h"

// How a value is taken: as a whole number (the reader truncates it toward
// zero into its variable), as a float, or as a flag (on for anything but 0,
// NaN too).
enum SettingRead : u8 {
    READ_INTEGER,
    READ_FLOAT,
    READ_FLAG,
};

// What a value outside its row's limits becomes. NaN is always the reader's
// default, but for a flag; so is an infinity read as an integer, but where
// it is past a HOLD_AT_HIGH limit.
enum SettingHold : u8 {
    HOLD_DEFAULT,  // the reader's default
    HOLD_AT_HIGH,  // past `high`: `high`; below `low`: the default
};

struct SettingRange {
    const char* name;
    SettingRead read;
    SettingHold hold;
    // What is kept: the value, or for an integer its whole part, from low to
    // high inclusive. Unused for a flag.
    float low;
    float high;
};

extern const SettingRange gSettingRanges[];
extern const u32 kSettingRangeCount;

// The row of a value name, matched ignoring case; a "Software..." name with
// no row of its own shares the row of the name without the prefix (the
// software renderer's twins of the render options and screen size). Null
// for a name with no row.
const SettingRange* settings_range_find(const char* name);

// `value` as its row keeps it: itself, `def`, or the row's high limit.
float settings_range_apply(const SettingRange& range, float value, float def);

// The stored number `name` (reg_get_float) as its row keeps it: `def` when
// it is absent or held, or has no row at all.
float settings_range_read(const char* name, float def);
