// The main loop: an outer level once per game mode, an inner level that
// pumps messages and runs one timed frame per pass; the frame's draw and
// present, and the timed splash picture.
#include "app/app.h"
#include "core/mem_pools.h"
#include "display/disp_open.h"
#include "game/game_services.h"
#include "input/demo.h"
#include "input/input_devices.h"
#include "platform/plat_clock.h"
#include "platform/plat_input.h"
#include "platform/plat_quit.h"
#include "platform/plat_window.h"
#include "render/render_services.h"
#include "world/level.h"
#include "world/strat.h"

namespace {

constexpr i32 MODE_LEVEL_SETUP_FIRST = 2;  // modes 2 to 4 set a level up
constexpr i32 MODE_LEVEL_SETUP_LAST = 4;

// The quit message's code, the program's exit code; no other message's
// parameter may stand in for it.
u64 sQuitCode;

// True when the inner level must end.
bool run_frame()
{
    app_wait_frame(gGameMode == MODE_MAP_SELECT ? 60 : 30);
    mem_frame_reset();
    gRender.otable_clear();
    // The play mode queues its overlays after its handlers, and before them
    // too while a quit from the pause menu runs.
    if (gGameMode != MODE_PLAY || gPlayExitCode == PLAY_EXIT_QUIT_GAME || gPlayExitCode == PLAY_EXIT_QUIT_TO_MAP)
        gRender.screen_draw_overlays();
    if (gGameFlow.mode_frame() != 0)
        return true;
    if (gLeaveFrameLoop) {
        // A handler may have shut the program down and closed the display.
        if (gDisplayOpen) {
            gRender.render_clear_black();
            gRender.render_present();
        }
        gRender.otable_clear();
        return true;
    }
    if (gGameMode == MODE_PLAY)
        gRender.screen_draw_overlays();
    // The cursor is set where it stands; a failed read moves nothing.
    i32 x, y;
    if (plat_cursor_get_pos(&x, &y))
        plat_cursor_set_pos(x, y);
    if (!app_draw_and_present()) {
        app_shutdown();
        return true;
    }
    return false;
}

void run_frames()
{
    for (;;) {
        PlatMsg msg;
        if (plat_msg_peek(&msg)) {
            if (msg.kind == MSG_QUIT) {
                sQuitCode = msg.wparam;
                gGameMode = MODE_QUIT;
                gLeaveFrameLoop = 1;
                return;
            }
            plat_msg_dispatch(msg);
        } else if (gDisplayOpen && !gShutdownDone && gAppActive) {
            if (run_frame())
                return;
        } else {
            plat_msg_wait();
        }
        if (gLeaveFrameLoop)
            return;
    }
}

}  // namespace

i64 app_main_loop()
{
    sQuitCode = 0;
    while (!gShutdownDone && gGameMode != MODE_QUIT) {
        gGameFlow.mode_enter();
        gStratClock = 0;
        demo_load(gGameMode == MODE_DEMO);
        if (!gLeaveFrameLoop)
            run_frames();
        // A transition still running when its mode ends is dropped.
        gRender.screen_transition_stop();
    }
    return static_cast<i64>(sQuitCode);
}

bool app_restore_surfaces()
{
    return plat_restore_all(gDirectDraw) == PLAT_OK;
}

bool app_draw_and_present()
{
    if (gGameMode == MODE_QUIT)
        return true;
    // A lost surface that cannot be restored skips the frame; the next tries again.
    if (!gDisplayOpen || !app_restore_surfaces())
        return true;
    if (!gCameraStrat && gGameMode >= MODE_LEVEL_SETUP_FIRST && gGameMode <= MODE_LEVEL_SETUP_LAST) {
        gRender.render_clear_black();
        gRender.render_present();
        return true;
    }
    gRender.render_clear();
    if (!gRender.render_frame())
        return false;
    gRender.render_present();
    return true;
}

void app_show_splash(const char* file, u32 ms)
{
    // After a quit request the picture's wait would end at once.
    if (plat_quit_requested())
        return;
    gRender.pic_load(file);
    gRender.pic_show();
    gRender.render_present();
    gRender.pic_free();
    // The pump runs with every poll, so the window's messages wait in the
    // queue while the keyboard is read; between polls the wait sleeps until
    // an event comes. A quit request ends it.
    u32 start = plat_ms_time();
    do {
        plat_pump_events();
        input_poll_devices(gApp.keys, gApp.joy_state);
    } while (!(gApp.keys[KEY_ESCAPE] & KEY_PRESSED) && plat_wait_event_within(start, ms));
}
