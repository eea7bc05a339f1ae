// Every file the program writes by a name it did not choose, against what a
// hostile folder may hold at that name: nothing blocks, nothing is written
// through to anything but a regular file, nothing is made at a link's end,
// and each refusal says why. Each case runs in a child process, so a write
// that blocks fails its case instead of hanging the tests.
#include "core/debug.h"
#include "core/reg_store.h"
#include "display/disp_diag.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "game/save.h"
#include "platform/plat_display.h"
#include "platform/plat_input.h"
#include "platform/plat_system.h"
#include "tests/app/app_fixture.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/file_size_limit.h"
#include "tests/fixtures/hostile_names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Another user, for the cases that need one (and root to be one).
constexpr uid_t kOtherUser = 65534;

// The case's child writes what it says (warnings, debug lines) here.
int sReport = -1;

void report_line(const char* line)
{
    ssize_t n = write(sReport, line, std::strlen(line));
    (void)n;
}

class Outputs : public AppFixture {
public:
    // The umask a child sets, where a case asks for one.
    mode_t umask_for_child = 022;

    // F6 on the display start-up opens.
    void press_f6()
    {
        start();
        if (!disp_enumerate() || !disp_open_startup())
            return;
        gCaptureCount = 0;
        headless_event_key(KEY_F6, true, false);
        PlatMsg m;
        while (plat_msg_peek(&m))
            if (m.kind != MSG_QUIT)
                plat_msg_dispatch(m);
    }

protected:
    // The current folder, where the diagnostics, screenshots and debug log
    // go: shared and sticky, as /tmp is, so a link there may be anyone's;
    // the slots and settings go to the game's own folders, "data" and
    // "config" beside it, which only the player can write.
    std::string run;

    void SetUp() override
    {
        AppFixture::SetUp();
        run = dir.file("run");
        fs::create_directories(run);
        chmod(run.c_str(), 01777);
        store = dir.file("config/registry.txt");
        setenv("OSTREVANE_REGISTRY", store.c_str(), 1);
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        fs::create_directories(dir.file("config"));
        fs::create_directories(dir.file("data/ostrevane"));
        setenv("OSTREVANE_LOG_DIR", run.c_str(), 1);
    }

    // The folder a child runs in, held, in place of `run`.
    int held_folder = -1;

    // The wait status of the last child in_child ran to its end.
    int child_status = -1;

    // Runs `action` in a child in the folder `run`; what it said, or
    // "<blocked>" when it had not ended after a minute (only a write that
    // blocks takes that long, however busy the machine).
    std::string in_child(void (*action)(Outputs*))
    {
        int fds[2];
        if (pipe(fds) != 0)
            return "<no pipe>";
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            sReport = fds[1];
            dup2(fds[1], STDERR_FILENO);
            plat_debug_set_hook(report_line);
            if ((held_folder >= 0 ? fchdir(held_folder) : chdir(run.c_str())) == 0)
                action(this);
            _exit(0);
        }
        close(fds[1]);
        // The pipe ends when the child does: read to its end, then reap.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::string said;
        bool ended = false;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
            pollfd ready = {fds[0], POLLIN, 0};
            const int woken = left.count() > 0 ? poll(&ready, 1, static_cast<int>(left.count())) : 0;
            if (woken == 0)
                break;
            char buf[512];
            const ssize_t n = woken > 0 ? read(fds[0], buf, sizeof buf) : -1;
            if (n == 0) {
                ended = true;
                break;
            }
            if (n > 0)
                said.append(buf, static_cast<size_t>(n));
        }
        if (ended) {
            waitpid(pid, &child_status, 0);
        } else {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            said = "<blocked>";
        }
        close(fds[0]);
        return said;
    }
};

std::string diag_name()
{
    char computer[17] = "";
    if (!plat_computer_name(computer, sizeof computer))
        std::strcpy(computer, "unnamed");
    return disp_diag_file_name(computer);
}

