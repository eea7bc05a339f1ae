// The application shell on the headless back end: start-up failures, the
// command line, the window procedure, focus, screenshots, splash pictures
// and the shut-down.
#include "app/app.h"
#include "core/addr_space.h"
#include "core/mem_pools.h"
#include "core/reg_store.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "game/game_services.h"
#include "input/demo.h"
#include "input/input_devices.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_input.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/plat_display_headless.h"
#include "platform/plat_debug.h"
#include "platform/plat_failure.h"
#include "platform/plat_input.h"
#include "platform/plat_instance.h"
#include "platform/plat_quit.h"
#include "tests/app/app_fixture.h"
#include "tests/fixtures/registry_fixture.h"
#include "tests/fixtures/wad_builder.h"
#include "world/level.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class AppTest : public AppFixture {
protected:
    // Runs the message loop's dispatch until the queue is empty; returns
    // the kinds seen (the quit message is taken, not dispatched).
    std::vector<u32> dispatch_all()
    {
        std::vector<u32> kinds;
        PlatMsg m;
        while (plat_msg_peek(&m)) {
            kinds.push_back(m.kind);
            if (m.kind != MSG_QUIT)
                plat_msg_dispatch(m);
        }
        return kinds;
    }

    static long long count(const std::vector<u32>& kinds, u32 kind)
    {
        return std::count(kinds.begin(), kinds.end(), kind);
    }

    bool keyboard_readable()
    {
        u8 keys[KEY_COUNT];
        u8 joy[80];
        return input_poll_devices(keys, joy);
    }
};

i32 run_win_main(std::vector<const char*> args)
{
    std::vector<char*> argv;
    for (const char* a : args)
        argv.push_back(const_cast<char*>(a));
    return WinMain(static_cast<i32>(argv.size()), argv.data());
}

// --- start-up ----------------------------------------------------------------

struct StartupFailure {
    const char* name;
    std::function<void()> inject;
    const char* text;   // the game's own text, as it is
    const char* cause;  // the second line: what failed
};

TEST_F(AppTest, EachFailingStartupStepShowsItsTextAndCauseAndEndsAsAFailure)
{
    const StartupFailure cases[] = {
        {"video layer", [] { headless_video_fail(true); }, "You must have DirectX7 installed to run OSV",
         "headless video: injected failure"},
        {"window", [] { headless_window_fail(true); }, "Cannot start OSV", "headless window: injected failure"},
        // Nothing in the platform layer failed: the step names itself, not
        // a cause recorded before start-up.
        {"no display driver",
         [] {
             headless_display_set_drivers({});
             plat_failure_note("SDL video", "left from before");
         },
         "Cannot start Direct Draw", "display: no display driver was found"},
        {"no display opens", [] { headless_display_faults().surface_create_fails = true; },
         "Marbeck's Ostrevane requires hardware acceleration!", "headless display: injected surface failure"},
        {"input", [] { headless_input_fail_open(true); }, "Cannot start DirectInput",
         "headless input: injected failure"},
        // The display layer's exceptions show no box; their text and the
        // cause go to standard error.
        {"display exception", [] { headless_display_faults().enum_fails = true; }, nullptr,
         "Ostrevane: Couldn't enumerate DirectDraw devices"},
    };
    for (const StartupFailure& c : cases) {
        SCOPED_TRACE(c.name);
        headless_window_reset();
        headless_display_reset();
        headless_input_reset();
        c.inject();
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_win_main({"ostrevane"}), 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(gAppEnd, APP_END_STARTUP_FAILED);
        EXPECT_EQ(app_exit_status(0), 1);
        if (c.text) {
            EXPECT_EQ(headless_message_box_count(), 1);
            EXPECT_EQ(headless_message_box_text(0), std::string(c.text) + "\n" + c.cause);
            EXPECT_STREQ(headless_message_box_caption(0), "Ostrevane");
            // A plain box with no owner, even once the window exists.
            EXPECT_EQ(headless_message_box_icon(0), PLAT_BOX_PLAIN);
            EXPECT_FALSE(headless_message_box_owned(0));
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(headless_message_box_count(), 0);
            EXPECT_EQ(err.rfind(c.cause, 0), 0u) << err;
            EXPECT_NE(err.find("\nOstrevane: headless display: injected enumeration failure\n"), std::string::npos)
                << err;
        }
        plat_window_destroy(plat_main_window());
        disp_free_drivers();
    }
}

