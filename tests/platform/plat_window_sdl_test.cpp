// The SDL window layer on the dummy video driver: the one pump turns system
// events and signals into window messages and hands keys to the keyboard.
#include "platform/plat_failure.h"
#include "platform/plat_input.h"
#include "platform/plat_quit.h"
#include "platform/plat_system.h"
#include "platform/plat_window.h"
#include "platform/sdl/plat_window_sdl.h"
#include "tests/fixtures/thread_sleeps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Every message goes on to plat_default_proc unchanged; ACloseDestroysTheWindow relies on that
// default handling to destroy the window when a close is dispatched.
i64 default_proc(PlatWindow* window, u32 kind, u64 wparam, i64 lparam)
{
    return plat_default_proc(window, kind, wparam, lparam);
}

// Each test starts with the platform, input and an acquired keyboard open, video probed on the
// dummy driver and one window created, so only the test's own events reach the queue.
class SdlWindow : public ::testing::Test {
protected:
    PlatWindow* window = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(plat_init());
        ASSERT_TRUE(plat_input_open());
        ASSERT_TRUE(plat_kbd_open());
        ASSERT_TRUE(plat_kbd_acquire());
        ASSERT_TRUE(plat_video_probe());
        window = plat_window_create("test", 0, 0, 640, 480, default_proc);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(plat_sdl_window(), nullptr);
        // Pumping and then peeking until the queue is empty throws away whatever creating the
        // window queued; without it, the exact message lists compared below would carry extra
        // entries.
        plat_pump_events();
        PlatMsg m;
        while (plat_msg_peek(&m)) {
        }
    }
    void TearDown() override
    {
        // Destroys plat_main_window() rather than `window`, since a test may already have closed
        // the window and left the main window null.
        plat_window_destroy(plat_main_window());
        plat_kbd_close();
        plat_input_close();
        plat_shutdown();
    }

    // Only kind and wparam are compared; lparam is left out of every expected list.
    struct Msg {
        u32 kind;
        u64 wparam;
        bool operator==(const Msg&) const = default;
    };
    // Peeks without dispatching, so a close is reported but does not destroy the window. SDL
    // events pushed by a test come out here with no pump call of their own.
    static std::vector<Msg> take_all()
    {
        std::vector<Msg> out;
        PlatMsg m;
        while (plat_msg_peek(&m))
            out.push_back({m.kind, m.wparam});
        return out;
    }
    static void push_window_event(u8 event)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        // The event names this window's SDL ID, so the layer takes it as addressed to its window.
        e.window.windowID = SDL_GetWindowID(plat_sdl_window());
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // `mod` carries modifiers such as KMOD_LALT, which turn a key into a system key message;
    // `repeat` marks an auto-repeat.
    static void push_key(SDL_Scancode sc, bool down, Uint16 mod = KMOD_NONE, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
};

TEST_F(SdlWindow, FocusBecomesActivationMessages)
{
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    // Losing focus gives ACTIVATE then ACTIVATE_APP with wparam 0, and gaining it gives the same
    // pair with 1.
    EXPECT_EQ(take_all(), (std::vector<Msg>{{MSG_ACTIVATE, 0}, {MSG_ACTIVATE_APP, 0}, {MSG_ACTIVATE, 1},
                                            {MSG_ACTIVATE_APP, 1}}));
}

TEST_F(SdlWindow, F6WithRepeatsAndAltKeysBecomeKeyMessagesAndEveryKeyReachesTheKeyboard)
{
    push_key(SDL_SCANCODE_F6, true);
    push_key(SDL_SCANCODE_F6, true, KMOD_NONE, true);
    push_key(SDL_SCANCODE_A, true);
    push_key(SDL_SCANCODE_TAB, true, KMOD_LALT);
    push_key(SDL_SCANCODE_TAB, false, KMOD_LALT);
    // Five key events give four messages: the repeated F6 is still a key down, plain A gives none,
    // and Alt+Tab down and up become system key messages.
    EXPECT_EQ(take_all(), (std::vector<Msg>{{MSG_KEY_DOWN, KEY_F6},
                                            {MSG_KEY_DOWN, KEY_F6},
                                            {MSG_SYS_KEY_DOWN, KEY_TAB},
                                            {MSG_SYS_KEY_UP, KEY_TAB}}));
    u8 keys[KEY_COUNT];
    ASSERT_EQ(plat_kbd_state(keys), PLAT_INPUT_OK);
    EXPECT_EQ(keys[KEY_F6], KEY_PRESSED);
    EXPECT_EQ(keys[KEY_A], KEY_PRESSED);
    // A reaches the keyboard state without any message, and Tab reads 0 once its key up has been
    // handled.
    EXPECT_EQ(keys[KEY_TAB], 0);
}

