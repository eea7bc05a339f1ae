// The end of the run on an X display that fails: the connection lost, or
// a request the server refused (another client destroyed the window under
// us). Xlib answers both with exit(1), whose teardown of the libraries
// (OpenAL's among them) would run while the sound device's thread is still
// mixing through them. Our handlers stop that thread first, let the program
// say what happened, and end the process without the teardown. Xlib is
// reached in the copy SDL loaded, so nothing links it and a run on another
// video driver never loads it.
#include "platform/plat_system.h"
#include "platform/sdl/plat_audio_sdl.h"
#include "platform/sdl/plat_x11_sdl.h"

#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// Xlib's handlers, the calls that install them and the one that names an
// error, as the library declares them; the display is only passed through.
struct XlibDisplay;
struct XlibErrorEvent {
    int type;
    XlibDisplay* display;
    unsigned long resource;
    unsigned long serial;
    unsigned char error_code;
    unsigned char request_code;
    unsigned char minor_code;
};
using XlibIoErrorHandler = int (*)(XlibDisplay* display);
using XlibSetIoErrorHandler = XlibIoErrorHandler (*)(XlibIoErrorHandler handler);
using XlibErrorHandler = int (*)(XlibDisplay* display, XlibErrorEvent* error);
using XlibSetErrorHandler = XlibErrorHandler (*)(XlibErrorHandler handler);
using XlibGetErrorText = int (*)(XlibDisplay* display, int code, char* text, int size);

PlatDisplayFailed sSay;
XlibGetErrorText sErrorText;
bool sWatching;

[[noreturn]] void end_run(const char* what)
{
    plat_audio_sdl_halt();
    if (sSay) {
        try {
            sSay(what);
        } catch (...) {
        }
    }
    std::fflush(nullptr);
    _exit(1);
}

// Xlib ends the process itself if this returns, so it never does.
int display_lost(XlibDisplay*)
{
    end_run("the display was lost");
}

// Reached only by the errors nobody asked to see: SDL catches those it
// provokes on purpose with a handler of its own for the while, and puts
// this one back. Xlib's text is the error's name, then what it means.
int display_refused(XlibDisplay* display, XlibErrorEvent* error)
{
    char text[128] = "";
    sErrorText(display, error->error_code, text, sizeof text);
    int name = 0;
    while (name < int(sizeof text) - 1 && text[name] != '\0' && text[name] != ' ' && text[name] != ',')
        ++name;
    char what[192];
    std::snprintf(what, sizeof what, "the display reported an error (%.*s)", name, text);
    end_run(what);
}

}  // namespace

void plat_set_display_failed(PlatDisplayFailed say)
{
    sSay = say;
}

void plat_sdl_watch_x11()
{
    if (sWatching)
        return;
    // Kept open for the rest of the run: the handlers are set in this copy
    // of the library, which SDL's own closing and reopening then keeps.
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return;
    auto set_io_handler = reinterpret_cast<XlibSetIoErrorHandler>(dlsym(library, "XSetIOErrorHandler"));
    auto set_handler = reinterpret_cast<XlibSetErrorHandler>(dlsym(library, "XSetErrorHandler"));
    sErrorText = reinterpret_cast<XlibGetErrorText>(dlsym(library, "XGetErrorText"));
    if (!set_io_handler || !set_handler || !sErrorText) {
        dlclose(library);
        return;
    }
    set_io_handler(display_lost);
    // In place of SDL's own, which puts the desktop's display mode back and
    // then hands the error to Xlib's exit; this program never changes the
    // mode.
    set_handler(display_refused);
    sWatching = true;
}