TEST_F(AppTest, ASecondCopySaysSoAndEndsWithItsOwnStatus)
{
    // The lock as another process would hold it: flock locks of two opens
    // exclude each other even within one process.
    std::string path = dir.path + "/ostrevane.lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(run_win_main({"ostrevane"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ostrevane: another copy is running; this one exits\n");
    EXPECT_EQ(gAppEnd, APP_END_ALREADY_RUNNING);
    EXPECT_EQ(app_exit_status(0), 2);
    EXPECT_EQ(headless_message_box_count(), 0);
    EXPECT_EQ(plat_main_window(), nullptr);
    close(fd);
}

// Whether another process, started afresh in the same environment, finds
// the program running.
bool another_copy_finds_it_running(const std::function<void()>& env = [] {})
{
    pid_t pid = fork();
    if (pid == 0) {
        plat_instance_unlock();
        env();
        _exit(app_already_running() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// The per-user lock, in the runtime folder, else in the shared folder, and
// the locks beside the settings store and in the save folder, each where it
// can be taken (a path under a regular file fails even for root; another
// user may hold a folder locked while the player's readable file stands at
// the lock's name). A second copy is refused while any is held; every lock
// not taken is said, once, and the program runs.
TEST_F(AppTest, TheInstanceLockHoldsWhereverItCanBeTaken)
{
    dir.write("file", "x");
    std::string shared = dir.file("shared");
    std::filesystem::create_directory(shared);
    std::filesystem::create_directory(dir.file("run"));
    std::string shared_lock = shared + "/ostrevane-" + std::to_string(geteuid()) + ".lock";
    // Folders another process holds locked, each with a file of the
    // player's that others may read at the lock's name.
    const std::string held_cfg = dir.file("held/cfg");
    const std::string held_data = dir.file("held/data");
    int folder_locks[2] = {-1, -1};
    for (int i = 0; i < 2; i++) {
        const std::string& folder = i == 0 ? held_cfg : held_data + "/ostrevane";
        dir.write(folder.substr(dir.path.size() + 1) + "/ostrevane.lock", "old");
        ASSERT_EQ(chmod((folder + "/ostrevane.lock").c_str(), 0644), 0);
        folder_locks[i] = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder_locks[i], 0);
        ASSERT_EQ(flock(folder_locks[i], LOCK_EX | LOCK_NB), 0);
    }
    const std::string not_a_folder = dir.file("file") + ": Not a directory";
    const std::string folder_held = ": its folder is held locked by another process";
    auto not_taken = [](const char* which, const std::string& why) {
        return "Ostrevane: the " + std::string(which) + " instance lock was not taken (" + why +
               "): the game runs without it\n";
    };
    struct Case {
        const char* name;
        std::string store, data, runtime, shared;  // runtime "-": unset
        std::vector<std::string> locks;            // none: refused by nothing
        std::string said;                          // a line for each lock not taken
    } cases[] = {
        {"settings, save and runtime folders", dir.file("cfg/registry.txt"), dir.file("data"), dir.file("run"),
         shared, {dir.file("cfg/ostrevane.lock"), dir.file("data/ostrevane/ostrevane.lock"), dir.file("run/ostrevane.lock")},
         ""},
        {"no per-user lock", dir.file("cfg/registry.txt"), dir.file("data"), "-", dir.file("file/shared"),
         {dir.file("cfg/ostrevane.lock"), dir.file("data/ostrevane/ostrevane.lock")},
         not_taken("per-user", not_a_folder)},
        {"neither folder usable", dir.file("file/registry.txt"), dir.file("file/data"), dir.file("run"), shared,
         {dir.file("run/ostrevane.lock")},
         not_taken("settings folder's", not_a_folder) + not_taken("save folder's", not_a_folder)},
        {"no runtime folder either", dir.file("file/registry.txt"), dir.file("file/data"), "-", shared,
         {shared_lock}, not_taken("settings folder's", not_a_folder) + not_taken("save folder's", not_a_folder)},
        {"both folders held by another", held_cfg + "/registry.txt", held_data, dir.file("run"), shared,
         {dir.file("run/ostrevane.lock")},
         not_taken("settings folder's", held_cfg + "/ostrevane.lock" + folder_held) +
             not_taken("save folder's", held_data + "/ostrevane/ostrevane.lock" + folder_held)},
        {"nothing usable", dir.file("file/registry.txt"), dir.file("file/data"), "-", dir.file("file/shared"), {},
         not_taken("per-user", not_a_folder) + not_taken("settings folder's", not_a_folder) +
             not_taken("save folder's", not_a_folder) +
             "Ostrevane: no instance lock could be taken: another copy would not be kept off the same saves and "
             "settings\n"},
    };
    // The waits for a held folder end by the clock; the manual one runs on
    // with each pause.
    headless_clock_manual(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("OSTREVANE_REGISTRY", c.store.c_str(), 1);
        setenv("XDG_DATA_HOME", c.data.c_str(), 1);
        if (c.runtime == "-")
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
        plat_instance_set_shared_dir(c.shared.c_str());
        const size_t log_before = debug_log_text().size();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app_already_running());
        std::string err = testing::internal::GetCapturedStderr();
        const std::string logged = debug_log_text().substr(log_before);
        for (const std::string& lock : c.locks)
            EXPECT_TRUE(std::filesystem::is_regular_file(lock)) << lock;
        EXPECT_EQ(another_copy_finds_it_running(), !c.locks.empty());
        // Each lock not taken, once, on standard error and in the debug
        // log alike.
        EXPECT_EQ(err, c.said);
        EXPECT_EQ(logged, c.said);
        plat_instance_unlock();
        EXPECT_FALSE(another_copy_finds_it_running());
        for (const std::string& lock : c.locks)
            std::filesystem::remove(lock);
    }
    headless_clock_system();
    for (int fd : folder_locks)
        close(fd);
    for (const std::string& lock : {held_cfg + "/ostrevane.lock", held_data + "/ostrevane/ostrevane.lock"})
        EXPECT_EQ(dir.read(lock.substr(dir.path.size() + 1)), "old") << "nothing replaced in a folder held by another";
    plat_instance_set_shared_dir(nullptr);
    setenv("OSTREVANE_REGISTRY", store.c_str(), 1);
}

// A copy that shares any one of the settings store, the save folder and the
// runtime folder is refused: the same user's second copy with files of its
// own too.
TEST_F(AppTest, ACopySharingTheSavesTheSettingsOrTheRuntimeFolderIsRefused)
{
    ASSERT_FALSE(app_already_running());
    std::string other = dir.file("other");
    struct Case {
        const char* name;
        bool store, data, runtime;  // of its own
        bool refused;
    } cases[] = {
        {"the saves", true, false, true, true},
        {"the settings", false, true, true, true},
        {"the runtime folder", true, true, false, true},
        {"nothing", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(another_copy_finds_it_running([&] {
                      if (c.store)
                          setenv("OSTREVANE_REGISTRY", (other + "/registry.txt").c_str(), 1);
                      if (c.data)
                          setenv("XDG_DATA_HOME", other.c_str(), 1);
                      if (c.runtime)
                          setenv("XDG_RUNTIME_DIR", other.c_str(), 1);
                  }),
                  c.refused);
    }
}

TEST_F(AppTest, DiagnosticsSwitchIsFoundInAnyCaseAmongOtherWords)
{
    struct Case {
        std::vector<const char*> args;
        u8 flag;
    };
    const Case cases[] = {
        {{"ostrevane"}, 0},
        {{"ostrevane", "-display_diagnostics"}, 1},
        {{"ostrevane", "-fast", "-DISPLAY_DIAGNOSTICS", "level1"}, 1},
        {{"ostrevane", "-Display_Diagnostics"}, 1},
        {{"ostrevane", "-display_diagnostic", "display_diagnostics"}, 0},
    };
    for (const Case& c : cases) {
        // Start-up stops after the command line, at the video layer.
        headless_window_reset();
        headless_video_fail(true);
        run_win_main(c.args);
        EXPECT_EQ(gDisplayDiagnostics, c.flag) << c.args.size();
    }
}

// --- a whole run ----------------------------------------------------------------------

// Scripted from the pump: let frames run, take the focus away, give it back,
// then close the window.
struct RunScript {
    int phase = 0;
    u32 ticks_start = 0;
    u32 ticks_at_focus_lost = 0;
    u32 ticks_after_waiting = 0;
    int waits_inactive = 0;
    u32 ticks_at_regain = 0;
    i32 first_ticks_after_regain = 0;
    u32 ticks_at_close = 0;
};

void run_script_step(void* ctx)
{
    auto* s = static_cast<RunScript*>(ctx);
    switch (s->phase) {
    case 0:
        if (gTickTotal - s->ticks_start >= 10) {
            s->ticks_at_focus_lost = gTickTotal;
            headless_event_focus(false);
            s->phase = 1;
        }
        break;
    case 1:
        if (++s->waits_inactive == 50) {
            s->ticks_after_waiting = gTickTotal;
            // Away for a minute: none of it may become catch-up ticks.
            headless_clock_advance(60000 * kMs);
            s->ticks_at_regain = gTickTotal;
            headless_event_focus(true);
            s->phase = 2;
        }
        break;
    case 2:
        if (gTickTotal != s->ticks_at_regain) {
            s->first_ticks_after_regain = gFrameTicks;
            s->phase = 3;
        }
        break;
    case 3:
        if (gTickTotal - s->ticks_at_regain >= 10) {
            s->ticks_at_close = gTickTotal;
            headless_event_close();
            s->phase = 4;
        }
        break;
    default:
        break;
    }
}

TEST_F(AppTest, ARunShowsFramesStopsWhileInactiveAndEndsInOrderOnAClose)
{
    RunScript script;
    script.ticks_start = gTickTotal;
    headless_set_pump_hook(run_script_step, &script);
    // The first mode after boot loads the title wad: an empty one will do.
    std::filesystem::create_directories(dir.file("Wads"));
    dir.write("Wads/T0I0M000.wad", WadBuilder{}.end().str());
    ASSERT_TRUE(reg_set_string("HDPath", (dir.path + "/").c_str()));

    EXPECT_EQ(run_win_main({"ostrevane"}), 0);
    EXPECT_EQ(headless_message_box_count(), 0);
    EXPECT_EQ(gAppEnd, APP_END_RAN);
    EXPECT_EQ(app_exit_status(0), 0);
    ASSERT_EQ(script.phase, 4);
    EXPECT_EQ(script.ticks_after_waiting, script.ticks_at_focus_lost);
    EXPECT_EQ(script.first_ticks_after_regain, 1);
    // The close is handled on the next pass: no frame runs after it.
    EXPECT_EQ(gTickTotal, script.ticks_at_close);

    EXPECT_EQ(gShutdownDone, 1);
    EXPECT_EQ(plat_main_window(), nullptr);
    EXPECT_FALSE(gDisplayOpen);
    EXPECT_EQ(gFrameArena.base, nullptr);
    EXPECT_FALSE(keyboard_readable());
    headless_set_pump_hook(nullptr, nullptr);
    disp_free_drivers();
}

// --- shut-down ---------------------------------------------------------------------

TEST_F(AppTest, ShutdownTwiceReleasesOnceAndPostsOneQuit)
{
    start();
    mem_frame_create();
    app_shutdown();
    EXPECT_EQ(gShutdownDone, 1);
    EXPECT_EQ(gFrameArena.base, nullptr);
    EXPECT_FALSE(keyboard_readable());
    app_shutdown();
    std::vector<u32> kinds = dispatch_all();
    EXPECT_EQ(count(kinds, MSG_QUIT), 1);
}

// A failed level load shuts down from inside a mode entry; what the entry
// and the outer loop still do afterwards must find nothing to use.
TEST_F(AppTest, EverythingAfterAShutdownInsideAModeEntryIsSafe)
{
    start();
    ASSERT_TRUE(disp_enumerate());
    ASSERT_TRUE(disp_open_startup());
    mem_frame_create();
    mem_level_create();
    mem_heap_create();
    app_shutdown();

    EXPECT_FALSE(gDisplayOpen);
    EXPECT_EQ(mem_frame_alloc(16), nullptr);
    EXPECT_EQ(mem_level_alloc(16), nullptr);
    EXPECT_EQ(mem_heap_alloc(16), nullptr);
    gGameMode = MODE_DEMO;
    demo_load(true);
    EXPECT_TRUE(app_draw_and_present());
    // The outer loop sees the shut-down and runs no further mode.
    EXPECT_EQ(app_main_loop(), 0);
    disp_free_drivers();
}

TEST_F(AppTest, CloseAndAltF4DestroyTheWindowAndQuit)
{
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"close", [] { headless_event_close(); }},
        {"Alt+F4", [] { headless_event_key(KEY_F4, true, true); }},
    };
    for (const auto& [name, event] : cases) {
        SCOPED_TRACE(name);
        gShutdownDone = 0;
        start();
        event();
        std::vector<u32> kinds = dispatch_all();
        EXPECT_EQ(plat_main_window(), nullptr);
        EXPECT_EQ(gShutdownDone, 1);
        EXPECT_EQ(count(kinds, MSG_QUIT), 1);
    }
}

