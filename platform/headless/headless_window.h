#pragma once
// Scripting the headless window layer: system events that arrive at the next
// pump, failures of the video layer and the window, the message boxes shown
// so far and the cursor.
#include "platform/plat_window.h"

// No window, no events, no failures, no message boxes, no pump hook, no
// quit request; the cursor at (0, 0) with no calls recorded.
void headless_window_reset();
void headless_video_fail(bool failing);
void headless_window_fail(bool failing);

// Events delivered by the next pump, in the order given.
void headless_event_focus(bool gained);
void headless_event_close();
// A key the window sees: with Alt held, or F6 without.
void headless_event_key(u32 code, bool down, bool alt);

// Called at the start of every pump (and wait), so that a test can act at a
// given moment of a run: press a key, move the clock, take the focus away.
using HeadlessPumpHook = void (*)(void* ctx);
void headless_set_pump_hook(HeadlessPumpHook hook, void* ctx);

// Whether the back end's window exists.
bool headless_window_exists();

i32 headless_message_box_count();
// The text and caption of box i (0 the first shown), "" when there is none.
const char* headless_message_box_text(i32 i);
const char* headless_message_box_caption(i32 i);
// Box i's icon, and whether it was shown above the window.
PlatBoxIcon headless_message_box_icon(i32 i);
bool headless_message_box_owned(i32 i);

// The cursor where the user left it.
void headless_cursor_place(i32 x, i32 y);
// The program's cursor-position calls, in order (the first 4096 since the
// reset): a read ('g') with the position it gave, or a move ('s') with the
// position asked for.
struct HeadlessCursorCall {
    char kind;
    i32 x;
    i32 y;
};
i32 headless_cursor_call_count();
HeadlessCursorCall headless_cursor_call(i32 i);