TEST_F(SdlWindow, CloseQuitAndSigtermEachBecomeAClose)
{
    push_window_event(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    // raise delivers SIGTERM before it returns, so the layer has already noted it when take_all
    // peeks; it becomes the third close.
    std::raise(SIGTERM);
    EXPECT_EQ(take_all(), (std::vector<Msg>{{MSG_CLOSE, 0}, {MSG_CLOSE, 0}, {MSG_CLOSE, 0}}));
}

TEST_F(SdlWindow, AMessageBoxCarriesItsIconAndOwner)
{
    // Passing true makes the SDL window the owner, and false leaves the window null; STOP maps to
    // SDL_MESSAGEBOX_ERROR and PLAT_BOX_PLAIN to flags 0.
    SDL_MessageBoxData stop = plat_sdl_message_box_data("text", "caption", PLAT_BOX_STOP, true);
    EXPECT_EQ(stop.flags, static_cast<Uint32>(SDL_MESSAGEBOX_ERROR));
    EXPECT_EQ(stop.window, plat_sdl_window());
    EXPECT_STREQ(stop.title, "caption");
    EXPECT_STREQ(stop.message, "text");
    ASSERT_EQ(stop.numbuttons, 1);
    EXPECT_STREQ(stop.buttons[0].text, "OK");
    SDL_MessageBoxData plain = plat_sdl_message_box_data("text", "caption", PLAT_BOX_PLAIN, false);
    EXPECT_EQ(plain.flags, 0u);
    EXPECT_EQ(plain.window, nullptr);
}

// An environment variable set (or removed, for null) for as long as the
// record lives.
class EnvSetting {
public:
    EnvSetting(const char* name, const char* value) : name_(name)
    {
        // The old value is copied into a string before setenv runs, because setenv may invalidate
        // the pointer getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvSetting() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the record; the callers pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Unless SDL_VIDEODRIVER names a driver, video starts only on a display
// that the environment names: SDL would otherwise fall back to its
// offscreen driver, and the game would run where nobody sees it.
TEST(SdlVideo, StartsOnlyOnADisplayTheEnvironmentNames)
{
    const std::string no_display =
        "no display: set DISPLAY or WAYLAND_DISPLAY, or SDL_VIDEODRIVER=offscreen to run unseen";
    struct Case {
        const char* video_driver;
        const char* display;
        const char* wayland_display;
        std::string driver_or_failure;
    };
    // A named driver starts whatever the display says. An unset display and an empty one both
    // count as none. A bogus DISPLAY with no driver fails in SDL itself, with SDL's x11 text.
    const Case cases[] = {
        {"dummy", nullptr, nullptr, "dummy"},
        {"offscreen", ":ostrevane-no-such-display", nullptr, "offscreen"},
        {nullptr, nullptr, nullptr, no_display},
        {"", "", "", no_display},
        {nullptr, ":ostrevane-no-such-display", nullptr, "SDL video: x11 not available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver_or_failure);
        // Declared inside the loop, so each case's variables are restored at the end of its pass,
        // before the next case sets them.
        EnvSetting video_driver("SDL_VIDEODRIVER", c.video_driver);
        EnvSetting display("DISPLAY", c.display);
        EnvSetting wayland_display("WAYLAND_DISPLAY", c.wayland_display);
        ASSERT_TRUE(plat_init());
        // Clearing first means the failure text compared below comes from this probe alone.
        plat_failure_clear();
        bool started = plat_video_probe();
        EXPECT_EQ(started ? plat_video_driver() : plat_failure_text(), c.driver_or_failure);
        EXPECT_EQ(plat_video_driver(), std::string(started ? c.driver_or_failure : ""));
        plat_shutdown();
    }
}

// A signal wakes no SDL wait: the wait for messages (the main loop's while
// the program is inactive) notices it all the same. The signal comes once
// the waiter sleeps, which on its way from its count to the wait it does
// nowhere else.
TEST_F(SdlWindow, ASignalEndsTheWaitForMessages)
{
    // thread_sleeps counts per thread, so the waiter is named by its thread ID, not by the process
    // ID.
    const pid_t waiter = gettid();
    long before = -1;
    std::atomic<bool> counted{false};
    std::thread signaller([&] {
        while (!counted)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Signals once the waiter's sleep count has moved past `before`, which happens only when
        // it sleeps inside plat_msg_wait. If the count could not be read (-1), it signals at once.
        while (before >= 0 && thread_sleeps(waiter) == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(getpid(), SIGTERM);
    });
    before = thread_sleeps(waiter);
    // `before` is written before the atomic flag is set, so the signaller sees the count once it
    // sees the flag.
    counted = true;
    plat_msg_wait();
    signaller.join();
    EXPECT_TRUE(plat_quit_requested());
    EXPECT_EQ(take_all(), (std::vector<Msg>{{MSG_CLOSE, 0}}));
}

TEST_F(SdlWindow, ACloseDestroysTheWindow)
{
    push_window_event(SDL_WINDOWEVENT_CLOSE);
    PlatMsg m;
    // Dispatching the close reaches default_proc, which destroys the window; the platform handle
    // and the SDL handle both become null.
    while (plat_msg_peek(&m))
        plat_msg_dispatch(m);
    EXPECT_EQ(plat_main_window(), nullptr);
    EXPECT_EQ(plat_sdl_window(), nullptr);
}

}  // namespace