// The writes into the folders the environment names, each by the program's
// own code.
struct FolderWrite {
    const char* what;
    const char* variable;  // names the folder written in
    const char* under;     // what the variable holds below that folder
    void (*action)(Outputs*);
};
const FolderWrite kFolderWrites[] = {
    {"settings store", "OSTREVANE_REGISTRY", "/registry.txt", [](Outputs*) { reg_set_string("Name", "new"); }},
    {"save slot", "XDG_DATA_HOME", "",
     [](Outputs*) {
         save_create_missing();
         gSaveSlotIndex = 0;
         save_capture_slot();
         save_write_slot();
     }},
    {"instance lock", "OSTREVANE_REGISTRY", "/registry.txt", [](Outputs*) { app_already_running(); }},
    {"debug log", "OSTREVANE_LOG_DIR", "",
     [](Outputs*) {
         debug_log_forget_failure();
         debug_log_start();
     }},
};

// Runs `attack` as another user in a process of its own until the object
// goes; the user is in the group of the same number.
struct OtherUser : ChildProcess {
    OtherUser(uid_t user, const std::function<void()>& attack)
        : ChildProcess([&] {
              if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)
                  _exit(1);
              attack();
          })
    {
    }
};

}  // namespace

TEST_F(Outputs, NoOutputBlocksOrWritesThroughToAnythingButARegularFile)
{
    struct Output {
        const char* what;
        std::string path;
        void (*action)(Outputs*);
        bool players_folder;  // a link there to a regular file is written through
        // Per kind, in kHostileKinds' order: the reason given, or "" when
        // the output is written (to a link's regular file in a folder of
        // the player's, to the next free number for a screenshot, in place
        // of a second name by a whole file's replacement).
        const char* reasons[std::size(kHostileKinds)];
    };
    const char* const kShared = "a link in a folder others can write";
    const char* const kSecondName = "";  // started anew: the other name keeps the old bytes
    const Output outputs[] = {
        {"display diagnostics", run + "/" + diag_name(),
         [](Outputs*) {
             disp_diag_forget_failure();
             if (disp_diag_open())
                 disp_diag_close();
         },
         false,
         {"not a regular file", kShared, kShared, kShared, "not a regular file", kSecondName}},
        {"screenshot", run + "/capture0.tga",
         [](Outputs* t) { t->press_f6(); },
         false,
         {"", "", "", "", "", ""}},
        {"debug log", run + "/wendmoor_dbg.txt", [](Outputs*) {
             // What another test of this process said is no concern here.
             debug_log_forget_failure();
             debug_log_start();
         },
         false,
         {"not a regular file", kShared, kShared, kShared, "not a regular file", kSecondName}},
        {"save slot", dir.file("data/ostrevane/wend0.qsv"),
         [](Outputs*) {
             save_create_missing();
             gSaveSlotIndex = 0;
             save_capture_slot();
             save_write_slot();
         },
         true,
         {"not a regular file", "a link to nothing", "not a regular file", "", "not a regular file", ""}},
        {"settings store", store, [](Outputs*) { reg_set_string("Name", "new"); }, true,
         {"not a regular file", "a link to nothing", "not a regular file", "", "not a regular file", ""}},
    };
    for (const Output& o : outputs) {
        for (size_t k = 0; k < std::size(kHostileKinds); k++) {
            const HostileKind& kind = kHostileKinds[k];
            SCOPED_TRACE(std::string(o.what) + ", " + kind.what);
            fs::remove_all(dir.file("elsewhere"));
            if (!make_hostile(dir, kind.kind, o.path))
                continue;
            if (o.path == store && (kind.kind == Hostile::link_to_file || kind.kind == Hostile::second_name))
                dir.write("elsewhere/real", "OSTREVANE-REGISTRY 1\n");
            const std::string before = dir.read("elsewhere/real");
            const std::string said = in_child(o.action);
            const std::string reason = o.reasons[k];
            EXPECT_NE(said, "<blocked>");
            EXPECT_TRUE(hostile_intact(dir, kind.kind, o.path));
            if (kind.kind == Hostile::link_to_file) {
                EXPECT_EQ(dir.read("elsewhere/real") != before, o.players_folder) << "written through the link";
            }
            if (kind.kind == Hostile::second_name) {
                EXPECT_EQ(dir.read("elsewhere/real"), before) << "written through the file's other name";
            }
            if (!reason.empty()) {
                // Named by the path the program used (the diagnostics by their name alone).
                const std::string name = fs::path(o.path).filename().string();
                EXPECT_NE(said.find(name + ": " + reason), std::string::npos) << said;
            }
            if (std::string(o.what) == "screenshot") {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(run + "/capture1.tga")));
                fs::remove(run + "/capture1.tga");
            }
            fs::remove_all(o.path);
        }
    }
}

