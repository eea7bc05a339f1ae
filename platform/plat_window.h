#pragma once
// The program's one window and its message queue, message boxes and the
// mouse cursor. One event pump drains the system's events: window events
// become messages here, key and joystick events go to the input devices,
// so neither side loses what the other reads.
#include "platform/plat_types.h"

enum PlatMsgKind : u32 {
    MSG_NONE,
    MSG_CLOSE,         // the user, the window manager or a signal asks the program to close
    MSG_DESTROY,       // sent (never posted) by plat_window_destroy
    MSG_ACTIVATE,      // wparam 1: the window got the focus, 0: it lost it
    MSG_ACTIVATE_APP,  // the same for the program as a whole
    MSG_KEY_DOWN,      // wparam a scan code; only the keys the window acts on, repeats included
    MSG_SYS_KEY_DOWN,  // a key pressed with Alt held; wparam its scan code (0 for one without)
    MSG_SYS_KEY_UP,
    MSG_COMMAND,       // low word of wparam: the command
    MSG_USER,          // the program's own message
    MSG_QUIT,          // wparam the exit code; only plat_msg_post_quit makes it
};

struct PlatWindow;

struct PlatMsg {
    PlatWindow* window;  // null for the quit message
    u32 kind;
    u64 wparam;
    i64 lparam;
};

// The window procedure: every message for the window goes through it.
using PlatWindowProc = i64 (*)(PlatWindow* window, u32 kind, u64 wparam, i64 lparam);

// Starts the video layer for the rest of the run; false when it cannot
// start, the cause noted (plat_failure.h), "no display: ..." when the
// environment names none.
bool plat_video_probe();
// The video driver in use ("x11", "wayland", "offscreen", ...; "headless"
// in the headless back end); "" while the video layer is not started.
const char* plat_video_driver();
// The primary screen's bounds.
void plat_screen_rect(i32* x, i32* y, i32* width, i32* height);

// A borderless window, hidden until the display shows it; null on failure.
PlatWindow* plat_window_create(const char* title, i32 x, i32 y, i32 width, i32 height, PlatWindowProc proc);
// Sends MSG_DESTROY to the procedure, then destroys the window; messages
// still queued for it are dropped. Nothing happens for a window that is gone.
void plat_window_destroy(PlatWindow* window);
// The window, or null when there is none.
PlatWindow* plat_main_window();

// Drains the system's events into the queue and the input devices.
void plat_pump_events();
// Takes the oldest message; false when none is waiting. The quit message
// comes after every other message.
bool plat_msg_peek(PlatMsg* out);
// Returns when a message is waiting or a quit is requested (the headless
// back end returns at once).
void plat_msg_wait();
// Sleeps until an event arrives for the pump, a quit is requested or `ms`
// milliseconds have passed, and never longer than kWaitSliceMs, so a signal
// (which wakes no sleep) is seen within that: a wait calls it in a loop
// that checks its own time. The events are left for the caller's next pump.
// The headless back end sleeps a millisecond at most (a test's pump hook
// acts between its sleeps).
void plat_wait_event(u32 ms);
inline constexpr u32 kWaitSliceMs = 20;
// The step of a wait that lasts until more than `limit_ms` milliseconds
// have passed since `start_ms` (plat_ms_time): false at once when they have
// or a quit is requested, else true after plat_wait_event.
bool plat_wait_event_within(u32 start_ms, u32 limit_ms);
void plat_msg_post(PlatWindow* window, u32 kind, u64 wparam, i64 lparam);
void plat_msg_post_quit(i32 code);
// Hands the message to its window's procedure; 0 when the window is gone.
i64 plat_msg_dispatch(const PlatMsg& msg);
// What a window does with a message its procedure does not handle: a close
// destroys the window; Alt+F4 asks for a close.
i64 plat_default_proc(PlatWindow* window, u32 kind, u64 wparam, i64 lparam);

// A message box's icon: none, or the stop sign of an error that ends the
// program.
enum PlatBoxIcon : u32 {
    PLAT_BOX_PLAIN,
    PLAT_BOX_STOP,
};

// A message box with one button, above `owner` (null: no owner window); on
// standard error, "CAPTION: LINE" for each line of the text, when no box can
// be shown.
void plat_message_box(const char* text, const char* caption, PlatBoxIcon icon, PlatWindow* owner);

// The cursor's display count: shown while it is 0 or more. Returns the new
// count.
i32 plat_cursor_show(bool show);
// The cursor's position on the screen; false when the system cannot tell.
bool plat_cursor_get_pos(i32* x, i32* y);
// Moves the cursor to a position on the screen; false when the system does
// not let the program move it.
bool plat_cursor_set_pos(i32 x, i32 y);
