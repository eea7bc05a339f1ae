// The program's entry point.
#include "platform/plat_system.h"
#include "shell/addr_space.h"
#include "shell/mem_pools.h"

#include <cstdio>

// Starts the platform layer and the address space, prints the back end and the address-space size,
// then tears down in reverse order; returns 1 if either start-up step fails.
int main()
{
    if (!plat_init() || !addr_space_init()) {
        std::fprintf(stderr, "ostrevane: cannot start the platform layer\n");
        return 1;
    }
    mem_frame_create();
    std::printf("ostrevane: %s back end, address space of %u bytes\n", plat_backend_name(), addr_space_size());
    mem_frame_destroy();
    addr_space_shutdown();
    plat_shutdown();
    return 0;
}