// A game folder copied with `cp -al` gives every output a second name of
// the player's own, and a umask of 0277 makes each file the program makes
// read-only to its owner: the log, started twice, keeps every line of its
// run, the diagnostics are written, and the copy's other names keep the old
// bytes.
TEST_F(Outputs, ACopiedFolderAndAReadOnlyUmaskKeepEveryOutput)
{
    struct Case {
        const char* what;
        mode_t mask;
        bool second_names;
    };
    const Case cases[] = {
        {"a folder copied with cp -al", 022, true},
        {"umask 0277", 0277, false},
    };
    const std::string log = run + "/wendmoor_dbg.txt", diag = run + "/" + diag_name();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(log);
        fs::remove(diag);
        if (c.second_names) {
            fs::create_directories(dir.file("original"));
            for (const std::string& path : {log, diag}) {
                const std::string other = dir.file("original/" + fs::path(path).filename().string());
                dir.write(other.substr(dir.path.size() + 1), "old");
                fs::create_hard_link(other, path);
            }
        }
        umask_for_child = c.mask;
        const std::string said = in_child([](Outputs* t) {
            umask(t->umask_for_child);
            debug_log_forget_failure();
            debug_log_start();
            debug_log("first run\n");
            debug_log_start();
            debug_log("second run\n");
            debug_log("and more\n");
            if (disp_diag_open())
                disp_diag_close();
        });
        EXPECT_EQ(said.find("warning"), std::string::npos) << said;
        const std::string text = dir.read("run/wendmoor_dbg.txt");
        EXPECT_EQ(text.find("first run"), std::string::npos) << text;
        EXPECT_NE(text.find("started now/today"), std::string::npos) << text;
        EXPECT_NE(text.find("second run\nand more\n"), std::string::npos) << text;
        EXPECT_GT(fs::file_size(diag), 3u);
        if (c.second_names) {
            EXPECT_EQ(dir.read("original/wendmoor_dbg.txt"), "old");
            EXPECT_EQ(dir.read("original/" + diag_name()), "old");
        }
    }
}

// The folders the program writes in, named through a link to a folder of
// the player's: a link in a shared sticky folder (as /tmp is), whoever made
// it, is never followed, whatever the write, and the player's folder stays
// as it was; the player's own link in a folder of the player's is.
TEST_F(Outputs, AFolderLinkOnTheWayIsFollowedOnlyWhereThePlayerMadeIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's link needs root";
    const std::string shared = dir.file("shared"), mine = dir.file("mine"), own = dir.file("own");
    fs::create_directories(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    fs::create_directories(own);
    ASSERT_EQ(chmod(own.c_str(), 0700), 0);
    // The player's folder as each case finds it.
    auto make_mine = [&] {
        fs::remove_all(mine);
        fs::create_directories(mine);
        chmod(mine.c_str(), 0700);
        dir.write("mine/registry.txt", "OSTREVANE-REGISTRY 1\n");
        dir.write("mine/wendmoor_dbg.txt", "old");
    };
    // What the player's folder holds: each file's bytes by its name.
    auto held = [&] {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(mine))
            out[e.path().string()] = e.is_regular_file() ? dir.read(e.path().string().substr(dir.path.size() + 1)) : "/";
        return out;
    };
    struct Way {
        const char* what;
        const std::string& holder;  // the folder holding the link
        uid_t owner;
        const char* reason;  // "": written through
    };
    const Way ways[] = {
        {"another user's link in the shared folder", shared, kOtherUser, "a link owned by another user"},
        {"the player's link in the shared folder", shared, 0, "a link in a folder others can write"},
        {"the player's link in a folder of the player's", own, 0, ""},
    };
    for (const FolderWrite& w : kFolderWrites) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(w.what) + " through " + way.what);
            make_mine();
            const std::string link = way.holder + "/way";
            fs::remove(link);
            fs::create_directory_symlink(mine, link);
            ASSERT_EQ(lchown(link.c_str(), way.owner, way.owner), 0);
            const char* was = std::getenv(w.variable);
            const std::string saved = was ? was : "";
            setenv(w.variable, (link + w.under).c_str(), 1);
            const auto before = held();
            const std::string said = in_child(w.action);
            setenv(w.variable, saved.c_str(), 1);
            if (*way.reason) {
                EXPECT_EQ(held(), before) << "the player's folder is left as it was";
                EXPECT_NE(said.find(std::string(": ") + way.reason), std::string::npos) << said;
            } else {
                EXPECT_NE(held(), before) << "written through the player's own link";
            }
        }
    }
}

