#include "platform/plat_system.h"

#include "platform/plat_quit.h"

// Test programs keep the default signals; a test that wants them watched
// says so (plat_quit_watch_signals).
bool plat_init()
{
    plat_quit_forget();
    return true;
}

void plat_shutdown() {}

const char* plat_backend_name()
{
    return "headless";
}

// No display here to fail.
void plat_set_display_failed(PlatDisplayFailed) {}
