#pragma once
// The settings store: keys holding named values (text or 32-bit words), kept
// in one text file per user: $OSTREVANE_REGISTRY, else
// $XDG_CONFIG_HOME/ostrevane/registry.txt (~/.config/ostrevane/registry.txt).
//
// The file: a version line "OSTREVANE-REGISTRY 1", then a line "[key path]"
// (components separated by "\", no tab) before the values of that key, one
// value a line: name TAB "sz" or "dword" TAB text or 0xXXXXXXXX, with "\\",
// "\t", "\n" and "\r" escaped in names and texts. Lines may end in CR LF and
// the file may start with a UTF-8 byte-order mark (both kept when it is
// rewritten); a blank file is an empty store. A line that does not parse is
// ignored and written back unchanged. Key paths and value names are matched
// ignoring (ASCII) case; a value keeps the case it was first written with.
//
// The store is parsed once and kept; a query parses the file again only
// when its stamp (device, inode, size, times) changed, or compares its bytes
// while its times are too recent to be trusted. Queries never write. A file
// larger than 1 MB, or anything but a regular file, is refused unread. Every
// set rewrites the file through a temporary file beside it that is flushed
// and renamed over it (a symbolic link's target is replaced, permission bits
// are kept); a set that would make the file larger than 1 MB fails.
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

// Why the last plat_reg_* call failed.
enum PlatRegFault : u32 {
    PLAT_REG_FAULT_NONE,     // it did not fail (a missing value is no fault)
    PLAT_REG_FAULT_NO_PATH,  // no variable and no home folder gives a store path
    PLAT_REG_FAULT_READ,     // the store cannot be read, or is another version's
    PLAT_REG_FAULT_WRITE,    // the store cannot be written
    PLAT_REG_FAULT_CALL,     // a closed key, access not asked for, a bad name, type or size
};
// The fault of the last call; `text` (may be null) gets one line naming the
// store and the reason, "" for none. The same cause gives the same text. The
// line holds at most kPlatRegFaultTextMax bytes: the paths in it are
// shortened to fit, never the reason.
constexpr u32 kPlatRegFaultTextMax = 1000;
PlatRegFault plat_reg_fault(const char** text);
