#include "core/debug.h"
#include "platform/plat_debug.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/file_size_limit.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The format strings themselves are what these tests vary.
#pragma GCC diagnostic ignored "-Wformat-zero-length"
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

std::vector<std::string> gLines;

class DebugPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLines.clear();
        plat_debug_set_hook([](const char* line) { gLines.emplace_back(line); });
    }
    void TearDown() override { plat_debug_set_hook(nullptr); }
};

TEST_F(DebugPrint, FormatLengthLimit)
{
    std::string f1023(1023, 'a'), f1024(1024, 'a');
    debug_print("%s", f1024.c_str());  // a short format with a long argument
    debug_print(f1024.c_str());
    debug_print(f1023.c_str());
    debug_print("");
    ASSERT_EQ(gLines.size(), 3u);
    EXPECT_EQ(gLines[0], f1024 + "\n") << "the line is cut to 1024 characters";
    EXPECT_EQ(gLines[1], f1023 + "\n");
    EXPECT_EQ(gLines[2], "\n");

    debug_print("%s", std::string(5000, 'b').c_str());
    EXPECT_EQ(gLines.back(), std::string(1024, 'b') + "\n");
}

// The log in a folder of the test's own; the log's settings put back after.
class DebugLog : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override { ASSERT_FALSE(dir.path.empty()); }
    void TearDown() override
    {
        unsetenv("OSTREVANE_LOG_DIR");
        debug_log_forget_failure();
    }
};

TEST_F(DebugLog, EachStartLeavesOneFirstLine)
{
    const std::string log_dir = dir.file("log");
    std::filesystem::create_directory(log_dir);
    setenv("OSTREVANE_LOG_DIR", log_dir.c_str(), 1);
    const std::string path = log_dir + "/wendmoor_dbg.txt";
    EXPECT_EQ(debug_log_path(), path);

    testing::internal::CaptureStdout();
    for (int i = 0; i < 2; ++i) {
        debug_log_start();
        EXPECT_EQ(dir.read("log/wendmoor_dbg.txt"),
                  "Logfile " + path + " started now/today (write this code!)\nVideo driver: headless\n");
    }
    EXPECT_EQ(debug_log("value %d\n", 7), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("value 7\n"), std::string::npos);

    std::filesystem::remove_all(log_dir);
    testing::internal::CaptureStdout();
    EXPECT_EQ(debug_log("lost %d\n", 1), 0) << "an unwritable log only reaches stdout";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "lost 1\n");
}

// Whatever else stands at the log's path in a shared folder is neither
// written nor waited on: a pipe without a reader, a link anyone could have
// put there (its target keeps its text), a folder; standard error says why
// once a run, though the log restarts at every load of the map select. The
// shared folder lies inside the test's own, so no one else can reach it.
TEST_F(DebugLog, OnlyARegularFileIsWritten)
{
    const std::string shared = dir.file("shared");
    std::filesystem::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    setenv("OSTREVANE_LOG_DIR", shared.c_str(), 1);
    const std::string path = shared + "/wendmoor_dbg.txt";
    const std::pair<const char*, const char*> kinds[] = {
        {"pipe", "not a regular file"}, {"link", "a link in a folder others can write"}, {"folder", "not a regular file"}};
    for (auto [kind, reason] : kinds) {
        SCOPED_TRACE(kind);
        std::filesystem::remove_all(path);
        const std::string target = dir.write("shared/target.txt", "keep\n");
        if (std::string(kind) == "pipe")
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else if (std::string(kind) == "link")
            std::filesystem::create_symlink(target, path);
        else
            std::filesystem::create_directory(path);
        debug_log_forget_failure();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        debug_log_start();
        debug_log_start();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "warning: debug log not written to " + path + ": " + reason + "\n");
        EXPECT_EQ(debug_log("more\n"), 0) << "not opened";
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(dir.read("shared/target.txt"), "keep\n");
    }
}

// A line the file system refuses after the log started (a full disk) is
// said on standard error, once a run. (The captured streams are files under
// the same limit, the warning shorter than the log's first lines.)
TEST_F(DebugLog, ALineAFullDiskRefusesIsSaidOnce)
{
    setenv("OSTREVANE_LOG_DIR", dir.path.c_str(), 1);
    const std::string path = dir.file("wendmoor_dbg.txt");
    debug_log_forget_failure();
    testing::internal::CaptureStdout();
    debug_log_start();
    testing::internal::CaptureStderr();
    int first, second;
    {
        FileSizeLimit full(std::filesystem::file_size(path));
        EXPECT_TRUE(full.set);
        first = debug_log("one\n");
        second = debug_log("two\n");
    }
    const std::string said = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, EOF);
    EXPECT_EQ(second, EOF);
    EXPECT_EQ(said, "warning: debug log not written to " + path + ": " + std::strerror(EFBIG) + "\n");
}