TEST_F(AppTest, AltWithAnyOtherKeyDoesNothing)
{
    start();
    for (u32 key : {u32{KEY_A}, u32{KEY_ESCAPE}, u32{KEY_F6}, 0u}) {
        headless_event_key(key, true, true);
        headless_event_key(key, false, true);
    }
    std::vector<u32> kinds = dispatch_all();
    EXPECT_EQ(count(kinds, MSG_SYS_KEY_DOWN), 4);
    EXPECT_NE(plat_main_window(), nullptr);
    EXPECT_EQ(gShutdownDone, 0);
    EXPECT_EQ(count(kinds, MSG_QUIT), 0);
}

TEST_F(AppTest, QuitCommandSelectsQuitModeAndShutsDown)
{
    start();
    plat_msg_post(gApp.window, MSG_COMMAND, 0x10002, 0);
    dispatch_all();
    EXPECT_EQ(gGameMode, MODE_QUIT);
    EXPECT_EQ(gLeaveFrameLoop, 1);
    EXPECT_EQ(gShutdownDone, 1);
}

// --- focus ---------------------------------------------------------------------------

TEST_F(AppTest, LosingFocusStopsFramesAndReleasesInputRegainingWaitsAFreshTick)
{
    start();
    app_wait_frame(30);
    ASSERT_TRUE(keyboard_readable());

    headless_event_focus(false);
    dispatch_all();
    EXPECT_EQ(gAppActive, 0);
    EXPECT_FALSE(keyboard_readable());

    headless_clock_advance(10000 * kMs);
    headless_event_focus(true);
    dispatch_all();
    EXPECT_EQ(gAppActive, 1);
    EXPECT_TRUE(keyboard_readable());

    long long before = headless_clock_now();
    app_wait_frame(30);
    EXPECT_EQ(gFrameTicks, 1);
    EXPECT_GE(headless_clock_now() - before, 1000 * kMs / 30);
}

