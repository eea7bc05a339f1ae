#pragma once
// Keeps a second copy of the program from running: lock files held for the
// life of the process. The kernel drops a lock when the process ends, so no
// stale lock survives a crash.
#include "platform/plat_types.h"

#include <string>

enum PlatInstanceLock : u32 {
    PLAT_INSTANCE_TAKEN,   // this process holds it (now or already)
    PLAT_INSTANCE_HELD,    // another process holds it
    PLAT_INSTANCE_FAILED,  // no lock could be had there; `why` names the path and the reason
};

// Holds the lock file `name` in `folder`, taken through the writer
// (plat_open_lock: its folder walked and held, missing folders made where
// the writer may make them, a link at the name never followed). Only a
// regular file of this user with one name and no permission for anyone
// else is a lock: another file of this user's at the path is replaced by
// a new lock, anything else is left alone and refused.
PlatInstanceLock plat_instance_lock_in(const char* folder, const char* name, std::string* why);
// The per-user lock: "<name>.lock" in $XDG_RUNTIME_DIR (an absolute path),
// else "<name>-<uid>.lock" in /tmp, which is shared with other users; the
// same rule as above.
PlatInstanceLock plat_instance_lock_session(const char* name, std::string* why);
// Puts the per-user lock's shared folder at `dir` instead of /tmp
// (tests); null restores it.
void plat_instance_set_shared_dir(const char* dir);
// Lets every lock go (tests that start the program twice in one process).
void plat_instance_unlock();
