#pragma once
// Keeps a second copy of the program from running: a lock file held for the
// life of the process. The kernel drops the lock when the process ends, so no
// stale lock survives a crash.

// "<name>.lock" in $XDG_RUNTIME_DIR, else in /tmp. True when another process
// holds it. A lock that cannot be made at all lets the program run.
bool plat_instance_lock(const char* name);
// Lets the lock go (tests that start the program twice in one process).
void plat_instance_unlock();