TEST_F(AppTest, FocusMessagesAreIgnoredUntilTheFilterIsOn)
{
    start();
    gMessageFilterOn = 0;
    headless_event_focus(false);
    std::vector<u32> kinds = dispatch_all();
    EXPECT_EQ(gAppActive, 1);
    EXPECT_EQ(count(kinds, MSG_USER), 0);
}

// --- screenshots -------------------------------------------------------------------------

TEST_F(AppTest, F6TakesTheFirstFreeNumberAndTheNextEvenWhenTheWriteFailed)
{
    start();
    ASSERT_TRUE(disp_enumerate());
    ASSERT_TRUE(disp_open_startup());
    dir.write("capture0.tga", "x");
    dir.write("capture1.tga", "x");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    gCaptureCount = 0;

    // The first write fails; its number is used up all the same.
    headless_display_faults().lock_fails = true;
    headless_event_key(KEY_F6, true, false);
    dispatch_all();
    headless_display_faults().lock_fails = false;
    headless_event_key(KEY_F6, true, false);
    dispatch_all();
    EXPECT_EQ(chdir(cwd), 0);

    EXPECT_FALSE(std::filesystem::exists(dir.file("capture2.tga")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("capture3.tga")));
    EXPECT_EQ(gCaptureCount, 4u);
    EXPECT_EQ(gDebugLines,
              (std::vector<std::string>{"WinMain: capture failed (ncap = 2)\n", "the surface cannot be locked\n"}));
    disp_free_drivers();
}

