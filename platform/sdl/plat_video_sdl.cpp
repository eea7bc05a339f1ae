// SDL's video subsystem: which driver it may choose, and its one start for
// the whole run. Unless SDL_VIDEODRIVER names a driver, SDL may choose only
// the drivers of a display the environment names: its own list ends with
// the offscreen driver, which would take over unseen whenever the display
// could not be opened. Started once and kept until plat_shutdown, the video
// subsystem holds one connection to the display: an X server with no other
// client resets when its last connection closes, and a connection opened
// during the reset fails.
#include "platform/plat_quit.h"
#include "platform/plat_window_backend.h"
#include "platform/sdl/plat_sdl_failure.h"
#include "platform/sdl/plat_window_sdl.h"
#include "platform/sdl/plat_x11_sdl.h"

#include <cstdlib>
#include <cstring>

namespace {

// Tries of the video start: a display that was resetting takes one more.
constexpr int kStartTries = 3;
constexpr Uint32 kRetryMs = 100;

bool named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

bool start_video()
{
    if (!named("SDL_VIDEODRIVER")) {
        std::string drivers = plat_sdl_display_drivers();
        if (drivers.empty()) {
            plat_failure_note("no display",
                              "set DISPLAY or WAYLAND_DISPLAY, or SDL_VIDEODRIVER=offscreen to run unseen");
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    for (int i = 1;; ++i) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            // Set after SDL's own start, so the handler is ours.
            if (std::strcmp(plat_be_video_driver(), "x11") == 0)
                plat_sdl_watch_x11();
            return true;
        }
        if (i == kStartTries || plat_quit_requested())
            return plat_sdl_failed("SDL video");
        for (Uint32 waited = 0; waited < kRetryMs && !plat_quit_requested(); waited += kWaitSliceMs)
            SDL_Delay(kWaitSliceMs);
    }
}

}  // namespace

std::string plat_sdl_display_drivers()
{
    std::string list;
    if (named("DISPLAY"))
        list = "x11";
    if (named("WAYLAND_DISPLAY"))
        list += list.empty() ? "wayland" : ",wayland";
    return list;
}

bool plat_be_video_probe()
{
    return SDL_WasInit(SDL_INIT_VIDEO) || start_video();
}

void plat_be_screen_rect(i32* x, i32* y, i32* width, i32* height)
{
    SDL_Rect r = {0, 0, 640, 480};
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDisplayBounds(0, &r) != 0)
        r = {0, 0, 640, 480};
    *x = r.x;
    *y = r.y;
    *width = r.w;
    *height = r.h;
}

const char* plat_be_video_driver()
{
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver ? driver : "";
}
