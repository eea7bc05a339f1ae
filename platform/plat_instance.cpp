#include "platform/plat_instance.h"

#include "platform/plat_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
    // The writer walks to its folder, makes what is missing there and opens
    // it relative to what it checked; a link at the name is never followed,
    // nor a file with a second name, through which someone else could hold
    // the lock (where the system lets anyone link to a file they can read).
    int fd = plat_open_lock(path.c_str(), why);
    if (fd < 0)
        return PLAT_INSTANCE_FAILED;
    struct stat st;
    const char* refused = nullptr;
    if (fstat(fd, &st) != 0)
        refused = std::strerror(errno);
    // Someone else's file would let its owner decide whether we run.
    else if (st.st_uid != geteuid())
        refused = "belongs to another user";
    if (refused) {
        close(fd);
        return failed(path, refused, why);
    }
    // Two names of one file: a second flock of this process would find it
    // held by the first.
    for (int i = 0; i < sLockCount; i++) {
        if (sLocks[i].dev == st.st_dev && sLocks[i].ino == st.st_ino) {
            close(fd);
            return PLAT_INSTANCE_TAKEN;
        }
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(fd);
        return err == EWOULDBLOCK ? PLAT_INSTANCE_HELD : failed(path, std::strerror(err), why);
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
