#pragma once
// The engine's persistent settings: values of one key of the settings store
// (platform/plat_registry.h), read as text or numbers with a default and
// written as text, floats as text, or 32-bit words. Results come back in
// static buffers that the next call of the same operation overwrites.
#include "platform/plat_guid.h"
#include "platform/plat_registry.h"
#include "platform/plat_types.h"

// The root the product key lives under, and the product key.
constexpr PlatRegKey REG_ROOT_MACHINE = PLAT_REG_ROOT;
constexpr const char* kRegProductKey = "Software\\Marbeck Interactive\\Ostrevane\\1.0";
// A value of this many bytes or more, terminator counted, can be neither
// read nor written.
constexpr u32 kRegMaxData = 2048;

// The product key's value as text (a 32-bit word as "%d"), or `def` itself.
const char* reg_get_string(const char* name, const char* def);
// The value as a float (a word as its unsigned value, text as atof reads
// it: "abc" gives 0.0), or `def` when it cannot be read.
float reg_get_float(const char* name, float def);
bool reg_set_string(const char* name, const char* text);
// Stored as "%f" text.
bool reg_set_float(const char* name, float value);
bool reg_set_dword(const char* name, u32 value);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case; all zeros for null.
const char* reg_guid_text(const Guid* guid);

// Opens every "\"-separated component of `path` below `root`, creating the
// missing ones; the last one's key (the caller closes it) or 0.
PlatRegKey reg_open_key_path(PlatRegKey root, const char* path, u32 access);
// `out` holds kRegMaxData bytes.
bool reg_read_string(char* out, PlatRegKey root, const char* path, const char* name);
bool reg_read_float(float* out, PlatRegKey root, const char* path, const char* name);
bool reg_write_string(PlatRegKey root, const char* path, const char* name, const char* text);
bool reg_write_dword(PlatRegKey root, const char* path, const char* name, u32 value);

// Why the last reg_read_* or reg_write_* (and so reg_get_*, reg_set_*) call
// failed.
enum RegFault : u32 {
    REG_FAULT_NONE,
    REG_FAULT_NOT_FOUND,   // no such value
    REG_FAULT_TOO_LONG,    // the value (stored, or given to write) reaches kRegMaxData bytes
    REG_FAULT_NO_STORE,    // no variable and no home folder gives the store's path
    REG_FAULT_UNREADABLE,  // the store cannot be read
    REG_FAULT_UNWRITABLE,  // the store cannot be written
    REG_FAULT_INVALID,     // a key path that cannot be opened
};
RegFault reg_fault();
// The store's own words for the last NO_STORE, UNREADABLE or UNWRITABLE
// fault: one line naming the path and the reason; "" for the others.
const char* reg_fault_text();
// While on (the default), each store fault is warned about once per cause,
// on standard error and in the debug log, and the game runs on with its
// defaults. The settings tool reports faults itself. Each call forgets the
// causes warned about so far.
void reg_set_warnings(bool on);
