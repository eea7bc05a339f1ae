#pragma once
// The settings store: keys holding named values (text or 32-bit words), kept
// in one text file per user: $OSTREVANE_REGISTRY, else
// $XDG_CONFIG_HOME/ostrevane/registry.txt (~/.config/ostrevane/registry.txt).
//
// The file: a version line "OSTREVANE-REGISTRY 1", then a line "[key path]"
// (components separated by "\") before the values of that key, one value a
// line: name TAB "sz" or "dword" TAB text or 0xXXXXXXXX, with "\\", "\t" and
// "\n" escaped in names and texts. A line that does not parse is ignored and
// written back unchanged. Key paths and value names are matched ignoring
// case; a value keeps the case it was first written with. Every query reads
// the file afresh and never writes; every set rewrites it through a
// temporary file that is flushed to disk and renamed over the old one.
#include "platform/plat_types.h"

enum PlatRegType : u32 {
    PLAT_REG_SZ = 1,     // text; its data always ends in a zero byte
    PLAT_REG_DWORD = 4,  // a 32-bit word, 4 bytes little-endian
};

// Access asked for when a key is opened.
constexpr u32 PLAT_REG_QUERY = 1;
constexpr u32 PLAT_REG_SET = 2;

enum PlatRegStatus : u32 {
    PLAT_REG_OK,
    PLAT_REG_NOT_FOUND,
    PLAT_REG_MORE_DATA,  // the value is larger than the caller's buffer
    PLAT_REG_FAILED,     // no access, a closed key, an unreadable store
};

// An open key; 0 is none. The root the engine's key lives under is always open.
using PlatRegKey = u32;
constexpr PlatRegKey PLAT_REG_ROOT = 1;

// Opens an existing key below `parent`; 0 when it does not exist.
PlatRegKey plat_reg_open(PlatRegKey parent, const char* name, u32 access);
// Opens a key below `parent`, existing or not. A key appears in the file
// with its first value; creating one writes nothing.
PlatRegKey plat_reg_create(PlatRegKey parent, const char* name, u32 access);
void plat_reg_close(PlatRegKey key);

// Reads a value: `*size` holds the buffer's capacity on entry and the
// value's size on return (also for PLAT_REG_MORE_DATA).
PlatRegStatus plat_reg_query(PlatRegKey key, const char* name, u32* type, u8* data, u32* size);
// Writes a value. Text is taken up to its first zero byte or `size`.
bool plat_reg_set(PlatRegKey key, const char* name, u32 type, const u8* data, u32 size);

// The store file's path; empty when neither variable nor a home folder
// gives one.
const char* plat_reg_store_path();
