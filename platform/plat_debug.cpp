#include "platform/plat_debug.h"

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static PlatDebugHook sHook;

void plat_debug_output(const char* line)
{
    if (sHook) {
        sHook(line);
        return;
    }
    static const bool to_stderr = std::getenv("OSTREVANE_DEBUG") != nullptr;
    if (to_stderr)
        std::fputs(line, stderr);
}

void plat_debug_set_hook(PlatDebugHook hook)
{
    sHook = hook;
}

std::FILE* plat_log_open(const char* path, bool truncate)
{
    // O_NONBLOCK: a pipe without a reader fails here instead of waiting.
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (truncate && ftruncate(fd, 0) != 0)) {
        close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "a");
    if (!f)
        close(fd);
    return f;
}
