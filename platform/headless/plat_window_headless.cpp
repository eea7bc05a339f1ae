// The window layer without a system: events come from the test's script,
// message boxes and the cursor's position calls are recorded.
#include "platform/headless/headless_window.h"

#include "platform/plat_clock.h"
#include "platform/plat_failure.h"
#include "platform/plat_input.h"
#include "platform/plat_quit.h"
#include "platform/plat_window_backend.h"

#include <string>
#include <vector>

namespace {

// A queued window message: kind and wparam go unchanged to plat_window_event when the pump
// delivers it.
struct Event {
    u32 kind;
    u64 wparam;
};

// One recorded message box; the strings are copies, so the caller's text need not outlive the
// call.
struct MessageBox {
    std::string text;
    std::string caption;
    PlatBoxIcon icon;
    bool owned;
};

bool sVideoFails;
bool sWindowFails;
bool sWindow;
// Filled by the headless_event_* calls and emptied by plat_be_pump in the order queued.
std::vector<Event> sEvents;
std::vector<MessageBox> sBoxes;
HeadlessPumpHook sHook;
void* sHookCtx;
i32 sCursorX;
i32 sCursorY;
// Two calls a frame: the first calls of a long headless run are enough.
constexpr size_t kCursorCallsKept = 4096;
std::vector<HeadlessCursorCall> sCursorCalls;

// Past kCursorCallsKept calls, further ones are dropped, so the count stops at 4096.
void cursor_call(char kind, i32 x, i32 y)
{
    if (sCursorCalls.size() < kCursorCallsKept)
        sCursorCalls.push_back({kind, x, y});
}

}  // namespace

// Returns every recorded and injected state to its start, the quit state included.
void headless_window_reset()
{
    sVideoFails = sWindowFails = sWindow = false;
    sEvents.clear();
    sBoxes.clear();
    sHook = nullptr;
    sHookCtx = nullptr;
    sCursorX = sCursorY = 0;
    sCursorCalls.clear();
    plat_quit_forget();
}

void headless_video_fail(bool failing) { sVideoFails = failing; }
void headless_window_fail(bool failing) { sWindowFails = failing; }

void headless_event_focus(bool gained)
{
    // A focus change queues two messages, MSG_ACTIVATE then MSG_ACTIVATE_APP, with the same flag.
    sEvents.push_back({MSG_ACTIVATE, gained});
    sEvents.push_back({MSG_ACTIVATE_APP, gained});
}

void headless_event_close()
{
    sEvents.push_back({MSG_CLOSE, 0});
}

void headless_event_key(u32 code, bool down, bool alt)
{
    // With alt, any code becomes a system key down or up; without it, only an F6 press is queued
    // and everything else is dropped.
    if (alt)
        sEvents.push_back({down ? MSG_SYS_KEY_DOWN : MSG_SYS_KEY_UP, code});
    else if (down && code == KEY_F6)
        sEvents.push_back({MSG_KEY_DOWN, code});
}

void headless_set_pump_hook(HeadlessPumpHook hook, void* ctx)
{
    sHook = hook;
    sHookCtx = ctx;
}

bool headless_window_exists() { return sWindow; }

i32 headless_message_box_count() { return static_cast<i32>(sBoxes.size()); }

const char* headless_message_box_text(i32 i)
{
    // An out-of-range index reads as an empty string; the caption, icon, owned and cursor-call
    // readers below fall back the same way to empty, plain, false and a value-initialized call.
    return i >= 0 && i < headless_message_box_count() ? sBoxes[i].text.c_str() : "";
}

const char* headless_message_box_caption(i32 i)
{
    return i >= 0 && i < headless_message_box_count() ? sBoxes[i].caption.c_str() : "";
}

PlatBoxIcon headless_message_box_icon(i32 i)
{
    return i >= 0 && i < headless_message_box_count() ? sBoxes[i].icon : PLAT_BOX_PLAIN;
}

bool headless_message_box_owned(i32 i)
{
    return i >= 0 && i < headless_message_box_count() && sBoxes[i].owned;
}

void headless_cursor_place(i32 x, i32 y)
{
    sCursorX = x;
    sCursorY = y;
}

i32 headless_cursor_call_count() { return static_cast<i32>(sCursorCalls.size()); }

HeadlessCursorCall headless_cursor_call(i32 i)
{
    return i >= 0 && i < headless_cursor_call_count() ? sCursorCalls[i] : HeadlessCursorCall{};
}

// --- back end --------------------------------------------------------------------

bool plat_be_video_probe()
{
    if (sVideoFails)
        plat_failure_note("headless video", "injected failure");
    return !sVideoFails;
}

const char* plat_be_video_driver()
{
    return "headless";
}

void plat_be_screen_rect(i32* x, i32* y, i32* width, i32* height)
{
    *x = 0;
    *y = 0;
    *width = 640;
    *height = 480;
}

bool plat_be_window_create(const char*, i32, i32, i32, i32)
{
    // The window exists afterwards unless failure was injected, and a failure is noted through
    // plat_failure_note.
    sWindow = !sWindowFails;
    if (!sWindow)
        plat_failure_note("headless window", "injected failure");
    return sWindow;
}

void plat_be_window_destroy() { sWindow = false; }

void plat_be_pump()
{
    // The hook runs first, so events it queues are delivered by this same pump.
    if (sHook)
        sHook(sHookCtx);
    std::vector<Event> events;
    // Swapping out the queue means events queued while these are handled wait for the next pump,
    // and the loop never walks a vector that is growing.
    events.swap(sEvents);
    for (const Event& e : events)
        plat_window_event(e.kind, e.wparam);
}

// Nothing can arrive while a headless program waits: it returns to be
// pumped at once.
void plat_be_wait() {}

// A test's pump hook acts between sleeps, so one sleep is a millisecond at
// most; on the manual clock it moves the clock on by that.
bool plat_be_wait_event(u32 ms)
{
    // Any wait of 1 ms or more sleeps exactly 1 ms, and 0 sleeps 0: a call with 16 sleeps once,
    // and the return tells the caller whether an event is waiting.
    plat_sleep_ms(ms < 1 ? ms : 1);
    return !sEvents.empty();
}

bool plat_be_quit_pending() { return false; }

bool plat_be_message_box(const char* text, const char* caption, PlatBoxIcon icon, bool owned)
{
    // Recorded instead of shown, and it reports success every time.
    sBoxes.push_back({text, caption, icon, owned});
    return true;
}

void plat_be_cursor_visible(bool) {}

bool plat_be_cursor_get_pos(i32* x, i32* y)
{
    *x = sCursorX;
    *y = sCursorY;
    // Each read is recorded as 'g' with the position returned.
    cursor_call('g', sCursorX, sCursorY);
    return true;
}

bool plat_be_cursor_set_pos(i32 x, i32 y)
{
    // The new position is what the next get returns; the call is recorded as 's'.
    sCursorX = x;
    sCursorY = y;
    cursor_call('s', x, y);
    return true;
}
