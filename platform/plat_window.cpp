// The message queue, dispatch and the default procedure, shared by the back
// ends; the window and the events themselves are the back end's.
#include "platform/plat_window.h"

#include "platform/plat_clock.h"
#include "platform/plat_input.h"
#include "platform/plat_quit.h"
#include "platform/plat_window_backend.h"

#include <cstdio>
#include <cstring>

struct PlatWindow {
    PlatWindowProc proc;
    bool alive;
};

namespace {

PlatWindow sWindow;

// Room for minutes of key repeats while a long splash picture keeps the main
// loop away; a full queue drops the newest message, as the system's does.
constexpr u32 kQueueSize = 4096;
PlatMsg sQueue[kQueueSize];
u32 sHead;
u32 sCount;
bool sQuitPosted;
i32 sQuitCode;

i32 sCursorCount;

// A signal is a close from the system like the window manager's.
void pump()
{
    plat_be_pump();
    if (plat_quit_take_signal())
        plat_window_event(MSG_CLOSE, 0);
}

}  // namespace

bool plat_video_probe()
{
    return plat_be_video_probe();
}

const char* plat_video_driver()
{
    return plat_be_video_driver();
}

void plat_screen_rect(i32* x, i32* y, i32* width, i32* height)
{
    plat_be_screen_rect(x, y, width, height);
}

PlatWindow* plat_window_create(const char* title, i32 x, i32 y, i32 width, i32 height, PlatWindowProc proc)
{
    if (sWindow.alive || !plat_be_window_create(title, x, y, width, height))
        return nullptr;
    sWindow = {proc, true};
    sHead = sCount = 0;
    sQuitPosted = false;
    // A close that came before the window (a signal early in start-up)
    // is the window's first message.
    if (plat_quit_take_signal() || plat_quit_requested())
        plat_msg_post(&sWindow, MSG_CLOSE, 0, 0);
    return &sWindow;
}

void plat_window_destroy(PlatWindow* window)
{
    if (window != &sWindow || !sWindow.alive)
        return;
    sWindow.proc(window, MSG_DESTROY, 0, 0);
    sWindow.alive = false;
    plat_be_window_destroy();
}

PlatWindow* plat_main_window()
{
    return sWindow.alive ? &sWindow : nullptr;
}

void plat_pump_events()
{
    pump();
}

void plat_msg_post(PlatWindow* window, u32 kind, u64 wparam, i64 lparam)
{
    if (sCount == kQueueSize)
        return;
    sQueue[(sHead + sCount) % kQueueSize] = {window, kind, wparam, lparam};
    sCount++;
}

void plat_window_event(u32 kind, u64 wparam)
{
    if (kind == MSG_CLOSE)
        plat_quit_request();
    if (sWindow.alive)
        plat_msg_post(&sWindow, kind, wparam, 0);
}

void plat_msg_post_quit(i32 code)
{
    sQuitPosted = true;
    sQuitCode = code;
}

bool plat_msg_peek(PlatMsg* out)
{
    if (sCount == 0)
        pump();
    if (sCount > 0) {
        *out = sQueue[sHead];
        sHead = (sHead + 1) % kQueueSize;
        sCount--;
        return true;
    }
    if (sQuitPosted) {
        sQuitPosted = false;
        *out = {nullptr, MSG_QUIT, static_cast<u64>(sQuitCode), 0};
        return true;
    }
    return false;
}

void plat_msg_wait()
{
    if (sCount == 0 && !sQuitPosted) {
        plat_be_wait();
        pump();
    }
}

void plat_wait_event(u32 ms)
{
    if (!plat_quit_requested())
        plat_be_wait_event(ms < kWaitSliceMs ? ms : kWaitSliceMs);
}

bool plat_wait_event_within(u32 start_ms, u32 limit_ms)
{
    u32 elapsed = plat_ms_time() - start_ms;
    if (elapsed > limit_ms || plat_quit_requested())
        return false;
    // The wait is over one millisecond after the limit.
    u32 left = limit_ms - elapsed;
    plat_wait_event(left < kWaitSliceMs ? left + 1 : kWaitSliceMs);
    return true;
}

i64 plat_msg_dispatch(const PlatMsg& msg)
{
    if (msg.window != &sWindow || !sWindow.alive)
        return 0;
    return sWindow.proc(msg.window, msg.kind, msg.wparam, msg.lparam);
}

i64 plat_default_proc(PlatWindow* window, u32 kind, u64 wparam, i64 lparam)
{
    if (kind == MSG_CLOSE)
        plat_window_destroy(window);
    else if (kind == MSG_SYS_KEY_DOWN && wparam == KEY_F4)
        plat_msg_post(window, MSG_CLOSE, 0, 0);
    return 0;
}

// On standard error every line of the text carries the caption, so each
// reads on its own in a log.
void plat_message_box(const char* text, const char* caption, PlatBoxIcon icon, PlatWindow* owner)
{
    bool owned = owner && owner == &sWindow && sWindow.alive;
    if (plat_be_message_box(text, caption, icon, owned))
        return;
    do {
        const char* end = std::strchr(text, '\n');
        int length = end ? static_cast<int>(end - text) : static_cast<int>(std::strlen(text));
        std::fprintf(stderr, "%s: %.*s\n", caption, length, text);
        text = end ? end + 1 : nullptr;
    } while (text);
}

i32 plat_cursor_show(bool show)
{
    sCursorCount += show ? 1 : -1;
    plat_be_cursor_visible(sCursorCount >= 0);
    return sCursorCount;
}

bool plat_cursor_get_pos(i32* x, i32* y)
{
    return plat_be_cursor_get_pos(x, y);
}

bool plat_cursor_set_pos(i32 x, i32 y)
{
    return plat_be_cursor_set_pos(x, y);
}
