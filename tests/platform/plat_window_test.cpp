// The window layer's queue and the single-instance lock.
#include "platform/headless/headless_window.h"
#include "platform/plat_input.h"
#include "platform/plat_instance.h"
#include "platform/plat_window.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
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

// What another process gets from the same call (its first: a fresh process
// holds nothing, while the caller's locks stay, since they belong to the
// caller's open files as well).
PlatInstanceLock in_another_process(const std::function<PlatInstanceLock()>& lock)
{
    pid_t pid = fork();
    if (pid == 0) {
        plat_instance_unlock();
        _exit(static_cast<int>(lock()));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? static_cast<PlatInstanceLock>(WEXITSTATUS(status)) : PLAT_INSTANCE_FAILED;
}

// The per-user lock wherever the runtime folder is missing, unusable (a path
// under a regular file fails even for root) or not named: the shared
// folder's name for this user. In each, a second process is refused until
// the first lets go.
TEST(InstanceLock, TheRuntimeFolderOrElseTheSharedFolderHoldsTheLock)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    dir.write("file", "x");
    std::filesystem::create_directory(dir.file("run"));
    std::filesystem::create_directory(dir.file("shared"));
    std::string shared = dir.file("shared/ostrevane-test-" + std::to_string(geteuid()) + ".lock");
    struct Case {
        const char* name;
        std::string runtime;  // "-": unset
        std::string lock;
    } cases[] = {
        {"a folder", dir.file("run"), dir.file("run/ostrevane-test.lock")},
        {"missing", dir.file("gone"), shared},
        {"under a regular file", dir.file("file/run"), shared},
        {"a regular file", dir.file("file"), shared},
        {"relative", "run", shared},
        {"unset", "-", shared},
    };
    plat_instance_set_shared_dir(dir.file("shared").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.runtime == "-")
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
        auto lock = [] {
            std::string why;
            return plat_instance_lock_session("ostrevane-test", &why);
        };
        std::string why;
        ASSERT_EQ(plat_instance_lock_session("ostrevane-test", &why), PLAT_INSTANCE_TAKEN) << why;
        EXPECT_TRUE(std::filesystem::is_regular_file(c.lock));
        EXPECT_EQ(in_another_process(lock), PLAT_INSTANCE_HELD);
        plat_instance_unlock();
        EXPECT_EQ(in_another_process(lock), PLAT_INSTANCE_TAKEN);
        std::filesystem::remove(c.lock);
    }
    plat_instance_set_shared_dir(nullptr);
    unsetenv("XDG_RUNTIME_DIR");
}

// Holds flock on the file at `path` in a process of its own until the
// object goes, as another program (or another user) may.
struct HeldElsewhere {
    std::unique_ptr<ChildProcess> child;
    bool held = false;
    explicit HeldElsewhere(const std::string& path)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        child = std::make_unique<ChildProcess>([&] {
            close(ready[0]);
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            char ok = fd >= 0 && flock(fd, LOCK_EX) == 0;
            ssize_t n = write(ready[1], &ok, 1);
            (void)n;
            for (;;)
                pause();
        });
        close(ready[1]);
        char ok = 0;
        held = child->pid > 0 && read(ready[0], &ok, 1) == 1 && ok;
        close(ready[0]);
    }
};

