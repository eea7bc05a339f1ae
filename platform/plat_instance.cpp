#include "platform/plat_instance.h"

#include "platform/plat_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One lock for each folder a copy writes to, and the per-user one.
constexpr int kMaxLocks = 4;

struct HeldLock {
    int fd;
    dev_t dev;
    ino_t ino;
};

HeldLock sLocks[kMaxLocks];
int sLockCount;
std::string sSharedDir = "/tmp";

PlatInstanceLock failed(const std::string& path, const char* reason, std::string* why)
{
    *why = path + ": " + reason;
    return PLAT_INSTANCE_FAILED;
}

PlatInstanceLock lock_file(const std::string& path, std::string* why)
{
    if (sLockCount == kMaxLocks)
        return failed(path, "too many locks", why);
    // The writer walks to its folder, makes what is missing there and takes
    // the lock relative to what it checked: only the player's file that no
    // one else could have opened counts as one, anything else at the name
    // is refused or replaced by a new one.
    bool held = false;
    int fd = plat_open_lock(path.c_str(), &held, why);
    if (fd < 0)
        return PLAT_INSTANCE_FAILED;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        return failed(path, std::strerror(err), why);
    }
    if (held) {
        // The same file by another path: this process's own lock holds it.
        bool ours = false;
        for (int i = 0; i < sLockCount; i++)
            ours |= sLocks[i].dev == st.st_dev && sLocks[i].ino == st.st_ino;
        close(fd);
        return ours ? PLAT_INSTANCE_TAKEN : PLAT_INSTANCE_HELD;
    }
    sLocks[sLockCount++] = {fd, st.st_dev, st.st_ino};
    return PLAT_INSTANCE_TAKEN;
}

}  // namespace

PlatInstanceLock plat_instance_lock_in(const char* folder, const char* name, std::string* why)
{
    std::string path = std::string(folder);
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return lock_file(path, why);
}

PlatInstanceLock plat_instance_lock_session(const char* name, std::string* why)
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    std::string runtime_why;
    if (dir && *dir == '/') {
        PlatInstanceLock got = lock_file(std::string(dir) + "/" + name + ".lock", &runtime_why);
        if (got != PLAT_INSTANCE_FAILED)
            return got;
    }
    PlatInstanceLock got = lock_file(sSharedDir + "/" + name + "-" + std::to_string(geteuid()) + ".lock", why);
    if (got == PLAT_INSTANCE_FAILED && !runtime_why.empty())
        *why = runtime_why + "; " + *why;
    return got;
}

void plat_instance_set_shared_dir(const char* dir)
{
    sSharedDir = dir ? dir : "/tmp";
}

void plat_instance_unlock()
{
    for (int i = 0; i < sLockCount; i++)
        close(sLocks[i].fd);
    sLockCount = 0;
}
