// A lost X display. Xlib answers a broken connection with exit(1), whose
// teardown of the libraries (OpenAL's among them) would run while the sound
// device's thread is still mixing through them. Our handler stops that
// thread first, lets the program say what happened, and ends the process
// without the teardown. Xlib is reached in the copy SDL loaded, so nothing
// links it and a run on another video driver never loads it.
#include "platform/plat_system.h"
#include "platform/sdl/plat_audio_sdl.h"
#include "platform/sdl/plat_x11_sdl.h"

#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// Xlib's I/O error handler and the call that installs it, as the library
// declares them; the display is only passed through.
struct XlibDisplay;
using XlibIoErrorHandler = int (*)(XlibDisplay* display);
using XlibSetIoErrorHandler = XlibIoErrorHandler (*)(XlibIoErrorHandler handler);

PlatDisplayLost sSay;
bool sWatching;

// Xlib ends the process itself if this returns, so it never does.
int display_lost(XlibDisplay*)
{
    plat_audio_sdl_halt();
    if (sSay) {
        try {
            sSay();
        } catch (...) {
        }
    }
    std::fflush(nullptr);
    _exit(1);
}

}  // namespace

void plat_set_display_lost(PlatDisplayLost say)
{
    sSay = say;
}

void plat_sdl_watch_x11()
{
    if (sWatching)
        return;
    // Kept open for the rest of the run: the handler is set in this copy of
    // the library, which SDL's own closing and reopening then keeps.
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return;
    auto set_handler = reinterpret_cast<XlibSetIoErrorHandler>(dlsym(library, "XSetIOErrorHandler"));
    if (!set_handler) {
        dlclose(library);
        return;
    }
    set_handler(display_lost);
    sWatching = true;
}