// Another user changes the way to the folder written in while the program
// writes, as fast as a process can: where a name the game's folder needs is
// still missing in a shared sticky folder (as in /tmp), by putting a link to
// the player's private folder there and taking it away; where the game's
// folder lies in a folder the other user's group can write, by swapping it
// with such a link. Whichever the program meets is judged on what it holds,
// so nothing it writes ever lands in the player's private folder.
TEST_F(Outputs, AWayChangedWhileTheProgramWritesNeverLeadsIntoThePlayersFolder)
{
    constexpr int kTries = 25;
    if (geteuid() != 0)
        GTEST_SKIP() << "another user needs root";
    ASSERT_EQ(chmod(dir.path.c_str(), 0711), 0);  // the other user passes through
    const std::string mine = dir.file("mine"), shared = dir.file("shared"), group = dir.file("group");
    fs::create_directories(mine);
    ASSERT_EQ(chmod(mine.c_str(), 0700), 0);
    fs::create_directories(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    fs::create_directories(group + "/way");
    ASSERT_EQ(chown(group.c_str(), 0, kOtherUser), 0);
    ASSERT_EQ(chmod(group.c_str(), 0775), 0);
    struct Race {
        const char* what;
        std::string folder;  // the folder the variable names
        bool missing;        // removed before each write
        std::function<void()> attack;
    };
    const Race races[] = {
        {"a missing name in a shared sticky folder", shared + "/way", true,
         [&] {
             const std::string way = shared + "/way";
             for (;;) {
                 if (symlink(mine.c_str(), way.c_str()) == 0)
                     unlink(way.c_str());
             }
         }},
        {"a folder swapped in a folder the group can write", group + "/way", false,
         [&] {
             const std::string way = group + "/way", swap = group + "/swap";
             if (symlink(mine.c_str(), swap.c_str()) != 0)
                 _exit(1);
             for (;;)
                 renameat2(AT_FDCWD, way.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
         }},
    };
    for (const Race& race : races) {
        for (const FolderWrite& w : kFolderWrites) {
            SCOPED_TRACE(std::string(w.what) + " with " + race.what);
            const char* was = std::getenv(w.variable);
            const std::string saved = was ? was : "";
            setenv(w.variable, (race.folder + w.under).c_str(), 1);
            OtherUser other(kOtherUser, race.attack);
            for (int i = 0; i < kTries && fs::is_empty(mine); i++) {
                if (race.missing)
                    fs::remove_all(race.folder);
                EXPECT_NE(in_child(w.action), "<blocked>");
            }
            setenv(w.variable, saved.c_str(), 1);
            std::vector<std::string> landed;
            for (const auto& e : fs::recursive_directory_iterator(mine))
                landed.push_back(e.path().string());
            EXPECT_TRUE(landed.empty()) << "written in the player's folder: " << testing::PrintToString(landed);
            fs::remove_all(mine);
            fs::create_directories(mine);
            chmod(mine.c_str(), 0700);
        }
    }
}

// A screenshot the file system stops taking part way is reported, and
// leaves no file that passes for one: on a full disk, and past the
// file-size limit with SIGXFSZ at its default, which the program's start-up
// ignores so that the write fails as on a full disk.
TEST_F(Outputs, AScreenshotCutOffByAFullDiskLeavesNoFile)
{
    const struct {
        const char* what;
        void (*action)(Outputs*);
    } cases[] = {
        {"a full disk",
         [](Outputs* t) {
             FileSizeLimit full(4096);
             t->press_f6();
         }},
        {"the file-size limit, its signal at its default",
         [](Outputs* t) {
             rlimit limit;
             getrlimit(RLIMIT_FSIZE, &limit);
             limit.rlim_cur = 4096;
             std::signal(SIGXFSZ, SIG_DFL);
             if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                 _exit(2);
             plat_ignore_file_size_signal();
             t->press_f6();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string said = in_child(c.action);
        EXPECT_TRUE(WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0) << "wait status " << child_status;
        EXPECT_NE(said.find("capture0.tga: File too large"), std::string::npos) << said;
        std::error_code ec;
        EXPECT_FALSE(fs::exists(fs::symlink_status(run + "/capture0.tga", ec)));
    }
}

// A name relative to the current folder leads into that folder whatever is
// renamed above it meanwhile. The game runs in a folder of the player's
// that lies in a folder the other user's group can write, beside another
// folder of the player's; the other user swaps the two as fast as a
// process can. Nothing the program writes by a relative name lands in the
// other folder.
TEST_F(Outputs, ARelativeNameLeadsIntoTheCurrentFolderWhateverIsRenamedAboveIt)
{
    constexpr int kTries = 25;
    if (geteuid() != 0)
        GTEST_SKIP() << "another user needs root";
    ASSERT_EQ(chmod(dir.path.c_str(), 0711), 0);  // the other user passes through
    const std::string group = dir.file("group"), here = group + "/game", other = group + "/other";
    fs::create_directories(here);
    fs::create_directories(other);
    ASSERT_EQ(chmod(here.c_str(), 0700), 0);
    ASSERT_EQ(chmod(other.c_str(), 0700), 0);
    ASSERT_EQ(chown(group.c_str(), 0, kOtherUser), 0);
    ASSERT_EQ(chmod(group.c_str(), 0775), 0);
    dir.write("group/other/registry.txt", "OSTREVANE-REGISTRY 1\nName\tother game\n");
    struct stat other_st;
    ASSERT_EQ(stat(other.c_str(), &other_st), 0);
    held_folder = open(here.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held_folder, 0);
    // The other folder by what it is, under whichever name it has now.
    auto other_now = [&] {
        struct stat st;
        return stat(other.c_str(), &st) == 0 && st.st_ino == other_st.st_ino ? other : here;
    };
    auto other_held = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(other_now()))
            names.push_back(e.path().filename().string());
        return names;
    };
    struct RelativeWrite {
        const char* what;
        void (*action)(Outputs*);
    };
    const RelativeWrite writes[] = {
        {"settings store", [](Outputs*) { reg_set_string("Name", "new"); }},
        {"save slot",
         [](Outputs*) {
             reg_set_string("HDPath", ".");
             save_create_missing();
             gSaveSlotIndex = 0;
             save_capture_slot();
             save_write_slot();
         }},
        {"instance lock", [](Outputs*) { app_already_running(); }},
        {"debug log",
         [](Outputs*) {
             debug_log_forget_failure();
             debug_log_start();
         }},
        {"display diagnostics",
         [](Outputs*) {
             if (disp_diag_open())
                 disp_diag_close();
         }},
        {"screenshot", [](Outputs* t) { t->press_f6(); }},
    };
    setenv("OSTREVANE_REGISTRY", "registry.txt", 1);
    unsetenv("OSTREVANE_LOG_DIR");
    {
        OtherUser swapper(kOtherUser, [&] {
            for (;;)
                renameat2(AT_FDCWD, here.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
        });
        for (const RelativeWrite& w : writes) {
            SCOPED_TRACE(w.what);
            for (int i = 0; i < kTries && other_held() == std::vector<std::string>{"registry.txt"}; i++)
                EXPECT_NE(in_child(w.action), "<blocked>");
        }
    }
    close(held_folder);
    held_folder = -1;
    setenv("OSTREVANE_REGISTRY", store.c_str(), 1);
    setenv("OSTREVANE_LOG_DIR", run.c_str(), 1);
    EXPECT_EQ(other_held(), std::vector<std::string>{"registry.txt"}) << "written in the other folder";
    EXPECT_EQ(dir.read(other_now().substr(dir.path.size() + 1) + "/registry.txt"),
              "OSTREVANE-REGISTRY 1\nName\tother game\n");
}
