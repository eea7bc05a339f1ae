// The game-mode controller's state and its protocol: entering a mode,
// running its frame, applying a pending switch, the leave sequence, the
// music per mode and the level-load wrapper.
#include "game/mode.h"

#include <cstdio>
#include <cstring>

#include "audio/audio_services.h"
#include "core/debug.h"
#include "core/frame_clock.h"
#include "core/mem_pools.h"
#include "display/disp_open.h"
#include "game/game_settings.h"
#include "input/input_devices.h"
#include "platform/plat_window.h"
#include "render/render_services.h"
#include "world/world_services.h"

i32 gGameMode;
i32 gNextMode;
i32 gModeSwitchPending;
i32 gModeAfterFade;
i32 gModeSwitchKind;
i32 gLeaveFrameLoop;
i32 gPlayExitCode;
i32 gPaused;
u32 gModeMusicTrack;
u8 show_level_start_info;
u8 gMovieFailed;
u8 gModeLoadFailed;
u32 gTitleCursor;
u32 gTitleIdleStart;
u32 gPauseSavedButtons;
float gScreenScaleX;
float gScreenScaleY;
ModeTrace gModeTrace;
void (*gModeMessageBox)(const char* text, const char* caption, PlatBoxIcon icon, PlatWindow* owner) = plat_message_box;

namespace {

u8 sKeys[256];
u8 sJoyState[80];
// Set by mode_shutdown; mode_reset clears it for the next run.
bool sShutDown;

void shell_nop() {}
bool shell_never() { return false; }

// A mode number from a bad write would index past the tables.
void mode_check_range()
{
    if (gGameMode >= 0 && gGameMode < MODE_COUNT)
        return;
    debug_print("bad game mode %d, title instead\n", gGameMode);
    gGameMode = MODE_TITLE;
}

}  // namespace

ShellServices gShell = {shell_nop, shell_never, shell_nop, sKeys, sJoyState};

void mode_trace_clear()
{
    gModeTrace.count = 0;
}

void mode_nop() {}

i32 mode_return_zero(i32, i32, i32, i32, i32)
{
    return 0;
}

bool mode_shut_down()
{
    return sShutDown || gShell.app_shutdown_done();
}

void mode_reset()
{
    gGameMode = MODE_BOOT;
    gModeLoadFailed = 0;
    gLeaveFrameLoop = 0;
    gPaused = 0;
    gModeSwitchPending = 0;
    sShutDown = false;
}

void mode_init()
{
    mode_reset();
    gScreenScaleX = gScreenMetrics.fwidth / 640.0f;
    gScreenScaleY = gScreenMetrics.fheight / 300.0f;
    mem_level_create();
    mem_heap_create();
}

bool mode_enter()
{
    if (mode_shut_down())
        return true;
    mode_check_range();
    if (gModeTrace.count < kModeTraceSize)
        gModeTrace.modes[gModeTrace.count] = gGameMode;
    gModeTrace.count++;
    gPauseSavedButtons = 0;
    gLeaveFrameLoop = 0;
    gModeEnterTable[gGameMode]();
    // A failed load has freed what the rest would touch.
    if (mode_shut_down())
        return true;
    gRender.render_configure();
    gRender.otable_setup(gWorldFlags & WORLD_ORDERING, 1, 0.01f, 5.0f);
    gRender.render_reset_states();
    gRender.sprite_reset_clip();
    textbox_reset_all();
    fx_level_init();
    gRender.anim_stream_stop();
    mode_select_music();
    gShell.app_reset_frame_clock();
    return true;
}

i32 mode_frame()
{
    std::memset(gShell.keys, 0, 256);
    std::memset(gShell.joy_state, 0, 80);
    input_poll_devices(gShell.keys, gShell.joy_state);
    gRender.menu_pulse_allow_step();
    for (i32 tick = 0; tick < gFrameTicks; tick++)
        gRender.screen_update_transition();
    gAudio.snd_update();
    mode_check_range();
    gModeDrawTable[gGameMode]();
    // The draw handler may have changed the mode.
    mode_check_range();
    i32 result = gModeUpdateTable[gGameMode]();
    if (gModeSwitchPending && (gRender.screen_get_transition_done() || !gRender.screen_transition_running())) {
        gRender.screen_start_transition(2);
        gGameMode = gNextMode;
        gLeaveFrameLoop = 1;
        gModeSwitchPending = 0;
    }
    return result;
}

void mode_shutdown()
{
    app_reset_level_state();
    gLeaveFrameLoop = 1;
    sShutDown = true;
}

void mode_leave(i32 next)
{
    gAudio.stream_stop_music();
    gModeMusicTrack = 0;
    gAudio.stream_stop_speech(0);
    if (gGameMode == MODE_PLAY)
        gAudio.snd_stop_all_effects();
    gAudio.amb_stop_unload();
    gGameMode = next;
}

void mode_select_music()
{
    switch (gGameMode) {
    case MODE_SLOT_SELECT:
    case MODE_SPRITE_PANEL:
    case MODE_GAME_OVER:
    case MODE_MAP_SELECT:
        gAudio.stream_stop_music();
        gModeMusicTrack = 0;
        return;
    case MODE_OUTRO:
        gModeMusicTrack = 35;
        gAudio.stream_play_music(35, 0);
        return;
    case MODE_CREDITS:
        gModeMusicTrack = 39;
        gAudio.stream_play_music(39, 0);
        return;
    default:
        break;
    }
    if (!gStartRegion || gStartRegion->music == gModeMusicTrack)
        return;
    gModeMusicTrack = gStartRegion->music;
    gAudio.stream_play_music(static_cast<i32>(gModeMusicTrack), 0);
}

bool mode_load_wad(i32 tribe, i32 level, i32 map, i32 type)
{
    app_reset_level_state();
    level_reset(&gLevel, tribe, level, map, type);
    if (level_load_wad(&gLevel))
        return true;
    // The game's own text, then what was looked for and why it failed.
    char text[1200];
    std::snprintf(text, sizeof text, "Couldnt load wad tribe %d, level %d, map %d, type %d\n%s", tribe, level, map,
                  type, level_load_failure());
    debug_print("%s\n", text);
    gModeMessageBox(text, "Can't find Wad", PLAT_BOX_STOP, plat_main_window());
    gModeLoadFailed = 1;
    gShell.app_shutdown();
    // The shut-down's own mode_shutdown normally sets this; a shell that has
    // none must still stop every caller.
    sShutDown = true;
    return false;
}
