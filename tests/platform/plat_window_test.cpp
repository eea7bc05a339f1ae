// The window layer's queue and the single-instance lock.
#include "platform/headless/headless_window.h"
#include "platform/plat_input.h"
#include "platform/plat_instance.h"
#include "platform/plat_window.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<u32> gSeen;

i64 recording_proc(PlatWindow* window, u32 kind, u64 wparam, i64 lparam)
{
    gSeen.push_back(kind);
    return plat_default_proc(window, kind, wparam, lparam);
}

class WindowTest : public ::testing::Test {
protected:
    PlatWindow* window = nullptr;
    void SetUp() override
    {
        headless_window_reset();
        gSeen.clear();
        window = plat_window_create("test", 0, 0, 640, 480, recording_proc);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { plat_window_destroy(plat_main_window()); }

    std::vector<u32> take_all()
    {
        std::vector<u32> kinds;
        PlatMsg m;
        while (plat_msg_peek(&m)) {
            kinds.push_back(m.kind);
            plat_msg_dispatch(m);
        }
        return kinds;
    }
};

TEST_F(WindowTest, QuitComesAfterEveryOtherMessage)
{
    plat_msg_post(window, MSG_USER, 1, 0);
    plat_msg_post_quit(7);
    headless_event_focus(true);
    PlatMsg m;
    std::vector<u32> kinds;
    u64 quit_code = 0;
    while (plat_msg_peek(&m)) {
        kinds.push_back(m.kind);
        if (m.kind == MSG_QUIT)
            quit_code = m.wparam;
    }
    EXPECT_EQ(kinds, (std::vector<u32>{MSG_USER, MSG_ACTIVATE, MSG_ACTIVATE_APP, MSG_QUIT}));
    EXPECT_EQ(quit_code, 7u);
}

TEST_F(WindowTest, CloseDestroysTheWindowOnceAndDropsItsQueuedMessages)
{
    plat_msg_post(window, MSG_CLOSE, 0, 0);
    plat_msg_post(window, MSG_USER, 0, 0);
    plat_msg_post(window, MSG_CLOSE, 0, 0);
    take_all();
    EXPECT_EQ(gSeen, (std::vector<u32>{MSG_CLOSE, MSG_DESTROY}));
    EXPECT_EQ(plat_main_window(), nullptr);
    EXPECT_FALSE(headless_window_exists());
}

TEST_F(WindowTest, OnlyAltF4AsksForAClose)
{
    headless_event_key(KEY_TAB, true, true);
    headless_event_key(KEY_F6, true, false);
    headless_event_key(KEY_A, true, false);  // not a window key
    EXPECT_EQ(take_all(), (std::vector<u32>{MSG_SYS_KEY_DOWN, MSG_KEY_DOWN}));
    EXPECT_NE(plat_main_window(), nullptr);
    headless_event_key(KEY_F4, true, true);
    EXPECT_EQ(take_all(), (std::vector<u32>{MSG_SYS_KEY_DOWN, MSG_CLOSE}));
    EXPECT_EQ(plat_main_window(), nullptr);
}

// A box keeps the icon it is given and stands above the window only while
// that window lives.
TEST_F(WindowTest, AMessageBoxTakesItsIconAndOwner)
{
    plat_message_box("a", "A", PLAT_BOX_STOP, window);
    plat_message_box("b", "B", PLAT_BOX_PLAIN, nullptr);
    plat_window_destroy(window);
    plat_message_box("c", "C", PLAT_BOX_STOP, window);
    ASSERT_EQ(headless_message_box_count(), 3);
    EXPECT_EQ(headless_message_box_icon(0), PLAT_BOX_STOP);
    EXPECT_TRUE(headless_message_box_owned(0));
    EXPECT_EQ(headless_message_box_icon(1), PLAT_BOX_PLAIN);
    EXPECT_FALSE(headless_message_box_owned(1));
    EXPECT_FALSE(headless_message_box_owned(2));
}

TEST(InstanceLock, ASecondProcessFindsTheProgramRunningUntilTheFirstEnds)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);

    auto other_process_finds_it_running = [] {
        pid_t pid = fork();
        if (pid == 0) {
            // A fresh process holds nothing; the parent's lock stays, since
            // it belongs to the parent's open file as well.
            plat_instance_unlock();
            _exit(plat_instance_lock("ostrevane-test") ? 1 : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 1;
    };

    EXPECT_FALSE(other_process_finds_it_running());
    EXPECT_FALSE(plat_instance_lock("ostrevane-test"));
    EXPECT_TRUE(other_process_finds_it_running());
    plat_instance_unlock();
    EXPECT_FALSE(other_process_finds_it_running());
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