// Only a file no one else could have opened is a lock: the player's regular
// file with one name and no permission for anyone else. What is not a
// regular file, or is another user's, is refused and left as it is (a FIFO
// without waiting on it, a link without making its target); any other file
// of the player's at the lock's name is replaced by a new lock, so no one
// holding it (through its other name, or having opened it while it was
// readable) decides whether the program runs.
TEST(InstanceLock, OnlyAFileNoOneElseCouldOpenIsALock)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    auto file = [](const std::string& p, mode_t mode) {
        int fd = open(p.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
        bool made = fd >= 0 && fchmod(fd, mode) == 0 && write(fd, "old", 3) == 3;
        if (fd >= 0)
            close(fd);
        return made;
    };
    struct Case {
        const char* name;
        std::function<bool(const std::string& path)> make;
        bool held_elsewhere;     // another process holds flock on what was made
        PlatInstanceLock want;
        const char* reason;      // for PLAT_INSTANCE_FAILED
    } cases[] = {
        {"a link", [&](const std::string& p) { return symlink(dir.file("target").c_str(), p.c_str()) == 0; }, false,
         PLAT_INSTANCE_FAILED, "not a regular file"},
        {"a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }, false, PLAT_INSTANCE_FAILED,
         "not a regular file"},
        {"a folder", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; }, false, PLAT_INSTANCE_FAILED,
         "not a regular file"},
        {"another user's file",
         [&](const std::string& p) { return file(p, 0600) && chown(p.c_str(), geteuid() + 1, getegid()) == 0; }, false,
         PLAT_INSTANCE_FAILED, "belongs to another user"},
        // Another user may hold a readable file of the player's locked; no
        // one else can open a 0600 one, whatever names it has (FUSE and NFS
        // show a removed name of an open lock as a second one), so whoever
        // holds that is another copy.
        {"a file with a second name held there",
         [&](const std::string& p) { return file(p, 0600) && link(p.c_str(), dir.file("second name").c_str()) == 0; },
         true, PLAT_INSTANCE_HELD, ""},
        {"a readable file held there", [&](const std::string& p) { return file(p, 0644); }, true, PLAT_INSTANCE_TAKEN,
         ""},
        {"a lock held there", [&](const std::string& p) { return file(p, 0600); }, true, PLAT_INSTANCE_HELD, ""},
        {"a lock no one holds", [&](const std::string& p) { return file(p, 0600); }, false, PLAT_INSTANCE_TAKEN, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = dir.file(c.name);
        std::filesystem::create_directory(folder);
        std::string path = folder + "/ostrevane.lock";
        if (!c.make(path)) {
            // Only root gives a file away.
            EXPECT_NE(geteuid(), 0u);
            continue;
        }
        struct stat before;
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        std::unique_ptr<HeldElsewhere> other;
        if (c.held_elsewhere) {
            other = std::make_unique<HeldElsewhere>(path);
            ASSERT_TRUE(other->held);
        }
        std::string why;
        EXPECT_EQ(plat_instance_lock_in(folder.c_str(), "ostrevane.lock", &why), c.want) << why;
        struct stat after;
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        if (c.want == PLAT_INSTANCE_FAILED) {
            EXPECT_EQ(why, path + ": " + c.reason);
            EXPECT_EQ(after.st_ino, before.st_ino) << "what was there is left";
        } else if (c.want == PLAT_INSTANCE_TAKEN && !(before.st_mode & 077)) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "a lock is a lock";
        } else if (c.want == PLAT_INSTANCE_TAKEN) {
            EXPECT_NE(after.st_ino, before.st_ino) << "what was not a lock is replaced";
            EXPECT_EQ(after.st_mode & 07777, 0600u);
            EXPECT_EQ(after.st_nlink, 1u);
            // A second copy finds the new lock held.
            EXPECT_EQ(in_another_process([&] { return plat_instance_lock_in(folder.c_str(), "ostrevane.lock", &why); }),
                      PLAT_INSTANCE_HELD);
        }
        plat_instance_unlock();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("target")));
    std::ifstream second(dir.file("second name"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}), "old") << "the other name keeps its file";
}

// The folder is made when missing, and a second name of a lock this process
// holds is the same lock, not another copy's.
TEST(InstanceLock, AMissingFolderIsMadeOnlyInTheGamesOwnAndOneFileIsOneLock)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // The per-user data folder is one of the game's own: its missing
    // folders are made; a folder elsewhere is not.
    const char* saved = std::getenv("XDG_DATA_HOME");
    std::string saved_value = saved ? saved : "";
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    std::string folder = dir.file("data/ostrevane");
    std::string why;
    ASSERT_EQ(plat_instance_lock_in(folder.c_str(), "ostrevane.lock", &why), PLAT_INSTANCE_TAKEN) << why;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/ostrevane.lock"));
    EXPECT_EQ(plat_instance_lock_in((dir.file("data/./ostrevane/")).c_str(), "ostrevane.lock", &why),
              PLAT_INSTANCE_TAKEN);
    EXPECT_EQ(in_another_process([&] { return plat_instance_lock_in(folder.c_str(), "ostrevane.lock", &why); }),
              PLAT_INSTANCE_HELD);
    why.clear();
    EXPECT_EQ(plat_instance_lock_in(dir.file("elsewhere/a").c_str(), "ostrevane.lock", &why), PLAT_INSTANCE_FAILED);
    EXPECT_NE(why.find("elsewhere"), std::string::npos) << why;
    EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere")));
    plat_instance_unlock();
    if (saved)
        setenv("XDG_DATA_HOME", saved_value.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
