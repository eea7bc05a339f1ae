// Start-up, in its fixed order, and what follows the main loop.
#include "app/app.h"
#include "audio/audio_services.h"
#include "core/debug.h"
#include "core/frame_clock.h"
#include "core/mem_pools.h"
#include "core/render_options.h"
#include "core/settings.h"
#include "display/disp_enum.h"
#include "display/disp_exception.h"
#include "display/disp_open.h"
#include "display/disp_quality.h"
#include "game/game_services.h"
#include "game/game_settings.h"
#include "game/save.h"
#include "input/input_bindings.h"
#include "input/input_devices.h"
#include "input/pad.h"
#include "platform/plat_failure.h"
#include "platform/plat_files.h"
#include "platform/plat_instance.h"
#include "platform/plat_quit.h"
#include "platform/plat_registry.h"
#include "render/light.h"
#include "render/prim.h"
#include "render/render_services.h"
#include "world/level.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <strings.h>
#include <thread>

AppState gApp;
u8 gShutdownDone;
u8 gAppActive;
u8 gMessageFilterOn;
u32 gAppEnd;

// The product's short name: window title and message-box caption.
static constexpr const char* kShortName = "Ostrevane";

// The start-up failure texts are UI text messages.
enum StartupText : u32 {
    TEXT_NEEDS_ACCELERATION = 0,
    TEXT_NO_VIDEO = 4,
    TEXT_CANNOT_START = 5,
    TEXT_NO_DISPLAY = 6,
    TEXT_NO_DISPLAY_MODE = 7,
    TEXT_NO_INPUT = 8,
};

// What failed: the platform layer's cause when it gave one (the library
// and its own error), else the step's own account.
static const char* failure_cause(const char* step)
{
    const char* cause = plat_failure_text();
    return *cause ? cause : step;
}

static bool app_shutdown_done()
{
    return gShutdownDone != 0;
}

// The game's text as it is, then the cause on a line of its own: the
// game's texts name a Windows library whatever went wrong.
static i32 startup_failed(u32 message, const char* step)
{
    std::string box = std::string(ui_text(message)) + "\n" + failure_cause(step);
    plat_message_box(box.c_str(), kShortName, PLAT_BOX_PLAIN, nullptr);
    gAppEnd = APP_END_STARTUP_FAILED;
    return 0;
}

i32 app_exit_status(i32 result)
{
    switch (gAppEnd) {
    case APP_END_STARTUP_FAILED:
    case APP_END_LOAD_FAILED: return 1;
    case APP_END_ALREADY_RUNNING: return 2;
    default: return result;
    }
}

// One copy for each user: the per-user lock is always taken. The locks
// beside the settings store and in the save slots' folder ("HDPath" or the
// per-user data folder) also keep off a copy in another session that would
// write the same files. A copy is refused when any of them is held. Each
// lock not taken is said, with why: without it, a copy that shares only
// that folder would run on the same files (another user may hold a lock's
// folder, so it never keeps the game from running).
bool app_already_running()
{
    enum { LOCK_USER, LOCK_SETTINGS, LOCK_SAVES, LOCK_COUNT };
    static const char* const kLockNames[LOCK_COUNT] = {"the per-user instance lock",
                                                       "the settings folder's instance lock",
                                                       "the save folder's instance lock"};
    PlatInstanceLock got[LOCK_COUNT];
    std::string why[LOCK_COUNT];
    got[LOCK_USER] = plat_instance_lock_session("ostrevane", &why[LOCK_USER]);
    if (got[LOCK_USER] == PLAT_INSTANCE_HELD)
        return true;
    const std::string store = plat_reg_store_path();
    char slot[kPlatPathMax];
    const std::string folders[2] = {store.empty() ? "" : plat_folder_of(store),
                                    save_slot_path(0, slot, sizeof slot) ? plat_folder_of(slot) : ""};
    for (int i = LOCK_SETTINGS; i < LOCK_COUNT; i++) {
        const std::string& folder = folders[i - LOCK_SETTINGS];
        got[i] = PLAT_INSTANCE_FAILED;
        if (folder.empty())
            why[i] = i == LOCK_SETTINGS ? "no settings folder" : "no save folder";
        else
            got[i] = plat_instance_lock_in(folder.c_str(), "ostrevane.lock", &why[i]);
        if (got[i] == PLAT_INSTANCE_HELD)
            return true;
    }
    int taken = 0;
    for (int i = 0; i < LOCK_COUNT; i++) {
        if (got[i] == PLAT_INSTANCE_TAKEN)
            taken++;
        else
            debug_warning("%s: %s was not taken (%s): the game runs without it", kShortName, kLockNames[i],
                          why[i].c_str());
    }
    if (taken == 0)
        debug_warning("%s: no instance lock could be taken: another copy would not be kept off the same saves and "
                      "settings",
                      kShortName);
    return false;
}

bool app_check_directx7()
{
    return plat_video_probe();
}

bool app_create_window()
{
    i32 x, y, width, height;
    plat_screen_rect(&x, &y, &width, &height);
    gApp.window = plat_window_create(kShortName, x, y, width, height, app_window_proc);
    if (gApp.window)
        debug_log_video_driver();
    return gApp.window != nullptr;
}