// What an earlier run's log gets from this run, by where it stands. Where
// no one but the player can change the folder, a line before the start is
// appended in place and the start empties the log (in place where no new
// file can be made beside it); where others can change the folder, or the
// log has a second name, only a log this run made is appended to, and the
// start makes a new one. A line not written is said once, before the start
// as after it. Each row runs in a process of its own, as another user when
// the test runs as root (root writes in a 0555 folder).
TEST_F(DebugLog, AnEarlierLogGetsWhatItsFolderAllows)
{
    constexpr uid_t kPlayer = 65534;
    const bool root = geteuid() == 0;
    const std::string logs = dir.file("logs");
    const std::string kStart = "Logfile " + logs + "/wendmoor_dbg.txt started now/today (write this code!)\n"
                               "Video driver: headless\n";
    struct Row {
        const char* name;
        mode_t folder;
        bool earlier;      // a log of an earlier run, "old\n", is there
        bool second_name;  // it has another name in the player's folder
        bool full;         // the disk takes no more
        const char* before;  // the log after a line before the start, "" when unchanged
        const char* said_before;
        const char* said_start;  // "" for a file written whole
    };
    const std::string full_reason = std::strerror(EFBIG);
    const Row rows[] = {
        {"an earlier log in the player's 0755 folder", 0755, true, false, false, "old\nline\n", "", ""},
        {"in the player's 0555 folder", 0555, true, false, false, "old\nline\n", "", ""},
        {"in a sticky shared folder", 01777, true, false, false, "old\n", "not made by this run", ""},
        {"with a second name of the player's own", 0755, true, true, false, "old\n", "has more than one name", ""},
        {"none", 0755, false, false, false, "line\n", "", ""},
        {"a full disk", 0755, true, false, true, "old\n", full_reason.c_str(), full_reason.c_str()},
    };
    // The player's folders are reached through the test's own, which only
    // root could pass.
    if (root) {
        ASSERT_EQ(chmod(dir.path.c_str(), 0711), 0);
    }
    for (const Row& row : rows) {
        for (bool start : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (start ? ", the start" : ", a line before the start"));
            std::filesystem::remove_all(logs);
            std::filesystem::remove_all(dir.file("backup"));
            std::filesystem::create_directories(logs);
            std::filesystem::create_directories(dir.file("backup"));
            const std::string log = logs + "/wendmoor_dbg.txt";
            if (row.earlier)
                dir.write("logs/wendmoor_dbg.txt", "old\n");
            if (row.second_name)
                std::filesystem::create_hard_link(log, dir.file("backup/wendmoor_dbg.txt"));
            if (root) {
                for (const std::string& p : {logs, log, dir.file("backup")})
                    lchown(p.c_str(), kPlayer, kPlayer);
            }
            // A sticky shared folder is root's (or the test's), the player's
            // folders the player's.
            if (row.folder == 01777 && root) {
                ASSERT_EQ(chown(logs.c_str(), 0, 0), 0);
            }
            ASSERT_EQ(chmod(logs.c_str(), row.folder), 0);
            const std::string said = child_output([&](int out) {
                dup2(out, STDOUT_FILENO);
                dup2(out, STDERR_FILENO);
                if (root && (setgroups(0, nullptr) != 0 || setgid(kPlayer) != 0 || setuid(kPlayer) != 0))
                    _exit(1);
                setenv("OSTREVANE_LOG_DIR", logs.c_str(), 1);
                FileSizeLimit full(row.full ? 0 : RLIM_INFINITY);
                if (start)
                    debug_log_start();
                else
                    debug_log("line\n");
                _exit(0);
            });
            chmod(logs.c_str(), 0755);
            const std::string reason = start ? row.said_start : row.said_before;
            const std::string warning = "warning: debug log not written to " + log + ": " + reason + "\n";
            std::string warnings;
            for (size_t at = 0; (at = said.find("warning:", at)) != std::string::npos; at = said.find('\n', at))
                warnings += said.substr(at, said.find('\n', at) + 1 - at);
            EXPECT_EQ(warnings, reason.empty() ? "" : warning);
            std::string want = start ? (row.full ? "" : kStart) : row.before;
            EXPECT_EQ(dir.read("logs/wendmoor_dbg.txt"), want);
            if (row.second_name) {
                EXPECT_EQ(dir.read("backup/wendmoor_dbg.txt"), "old\n") << "the other name keeps its bytes";
            }
        }
    }
    chmod(dir.path.c_str(), 0700);
}

// Each line reaches standard output as it is logged, a pipe included: a
// process that dies next loses none of it.
TEST_F(DebugLog, EachLineReachesStandardOutputAtOnce)
{
    const std::string out = child_output([&](int fd) {
        dup2(fd, STDOUT_FILENO);
        setenv("OSTREVANE_LOG_DIR", dir.path.c_str(), 1);
        debug_log("before the end %d\n", 1);
        _exit(0);  // no flush of the process's streams, as in a crash
    });
    EXPECT_EQ(out, "before the end 1\n");
}

}  // namespace
