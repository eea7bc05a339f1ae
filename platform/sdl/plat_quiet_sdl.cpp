#include "platform/sdl/plat_quiet_sdl.h"

#include "platform/plat_debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

// ALSA's error handler and the call that installs it, as the library
// declares them. SDL loads the library itself when it tries ALSA; it is
// reached here the same way, so the program never needs it to start.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void alsa_error(const char* file, int line, const char* function, int, const char* format, ...)
{
    char text[512];
    int n = std::snprintf(text, sizeof text - 1, "ALSA lib %s:%d:(%s) ", file ? file : "", line,
                          function ? function : "");
    if (n < 0 || n >= static_cast<int>(sizeof text) - 1)
        n = 0;
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + n, sizeof text - 1 - static_cast<std::size_t>(n), format ? format : "", args);
    va_end(args);
    std::size_t end = std::strlen(text);
    text[end] = '\n';
    text[end + 1] = '\0';
    plat_debug_output(text);
}

void quiet_alsa()
{
    const char* drivers = std::getenv("SDL_AUDIODRIVER");
    if (drivers && *drivers && !std::strstr(drivers, "alsa"))
        return;
    // Kept loaded for the rest of the run, so the handler outlives SDL's
    // own opening and closing of the library.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    auto set_handler = reinterpret_cast<AlsaSetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (set_handler)
        set_handler(alsa_error);
}

}  // namespace

void plat_sdl_quiet_libraries()
{
    // A level the user set is kept.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    quiet_alsa();
}
