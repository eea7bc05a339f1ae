#include "platform/plat_system.h"

bool plat_init()
{
    return true;
}

void plat_shutdown() {}

const char* plat_backend_name()
{
    return "headless";
}
