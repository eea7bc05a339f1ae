#include "platform/plat_system.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool plat_keep_std_descriptors()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number is `fd` itself, since those below it are open.
        int null = open("/dev/null", O_RDWR);
        if (null < 0)
            return false;
        if (null != fd) {
            bool moved = dup2(null, fd) == fd;
            close(null);
            if (!moved)
                return false;
        }
    }
    return true;
}
