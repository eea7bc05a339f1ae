#pragma once
// The game-mode controller: which of the 18 modes runs, its three handler
// tables, how a mode ends, the music per mode and the level-load wrapper.
#include "game/game_services.h"
#include "platform/plat_window.h"

using ModeEnterFn = void (*)();
using ModeDrawFn = void (*)();
// Non-zero when the handler wrote gGameMode itself and the mode ends now.
using ModeUpdateFn = i32 (*)();

extern const ModeEnterFn gModeEnterTable[MODE_COUNT];
extern const ModeDrawFn gModeDrawTable[MODE_COUNT];
extern const ModeUpdateFn gModeUpdateTable[MODE_COUNT];

// The screen's size over 640 x 300, set by mode_init.
extern float gScreenScaleX;
extern float gScreenScaleY;

extern u32 gTitleCursor;
// gFrameClock at the last menu activity on the title; the attract demo
// starts once kTitleIdleCounts more have passed.
extern u32 gTitleIdleStart;
constexpr u32 kTitleIdleCounts = 1800;  // 30 s of frame-clock counts
// The pad buttons held when the pause began.
extern u32 gPauseSavedButtons;

// Every mode_enter's mode, in order; the count goes on past the array.
constexpr u32 kModeTraceSize = 256;
struct ModeTrace {
    u32 count;
    i32 modes[kModeTraceSize];
};
extern ModeTrace gModeTrace;
void mode_trace_clear();

// Shows a level-load failure; plat_message_box unless a test captures it.
extern void (*gModeMessageBox)(const char* text, const char* caption, PlatBoxIcon icon, PlatWindow* owner);

// The controller as a run starts it: the boot mode first, no switch
// pending, not paused, no failed load, not shut down.
void mode_reset();
void mode_init();
bool mode_enter();
i32 mode_frame();
void mode_shutdown();
bool mode_load_wad(i32 tribe, i32 level, i32 map, i32 type);
void mode_select_music();
// The end of a fade-and-switch: music and speech stop (in play the effects
// too), the ambience unloads, and gGameMode becomes `next`.
void mode_leave(i32 next);
// True once a failed level load shut the program down: no handler may touch
// the freed pools, display or sound after it.
bool mode_shut_down();
// The empty handler and mode 0's update.
void mode_nop();
i32 mode_return_zero(i32, i32, i32, i32, i32);
