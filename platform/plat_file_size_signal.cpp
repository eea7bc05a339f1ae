/*
 * Ignores SIGXFSZ, so a write past the file size limit fails with EFBIG instead of killing the
 * process.
 */
#include "platform/plat_system.h"

#include <csignal>

void plat_ignore_file_size_signal()
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGXFSZ, &sa, nullptr);
}
