// The quit request: SIGTERM and SIGINT are noted where they land and become
// one close for the window at the next pump (the window's first message
// when they came before it); a close from the system is a request too; a
// wait ends at once after one, and otherwise sleeps a millisecond between
// pumps on the headless back end until one millisecond past its limit.
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_window.h"
#include "platform/plat_clock.h"
#include "platform/plat_quit.h"
#include "platform/plat_window.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

// Window procedure for every test window: it passes each message unchanged to plat_default_proc,
// so the tests see only the platform's default handling.
i64 default_proc(PlatWindow* window, u32 kind, u64 wparam, i64 lparam)
{
    return plat_default_proc(window, kind, wparam, lparam);
}

class Quit : public ::testing::Test {
protected:
    // SIGINT is put back to its default before watching because watching leaves an ignored signal
    // ignored, and then the SIGINT rounds below would see no request. The manual clock starts at
    // 0, so the elapsed times checked below come only from what the headless back end does.
    void SetUp() override
    {
        // A background job's shell hands SIGINT down ignored.
        std::signal(SIGINT, SIG_DFL);
        headless_window_reset();
        headless_clock_manual(0);
        plat_quit_watch_signals();
    }
    // Signals are unwatched first, then the main window and the headless state go. The real clock
    // is restored so later suites do not run on the manual one.
    void TearDown() override
    {
        plat_quit_unwatch_signals();
        plat_window_destroy(plat_main_window());
        headless_window_reset();
        headless_clock_system();
    }
    // Drains the queue and returns the kinds in the order they came; the loop ends only once
    // plat_msg_peek reports nothing left.
    static std::vector<u32> take_all()
    {
        std::vector<u32> kinds;
        PlatMsg m;
        while (plat_msg_peek(&m))
            kinds.push_back(m.kind);
        return kinds;
    }
    // Passing a null new action makes sigaction only report the current disposition and leave it
    // unchanged.
    static sighandler_t handler_of(int sig)
    {
        struct sigaction now = {};
        sigaction(sig, nullptr, &now);
        return now.sa_handler;
    }
};

// Runs four rounds: SIGTERM and SIGINT, each raised before and after the window exists.
TEST_F(Quit, ASignalBecomesOneCloseForTheWindowBeforeOrAfterItIsMade)
{
    for (int sig : {SIGTERM, SIGINT}) {
        for (bool before_window : {true, false}) {
            SCOPED_TRACE(std::to_string(sig) + (before_window ? " before" : " after"));
            // Each round starts by expecting no request, though the round before ended with one
            // standing.
            plat_quit_watch_signals();
            EXPECT_FALSE(plat_quit_requested());
            if (before_window) {
                // Raised before any window exists and pumped at once, so the close has to be held
                // until the window is made and arrive as its first message.
                std::raise(sig);
                plat_pump_events();
            }
            PlatWindow* window = plat_window_create("test", 0, 0, 640, 480, default_proc);
            ASSERT_NE(window, nullptr);
            // In this case no pump runs between the raise and the checks below, so the request
            // must be visible at once and the close comes out of the peeks in take_all.
            if (!before_window)
                std::raise(sig);
            EXPECT_TRUE(plat_quit_requested());
            // Exactly one close, whichever signal came and however many pumps or peeks ran.
            EXPECT_EQ(take_all(), std::vector<u32>{MSG_CLOSE});
            EXPECT_TRUE(plat_quit_requested()) << "it stays";
            plat_window_destroy(window);
        }
    }
}

TEST_F(Quit, ACloseFromTheSystemIsARequestAndEndsEveryWaitAtOnce)
{
    PlatWindow* window = plat_window_create("test", 0, 0, 640, 480, default_proc);
    ASSERT_NE(window, nullptr);
    headless_event_close();
    plat_pump_events();
    EXPECT_TRUE(plat_quit_requested());
    // The three waits below are checked together: none may advance the manual clock, and the timed
    // wait returns false at once.
    long long before = headless_clock_now();
    EXPECT_FALSE(plat_wait_event_within(plat_ms_time(), 1000));
    plat_wait_event(1000);
    plat_msg_wait();
    EXPECT_EQ(headless_clock_now(), before);
    // The waits neither consumed the pending close nor added another.
    EXPECT_EQ(take_all(), std::vector<u32>{MSG_CLOSE});
    plat_quit_forget();
    EXPECT_FALSE(plat_quit_requested());
}

TEST_F(Quit, AWaitSleepsAMillisecondAPumpAndEndsOnePastItsLimit)
{
    i32 pumps = 0;
    // The hook counts every pump the headless back end runs, through the local pumps.
    headless_set_pump_hook([](void* ctx) { ++*static_cast<i32*>(ctx); }, &pumps);
    for (u32 limit : {0u, 1u, 25u}) {
        pumps = 0;
        u32 start = plat_ms_time();
        u32 steps = 0;
        while (plat_wait_event_within(start, limit)) {
            plat_pump_events();
            steps++;
        }
        // For a limit of 25 the loop runs 26 times and the clock stands 26 ms past start; pumps
        // matching steps shows no pump ran beyond the loop's own.
        EXPECT_EQ(plat_ms_time() - start, limit + 1) << limit;
        EXPECT_EQ(steps, limit + 1) << limit;
        EXPECT_EQ(pumps, i32(limit + 1)) << limit;
    }
    // Cleared because the hook still points at this test's local counter.
    headless_set_pump_hook(nullptr, nullptr);
}

TEST_F(Quit, WatchingLeavesAnIgnoredSignalIgnoredAndUnwatchingPutsTheOldHandlersBack)
{
    // Unwatching first shows that both signals start from their default handlers.
    plat_quit_unwatch_signals();
    EXPECT_EQ(handler_of(SIGTERM), SIG_DFL);
    EXPECT_EQ(handler_of(SIGINT), SIG_DFL);
    std::signal(SIGINT, SIG_IGN);
    plat_quit_watch_signals();
    EXPECT_NE(handler_of(SIGTERM), SIG_DFL);
    EXPECT_EQ(handler_of(SIGINT), SIG_IGN);
    // An ignored SIGINT still raises nothing, so no request may appear.
    std::raise(SIGINT);
    EXPECT_FALSE(plat_quit_requested());
    plat_quit_unwatch_signals();
    EXPECT_EQ(handler_of(SIGTERM), SIG_DFL);
    EXPECT_EQ(handler_of(SIGINT), SIG_IGN);
    // Restores the default so the next test's SetUp starts as usual.
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace
