#pragma once
// The settings store's file: read whole but bounded, replaced atomically.
// Internal to the settings store; every failure fills `why` with one line
// naming the path and the reason.
#include "platform/plat_types.h"

#include <string>

// The largest store file read or written.
constexpr u64 kRegFileMaxBytes = 1u << 20;

// One version of the file: writing or replacing it changes a field.
struct PlatRegStamp {
    bool exists;
    u64 dev;
    u64 ino;
    u64 size;
    i64 mtime_ns;
    i64 ctime_ns;
};

bool plat_reg_same_stamp(const PlatRegStamp& a, const PlatRegStamp& b);

// The file's stamp without reading it. An absent file (or a file where a
// folder of its path should be) is not there, which is no failure.
bool plat_reg_file_stamp(const std::string& path, PlatRegStamp* out, std::string* why);

// Reads the whole file into `text` (empty when it is not there). Anything
// but a regular file of at most kRegFileMaxBytes is refused unread, and a
// FIFO or device never blocks. `settled` is false while the file's times lie
// too close to the read for a later change to be sure to show in its stamp
// (timestamps are coarse), so the caller compares the bytes again.
bool plat_reg_file_read(const std::string& path, std::string* text, PlatRegStamp* stamp, bool* settled,
                        std::string* why);

// Replaces the file with `text` through the platform's writer
// (plat_file_replace): atomically, a link's regular file in its place, the
// permission bits kept, nothing but a regular file of ours replaced.
bool plat_reg_file_replace(const std::string& path, const std::string& text, PlatRegStamp* stamp, bool* settled,
                           std::string* why);

// How the writers' lock beside the store was had.
enum PlatRegLock : u32 {
    PLAT_REG_LOCK_HELD,  // held on `*fd`, for plat_reg_file_unlock
    PLAT_REG_LOCK_NONE,  // no lock file can be had there: the write goes on
                         // without one, and fails as it would have where the
                         // folder is missing or cannot be written
    PLAT_REG_LOCK_BUSY,  // another writer held it past the wait, or a quit
                         // was requested while waiting; `why` says which
};
// Takes "<path>.lock" (through plat_open_lock), held by every writer of the
// store around its read, change and replace, so that two writers (the game,
// ostrevane-reg) never lose each other's values. Waits at most
// kRegLockWaitMs for another writer, and not once a quit is requested.
constexpr long kRegLockWaitMs = 3000;
PlatRegLock plat_reg_file_lock(const std::string& path, int* fd, std::string* why);
void plat_reg_file_unlock(int fd);