// Lost input asks to be acquired again through the window's message.
static void post_to_window(u32 wparam)
{
    plat_msg_post(gApp.window, MSG_USER, wparam, 0);
}

static void apply_gamma()
{
    disp_set_gamma(gRenderOptions.Brightness, gRenderOptions.Contrast, gRenderOptions.Gamma);
}

// The display the settings name, at start-up size. An exception of the
// display layer ends start-up without a message box; its text and the
// cause go to standard error.
static bool open_display()
{
    try {
        if (!disp_enumerate()) {
            startup_failed(TEXT_NO_DISPLAY, "display: no display driver was found");
            return false;
        }
        if (!disp_open_startup()) {
            startup_failed(TEXT_NEEDS_ACCELERATION, "display: no display mode could be opened");
            return false;
        }
    } catch (const dulvo_exception& e) {
        std::fprintf(stderr, "%s: %s\n%s: %s\n", kShortName, e.message().c_str(), kShortName,
                     failure_cause("display: failed"));
        gAppEnd = APP_END_STARTUP_FAILED;
        return false;
    }
    return true;
}

// A quit request (a signal, the window's close) during start-up ends it
// where it stands: the rest of start-up, the main loop and the closing
// slideshow would only be undone. The window's destruction runs the
// orderly shut-down.
static i32 quit_during_startup()
{
    plat_window_destroy(gApp.window);
    gApp.window = nullptr;
    return 0;
}

static void show_logos()
{
    gGameFlow.movie_play("marbecklogompeg.dat");
    if (gMovieFailed) {
        app_show_splash("marbeck.cor", 3000);
        app_show_splash("qorlogo.cor", 3000);
        app_show_splash("movinfo.cor", 8000);
    } else {
        gGameFlow.movie_play("qorologompeg.dat");
    }
    app_show_splash("osvlogo.cor", 3000);
}

i32 WinMain(i32 argc, char** argv)
{
    gShutdownDone = 0;
    gMessageFilterOn = 0;
    gDisplayDiagnostics = false;
    gAppEnd = APP_END_RAN;

    if (app_already_running()) {
        std::fprintf(stderr, "%s: another copy is running; this one exits\n", kShortName);
        gAppEnd = APP_END_ALREADY_RUNNING;
        return 0;
    }
    // The software rasterizer draws a frame on every core unless the
    // settings name a count.
    gSoftThreads = static_cast<i32>(std::max(1u, std::thread::hardware_concurrency()));
    for (i32 i = 1; i < argc; i++) {
        if (strcasecmp(argv[i], "-display_diagnostics") == 0)
            gDisplayDiagnostics = true;
    }
    gGameFlow.save_create_missing();
    // Each step clears the cause first: a failure that an earlier step
    // recovered from is not this step's.
    plat_failure_clear();
    if (!app_check_directx7())
        return startup_failed(TEXT_NO_VIDEO, "video: failed");
    plat_failure_clear();
    if (!app_create_window())
        return startup_failed(TEXT_CANNOT_START, "window: failed");
    plat_failure_clear();
    if (!open_display())
        return 0;
    plat_failure_clear();
    if (!input_init(post_to_window))
        return startup_failed(TEXT_NO_INPUT, "input: the devices could not be opened");
    mem_frame_create();
    gWorldNear = 0.05f;
    settings_load();
    disp_apply_quality_preset();
    apply_gamma();

    gMessageFilterOn = 1;
    gAppActive = 1;
    while (plat_cursor_show(false) > 0) {
    }
    if (plat_quit_requested())
        return quit_during_startup();
    gAudio.snd_start();
    input_init_bindings();
    gGameFlow.slides_play(1);
    // No sound while the logos show.
    gAudio.snd_shutdown();
    if (plat_quit_requested())
        return quit_during_startup();
    plat_failure_clear();
    if (!disp_open_from_registry())
        return startup_failed(TEXT_NO_DISPLAY_MODE, "display: the display mode in the settings could not be opened");
    show_logos();
    if (plat_quit_requested())
        return quit_during_startup();
    gAudio.snd_start();
    pad_reset();

    gCamera = new (std::nothrow) Camera{0, 0, 0, 0, 0, 0, 0.01f, 5.0f, 60.0f, 0, 0};
    light_lists_create();
    // The settings read again below decide the language when they hold one.
    app_reset_language();
    gShell = {app_shutdown, app_shutdown_done, app_reset_frame_clock, gApp.keys, gApp.joy_state};
    frame_clock_reset();
    gGameFlow.mode_init();
    level_load_default_anims();
    settings_load();
    apply_gamma();

    i64 last = 0;
    if (!gShutdownDone)
        last = app_main_loop();
    if (gModeLoadFailed)
        gAppEnd = APP_END_LOAD_FAILED;

    // After a quit request the display is closed and the show would only
    // start the sound and stop it.
    if (!plat_quit_requested()) {
        gAudio.snd_start();
        gGameFlow.slides_play(0);
        gAudio.snd_shutdown();
    }
    // Runs app_shutdown unless it has run already.
    plat_window_destroy(gApp.window);
    gApp.window = nullptr;
    delete gCamera;
    gCamera = nullptr;
    return static_cast<i32>(last);
}