// --- splash pictures ---------------------------------------------------------------------

struct SplashScript {
    int pumps;
    int escape_at;  // pump on which Escape goes down, -1 never
    bool focus_lost;
};

TEST_F(AppTest, EscapeEndsASplashPictureAndTheNextStillShows)
{
    start();
    SplashScript script = {0, 5, true};
    headless_set_pump_hook(
        [](void* ctx) {
            auto* s = static_cast<SplashScript*>(ctx);
            if (++s->pumps == s->escape_at) {
                headless_key(KEY_ESCAPE, true);
                // A window event during the picture waits for the main loop.
                if (s->focus_lost)
                    headless_event_focus(false);
            }
        },
        &script);

    long long before = headless_clock_now();
    app_show_splash("osvlogo.cor", 3000);
    EXPECT_LT(headless_clock_now() - before, 100 * kMs);

    headless_key(KEY_ESCAPE, false);
    script = {0, -1, false};
    before = headless_clock_now();
    app_show_splash("osvlogo.cor", 3000);
    EXPECT_GT(headless_clock_now() - before, 3000 * kMs);

    headless_set_pump_hook(nullptr, nullptr);
    std::vector<u32> kinds = dispatch_all();
    EXPECT_EQ(count(kinds, MSG_ACTIVATE_APP), 1);
    EXPECT_EQ(gAppActive, 0);
}

}  // namespace

