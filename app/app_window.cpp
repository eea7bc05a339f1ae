// The window procedure, its message filter and the F6 screenshot.
#include "app/app.h"
#include "core/debug.h"
#include "display/disp_open.h"
#include "display/screen_capture.h"
#include "game/game_services.h"
#include "input/input_devices.h"
#include "platform/plat_files.h"
#include "platform/plat_input.h"

#include <cstdio>
#include <string>

u32 gCaptureCount;

namespace {

constexpr u32 kQuitCommand = 2;

void hide_cursor()
{
    while (plat_cursor_show(false) > 0) {
    }
}

// The first free "capture%d.tga": a name anything has (a file, a link, a
// FIFO) is taken, asked without opening it. The number advances even when
// the write fails, so a failing capture never blocks the next.
void take_screenshot()
{
    char name[32];
    for (;;) {
        std::snprintf(name, sizeof name, "capture%d.tga", static_cast<int>(gCaptureCount));
        if (!plat_path_taken(name))
            break;
        gCaptureCount++;
    }
    std::string why;
    if (!screen_capture_tga(name, gDirectDraw, gRenderTarget, &why)) {
        debug_print("WinMain: capture failed (ncap = %d)", static_cast<int>(gCaptureCount));
        debug_print("%s", why.c_str());
    }
    gCaptureCount++;
}

}  // namespace

bool cursor_message_filter(u8* handled, i64* result, PlatWindow* window, u32 kind, u64 wparam, i64)
{
    *handled = 0;
    if (!gMessageFilterOn)
        return true;
    if (kind == MSG_ACTIVATE) {
        hide_cursor();
        plat_msg_post(window, MSG_USER, wparam != 0, 0);
    } else if (kind == MSG_ACTIVATE_APP) {
        hide_cursor();
        gAppActive = wparam != 0;
        // Time spent away must not turn into catch-up ticks.
        if (!gAppActive)
            app_reset_frame_clock();
        plat_msg_post(window, MSG_USER, wparam, 0);
    }
    *result = 0;
    return true;
}

i64 app_window_proc(PlatWindow* window, u32 kind, u64 wparam, i64 lparam)
{
    u8 handled;
    i64 result;
    cursor_message_filter(&handled, &result, window, kind, wparam, lparam);
    if (handled)
        return result;
    switch (kind) {
    case MSG_SYS_KEY_DOWN:
    case MSG_SYS_KEY_UP:
        // Alt+Tab and Alt+F4 reach the system; other Alt keys do nothing.
        if (wparam == KEY_TAB || wparam == KEY_F4)
            break;
        return 0;
    case MSG_DESTROY:
        app_shutdown();
        break;
    case MSG_KEY_DOWN:
        if (wparam == KEY_F6)
            take_screenshot();
        break;
    case MSG_COMMAND:
        if ((wparam & 0xFFFF) == kQuitCommand) {
            gGameMode = MODE_QUIT;
            gLeaveFrameLoop = 1;
            app_shutdown();
        }
        return 0;
    case MSG_USER:
        input_set_acquired(wparam == 0);
        break;
    default:
        break;
    }
    return plat_default_proc(window, kind, wparam, lparam);
}
