// The gallery: a completed map's picture, shown until a key or button goes
// down or just over ten seconds pass, then a fade back to the map select.
#include "game/mode.h"
#include "game/mode_handlers.h"
#include "input/input_devices.h"
#include "platform/plat_clock.h"
#include "platform/plat_window.h"
#include "render/render_services.h"
#include "world/world_services.h"

#include <cstdio>

namespace {

constexpr u32 kGalleryMs = 10000;

}  // namespace

void mode_gallery_enter()
{
    char name[40];
    std::snprintf(name, sizeof name, "%u%u%u.COR", Zvk.DB.Tribe, Zvk.DB.Level, Zvk.DB.Map);
    gRender.pic_load(name);
    gRender.pic_show();
    gRender.render_present();
    // The wait pumps the window's events (they queue for the main loop) and
    // sleeps between polls until an event comes; a quit request ends it.
    u32 start = plat_ms_time();
    do {
        plat_pump_events();
        input_poll_devices(gShell.keys, gShell.joy_state);
    } while (!input_find_pressed_device() && plat_wait_event_within(start, kGalleryMs));
    gRender.screen_start_transition(1);
    gModeAfterFade = MODE_MAP_SELECT;
    gRender.screen_update_transition();
}

i32 mode_gallery_update()
{
    if (!gRender.screen_transition_running() || !gRender.screen_get_transition_done())
        return 0;
    gGameMode = gModeAfterFade;
    gRender.pic_free();
    return 1;
}
