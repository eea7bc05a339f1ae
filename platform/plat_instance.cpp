#include "platform/plat_instance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

static int sLockFd = -1;

bool plat_instance_lock(const char* name)
{
    if (sLockFd >= 0)
        return false;
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || !*dir)
        dir = "/tmp";
    char path[4096];
    if (std::snprintf(path, sizeof path, "%s/%s.lock", dir, name) >= static_cast<int>(sizeof path))
        return false;
    // O_NOFOLLOW: in a shared /tmp another user's symbolic link must not be
    // opened in our name.
    int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        bool held = errno == EWOULDBLOCK;
        close(fd);
        return held;
    }
    sLockFd = fd;
    return false;
}

void plat_instance_unlock()
{
    if (sLockFd < 0)
        return;
    close(sLockFd);
    sLockFd = -1;
}
