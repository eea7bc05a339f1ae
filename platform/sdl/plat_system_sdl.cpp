#include "platform/plat_system.h"

#include "platform/plat_quit.h"
#include "platform/sdl/plat_quiet_sdl.h"
#include "platform/sdl/plat_sdl_failure.h"

bool plat_init()
{
    // Our own handlers, first of all: a signal before SDL starts would end
    // the process, and SDL's would make one event that a pump before the
    // window drops.
    plat_quit_watch_signals();
    plat_sdl_quiet_libraries();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0 || plat_sdl_failed("SDL");
}

void plat_shutdown()
{
    SDL_Quit();
    plat_quit_unwatch_signals();
}

const char* plat_backend_name()
{
    return "sdl";
}