namespace {

// --- a quit request -------------------------------------------------------------------

// A signal before start-up, or the window's close when start-up first pumps, ends
// start-up where it stands: no picture is held, no frame runs, and the
// orderly shut-down leaves nothing open.
TEST_F(AppTest, AQuitRequestEndsStartUpWhereItStandsAndShutsDownInOrder)
{
    std::filesystem::create_directories(dir.file("Wads"));
    dir.write("Wads/T0I0M000.wad", WadBuilder{}.end().str());
    ASSERT_TRUE(reg_set_string("HDPath", (dir.path + "/").c_str()));
    std::signal(SIGTERM, SIG_DFL);
    for (bool signal : {true, false}) {
        SCOPED_TRACE(signal ? "a signal before start" : "a close from the window");
        headless_window_reset();
        plat_quit_watch_signals();
        if (signal)
            std::raise(SIGTERM);
        else
            headless_set_pump_hook([](void*) { headless_event_close(); }, nullptr);
        u32 ticks = gTickTotal;
        long long before = headless_clock_now();
        EXPECT_EQ(run_win_main({"ostrevane"}), 0);
        headless_set_pump_hook(nullptr, nullptr);
        plat_quit_unwatch_signals();
        EXPECT_EQ(app_exit_status(0), 0);
        EXPECT_EQ(gAppEnd, APP_END_RAN);
        EXPECT_EQ(headless_message_box_count(), 0);
        EXPECT_LT(headless_clock_now() - before, 100 * kMs) << "the logo picture alone waits 3 s";
        EXPECT_EQ(gTickTotal, ticks);
        EXPECT_EQ(gShutdownDone, 1);
        EXPECT_EQ(plat_main_window(), nullptr);
        EXPECT_FALSE(gDisplayOpen);
        EXPECT_FALSE(keyboard_readable());
        disp_free_drivers();
        plat_instance_unlock();
    }
}

}  // namespace
