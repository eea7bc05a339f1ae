#pragma once
// The application shell: start-up, the window procedure, the main loop,
// frame pacing and the orderly shut-down.
#include "core/frame_clock.h"
#include "platform/plat_types.h"
#include "platform/plat_window.h"

struct AppState {
    PlatWindow* window;
    // The frame's keyboard, by scan code, bit 7 set while down; cleared by the
    // game-mode controller each frame and filled by input_poll_devices.
    u8 keys[256];
    // The joystick state that follows it; input_poll_devices leaves it alone.
    u8 joy_state[80];
};

extern AppState gApp;
// Set by app_shutdown; the main loop ends and no frame runs once it is set.
extern u8 gShutdownDone;
// 1 while the program has the focus; frames run only then.
extern u8 gAppActive;
// 0 until start-up has loaded the settings; the message filter waits for it.
extern u8 gMessageFilterOn;
// Number of the next screenshot file, "capture%d.tga".
extern u32 gCaptureCount;

// The whole run: start-up, the main loop, the closing slideshow. Returns the
// last message's wparam (0 after the quit message of app_shutdown), or 0
// when start-up fails or another copy runs; gAppEnd tells which.
i32 WinMain(i32 argc, char** argv);

// How the last WinMain ended.
enum AppEnd : u32 {
    APP_END_RAN,
    APP_END_STARTUP_FAILED,   // a start-up step failed and said why
    APP_END_ALREADY_RUNNING,  // another copy holds the instance lock
    APP_END_LOAD_FAILED,      // a wad the game needed failed to load; a box said which
};
extern u32 gAppEnd;
// The program's exit status after WinMain returned `result`: the result
// after a run, 1 when start-up or a wad load failed, 2 when another copy
// runs (this one did not start either).
i32 app_exit_status(i32 result);

// True when another copy of the program holds the instance lock.
bool app_already_running();
// True when the video layer starts on this machine.
bool app_check_directx7();
// The window over the whole screen; false when it cannot be made.
bool app_create_window();
i64 app_window_proc(PlatWindow* window, u32 kind, u64 wparam, i64 lparam);
// Runs first in the window procedure. Sets *handled when the procedure must
// return *result at once; always returns true.
bool cursor_message_filter(u8* handled, i64* result, PlatWindow* window, u32 kind, u64 wparam, i64 lparam);
// The orderly shut-down; runs once, whoever calls it.
void app_shutdown();

// --- main loop and frame timing --------------------------------------------------

// Waits until at least one tick of 1/rate s has passed since the previous
// call (a busy wait on the counter) and publishes the clock globals.
void app_wait_frame(i32 rate);
// The next app_wait_frame starts afresh and waits a full tick.
void app_reset_frame_clock();
// One mode after another until the quit mode or the shut-down; returns the
// last message's wparam.
i64 app_main_loop();
// Shows a full-screen picture for `ms` milliseconds, or until Escape is down.
void app_show_splash(const char* file, u32 ms);
// False only when rendering failed.
bool app_draw_and_present();
// True when every surface of the open display is restored.
bool app_restore_surfaces();
