#pragma once
// What the window layer's shared code needs of a back end.
#include "platform/plat_window.h"

bool plat_be_video_probe();
void plat_be_screen_rect(i32* x, i32* y, i32* width, i32* height);
const char* plat_be_video_driver();
// The back end's window; false when it cannot be made.
bool plat_be_window_create(const char* title, i32 x, i32 y, i32 width, i32 height);
void plat_be_window_destroy();
// Drains the system's events.
void plat_be_pump();
// Returns once an event waits in the system's queue (it stays there for the
// next pump) or a quit is requested; at once when the back end cannot block.
void plat_be_wait();
// Sleeps until an event waits in the system's queue (it stays there) or
// `ms` milliseconds have passed; true when an event waits.
bool plat_be_wait_event(u32 ms);
// True when a close waits in the system's queue, not yet pumped.
bool plat_be_quit_pending();
// False when no box could be shown; `owned` puts it above the back end's
// window.
bool plat_be_message_box(const char* text, const char* caption, PlatBoxIcon icon, bool owned);
void plat_be_cursor_visible(bool visible);
bool plat_be_cursor_get_pos(i32* x, i32* y);
bool plat_be_cursor_set_pos(i32 x, i32 y);

// The back ends' event translation: queues a message for the window, when
// there is one.
void plat_window_event(u32 kind, u64 wparam);
