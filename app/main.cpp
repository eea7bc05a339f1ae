// The program's entry point: the platform layer and the address space, then
// the application.
#include "app/app.h"
#include "core/addr_space.h"
#include "platform/plat_failure.h"
#include "platform/plat_system.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // Nothing can be said when even /dev/null cannot be opened.
    if (!plat_keep_std_descriptors())
        return 1;
    if (!plat_init() || !addr_space_init()) {
        std::fprintf(stderr, "ostrevane: cannot start the platform layer\nostrevane: %s\n", plat_failure_text());
        return 1;
    }
    i32 result = WinMain(argc, argv);
    addr_space_shutdown();
    plat_shutdown();
    return app_exit_status(result);
}
