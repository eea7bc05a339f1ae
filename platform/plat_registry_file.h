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

// Takes "<file>.writers.lock" beside the file the store's name leads to
// (the end of its link), through plat_open_lock, held by every writer of
// the store around its read, change and replace, so that two writers (the
// game, ostrevane-reg) never lose each other's values, whichever name of
// the file each was given. Its name never meets the instance lock's
// ("ostrevane.lock"), whatever the store is called. Waits at most
// kRegLockWaitMs by the platform's clock for another writer (however long
// each pause runs on a busy machine), and not once a quit is requested.
// False where the lock cannot be had, with `why`: the change then fails.
constexpr const char* kRegLockSuffix = ".writers.lock";
constexpr u32 kRegLockWaitMs = 3000;
bool plat_reg_file_lock(const std::string& path, int* fd, std::string* why);
void plat_reg_file_unlock(int fd);
