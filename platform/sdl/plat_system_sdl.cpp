#include "platform/plat_system.h"

#include "platform/sdl/plat_sdl_failure.h"

bool plat_init()
{
    return SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0 || plat_sdl_failed("SDL");
}

void plat_shutdown()
{
    SDL_Quit();
}

const char* plat_backend_name()
{
    return "sdl";
}
