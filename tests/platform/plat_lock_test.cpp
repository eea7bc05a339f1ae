// Copies of the program started at once, all taking one lock file: in
// every round exactly one takes it and every other finds it held, whatever
// stood at its name, however many start, and whatever the file system
// refuses.
#include "platform/headless/headless_clock.h"
#include "platform/plat_files.h"
#include "platform/plat_registry_file.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/fuse_mount.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// What stands at the lock's name when the copies start.
enum Start : u32 {
    START_FREE,       // nothing
    START_READABLE,   // the player's file that others may read (0644)
    START_TWO_NAMES,  // the player's 0600 file with a second name elsewhere, as `cp -al` leaves
};

// Where the lock's folder is.
enum Where : u32 {
    ON_TEMP,        // the temporary folder's own file system
    ON_FUSE,        // a FUSE pass-through over it
    ON_EXFAT_LIKE,  // a FUSE mount that shows itself as exFAT through FUSE does
};

struct Row {
    std::string name;
    Start start;
    int copies;
    // The writer meets a file system without renameat2's flags and hard links.
    bool without_links;
    Where where;
    int rounds;
};

// Names the row where a test's parameter is shown.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<Row> lock_rows()
{
    // Enough rounds for copies to meet in the orders a fault needs (one
    // among three copies shows in a few rounds of a hundred; eight meet in
    // more orders each round), few enough that the table takes seconds
    // under AddressSanitizer, where a round of eight copies takes
    // milliseconds.
    auto rounds = [](int copies) { return copies < 8 ? 200 : 100; };
    // Every step on FUSE is a round trip to bindfs.
    constexpr int kFuseRounds = 50;
    auto name = [](const char* where, Start start, int copies, const char* how) {
        const char* starts[] = {"Free", "Readable", "TwoNames"};
        return where + std::string(starts[start]) + "_" + std::to_string(copies) + "Copies" + how;
    };
    std::vector<Row> rows;
    for (Start start : {START_FREE, START_READABLE, START_TWO_NAMES}) {
        for (int copies : {2, 3, 8}) {
            for (bool without_links : {false, true})
                rows.push_back({name("", start, copies, without_links ? "_WithoutLinks" : "_WithRenameFlags"), start,
                                copies, without_links, ON_TEMP, rounds(copies)});
        }
    }
    // Two copies meet on FUSE as two of three do.
    for (Start start : {START_FREE, START_READABLE, START_TWO_NAMES}) {
        for (int copies : {3, 8}) {
            rows.push_back({name("Fuse_", start, copies, ""), start, copies, false, ON_FUSE, kFuseRounds});
            // exFAT gives a file one name; bindfs cannot refuse a second.
            if (start != START_TWO_NAMES)
                rows.push_back({name("ExfatLike_", start, copies, ""), start, copies, true, ON_EXFAT_LIKE,
                                kFuseRounds});
        }
    }
    return rows;
}

enum Got : u32 { GOT_TAKEN, GOT_HELD, GOT_FAILED };

// What a copy says after each try.
struct Report {
    u32 got;
    dev_t dev;  // of the descriptor it got
    ino_t ino;
    char why[240];
};

// Reads `n` bytes a copy wrote; false when it ended, or said nothing for a
// minute (only a copy that hangs does).
bool read_copy(int fd, void* out, size_t n)
{
    char* p = static_cast<char*>(out);
    while (n > 0) {
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, 60000) != 1)
            return false;
        ssize_t got = read(fd, p, n);
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

unsigned gJitter;

// Holds a copy between judging a name and acting on it for a few
// microseconds, a different number each time, so that the copies meet in
// more orders than the scheduler alone would give.
void jitter(int, const char*)
{
    gJitter = gJitter * 1103515245u + 12345u;
    usleep((gJitter >> 16) % 64);
}

// One copy, forked once for the row: it waits for its "go", takes the lock,
// says what it got, keeps its descriptor until it is told to let go, and
// says when it has.
void copy_loop(int go, int release, int out, const std::string& path, bool without_links)
{
    plat_set_write_without_links(without_links);
    gJitter = static_cast<unsigned>(getpid());
    plat_set_write_race_hook(jitter);
    char c;
    while (read(go, &c, 1) == 1) {
        Report r = {};
        bool held = false;
        std::string why;
        int fd = plat_open_lock(path.c_str(), &held, &why);
        struct stat st;
        r.got = fd < 0 ? GOT_FAILED : held ? GOT_HELD : GOT_TAKEN;
        if (fd >= 0 && fstat(fd, &st) == 0) {
            r.dev = st.st_dev;
            r.ino = st.st_ino;
        }
        std::snprintf(r.why, sizeof r.why, "%s", why.c_str());
        if (write(out, &r, sizeof r) != static_cast<ssize_t>(sizeof r) || read(release, &c, 1) != 1)
            break;
        if (fd >= 0)
            close(fd);
        if (write(out, "k", 1) != 1)
            break;
    }
}

// The copies of one row: one pipe that starts them all with a single
// write, one that lets them all go, and one each to hear from them.
struct Copies {
    int go[2] = {-1, -1};
    int release[2] = {-1, -1};
    std::vector<int> from;
    std::vector<std::unique_ptr<ChildProcess>> procs;

    Copies(int count, const std::string& path, bool without_links)
    {
        if (pipe(go) != 0 || pipe(release) != 0)
            return;
        for (int i = 0; i < count; i++) {
            int out[2];
            if (pipe(out) != 0)
                return;
            procs.push_back(std::make_unique<ChildProcess>([&] {
                close(go[1]);
                close(release[1]);
                close(out[0]);
                copy_loop(go[0], release[0], out[1], path, without_links);
            }));
            // Only the copy holds its end: its pipe ends when it does.
            close(out[1]);
            from.push_back(out[0]);
        }
    }
    ~Copies()
    {
        // Ended together rather than killed one by one: a sanitized
        // process takes a while to end.
        close(go[1]);
        go[1] = -1;
        procs.clear();
        for (int fd : {go[0], go[1], release[0], release[1]})
            if (fd >= 0)
                close(fd);
        for (int fd : from)
            close(fd);
    }
    Copies(const Copies&) = delete;
    Copies& operator=(const Copies&) = delete;

    bool started(int count) const
    {
        int running = 0;
        for (const auto& p : procs)
            running += p->pid > 0;
        return running == count && static_cast<int>(from.size()) == count;
    }
    // Writes one byte for each copy in one write, so they start together.
    bool tell_all(int fd) const
    {
        const std::string bytes(from.size(), 'x');
        return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
};

// Puts the row's starting state at `lock`, with `second` for a second name.
bool reset_name(const std::string& lock, const std::string& second, Start start)
{
    for (const std::string& p : {lock, second})
        if (unlink(p.c_str()) != 0 && errno != ENOENT)
            return false;
    if (start == START_FREE)
        return true;
    const mode_t mode = start == START_READABLE ? 0644 : 0600;
    int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    bool made = fd >= 0 && fchmod(fd, mode) == 0 && write(fd, "old", 3) == 3;
    if (fd >= 0)
        close(fd);
    return made && (start != START_TWO_NAMES || link(lock.c_str(), second.c_str()) == 0);
}

class LockCopies : public ::testing::TestWithParam<Row> {};

// Each round the name is put back to the row's starting state and all
// copies are started with one write; once all have answered, exactly one
// holds the lock, the file it holds is the one at the name, and a copy
// started after them finds it held. Then all let go.
TEST_P(LockCopies, ExactlyOneTakesTheLockInEveryRound)
{
    const Row& row = GetParam();
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::unique_ptr<FuseMount> mount;
    std::string top = dir.path;
    if (row.where != ON_TEMP) {
        const FuseKind kind = row.where == ON_FUSE ? FUSE_PASS_THROUGH : FUSE_EXFAT_LIKE;
        mount = std::make_unique<FuseMount>(dir.file("fuse"), kind);
        if (!mount->failure.empty())
            GTEST_SKIP() << mount->failure;
        top = mount->folder;
    }
    ASSERT_EQ(mkdir((top + "/locks").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((top + "/backup").c_str(), 0700), 0);
    const std::string lock = top + "/locks/ostrevane.lock";
    const std::string second = top + "/backup/ostrevane.lock";

    Copies copies(row.copies, lock, row.without_links);
    ASSERT_TRUE(copies.started(row.copies));
    int bad_rounds = 0;
    std::string bad_list;
    std::string first_bad;
    for (int round = 0; round < row.rounds; round++) {
        ASSERT_TRUE(reset_name(lock, second, row.start)) << "round " << round << ": " << std::strerror(errno);
        ASSERT_TRUE(copies.tell_all(copies.go[1]));
        std::vector<Report> said(static_cast<size_t>(row.copies));
        for (int i = 0; i < row.copies; i++)
            ASSERT_TRUE(read_copy(copies.from[i], &said[i], sizeof(Report)))
                << "round " << round << ": copy " << i << " stopped answering";
        int taken = 0;
        int held = 0;
        std::string wrong;
        const Report* holder = nullptr;
        for (const Report& r : said) {
            taken += r.got == GOT_TAKEN;
            held += r.got == GOT_HELD;
            if (r.got == GOT_TAKEN)
                holder = &r;
            if (r.got == GOT_FAILED)
                wrong += std::string("; a copy failed: ") + r.why;
        }
        if (taken != 1 || held != row.copies - 1)
            wrong = std::to_string(taken) + " took the lock, " + std::to_string(held) + " found it held" + wrong;
        struct stat now;
        if (wrong.empty() && (stat(lock.c_str(), &now) != 0 || now.st_dev != holder->dev || now.st_ino != holder->ino))
            wrong = "the file taken is no longer at the name";
        if (wrong.empty()) {
            bool late_held = false;
            std::string why;
            // Meets the file system as the copies do, for this try only.
            plat_set_write_without_links(row.without_links);
            int fd = plat_open_lock(lock.c_str(), &late_held, &why);
            plat_set_write_without_links(false);
            if (fd >= 0)
                close(fd);
            if (fd < 0 || !late_held)
                wrong = "a copy started after them " + (fd < 0 ? "failed: " + why : std::string("took it too"));
        }
        if (!wrong.empty()) {
            if (bad_rounds++ == 0)
                first_bad = "; round " + std::to_string(round) + ": " + wrong;
            if (bad_rounds <= 10)
                bad_list += (bad_rounds > 1 ? ", " : "") + std::to_string(round);
        }
        ASSERT_TRUE(copies.tell_all(copies.release[1]));
        char closed;
        for (int i = 0; i < row.copies; i++)
            ASSERT_TRUE(read_copy(copies.from[i], &closed, 1))
                << "round " << round << ": copy " << i << " stopped answering";
    }
    EXPECT_EQ(bad_rounds, 0) << row.name << ": rounds of " << row.rounds
                             << " without exactly one copy holding the lock (" << bad_list
                             << (bad_rounds > 10 ? "..." : "") << ")" << first_bad;
}

INSTANTIATE_TEST_SUITE_P(Rows, LockCopies, ::testing::ValuesIn(lock_rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// Each pause of a busy machine runs this much past what was asked.
constexpr long long kBusyPauseNs = 40'000'000;

void busy_pause(void*)
{
    headless_clock_advance(kBusyPauseNs);
}

// The waits for a lock someone else holds end when their time has passed
// on the clock, however long each of their pauses runs: the store's writer
// waits 3 s for another writer, a lock's replacement 5 s for its folder.
TEST(LockWaits, EndAtTheirTimeHoweverLongEachPauseRuns)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string store = dir.file("registry.txt");
    const std::string lock = dir.file("ostrevane.lock");
    struct Row {
        const char* name;
        long long wait_ms;
        const char* reason;
        bool (*take)(const std::string& path, std::string* why);
        std::string path;
    };
    auto write_lock = [](const std::string& path, std::string* why) {
        int fd = -1;
        bool ok = plat_reg_file_lock(path, &fd, why);
        plat_reg_file_unlock(fd);
        return ok;
    };
    auto instance_lock = [](const std::string& path, std::string* why) {
        bool held = false;
        int fd = plat_open_lock(path.c_str(), &held, why);
        if (fd >= 0)
            close(fd);
        return fd >= 0;
    };
    // The writers' lock held; a file of the player's that others may read
    // at the lock's name, in a folder held locked.
    dir.write("registry.txt.writers.lock", "");
    ASSERT_EQ(chmod(dir.file("registry.txt.writers.lock").c_str(), 0600), 0);
    dir.write("ostrevane.lock", "old");
    ASSERT_EQ(chmod(lock.c_str(), 0644), 0);
    const int writers = open(dir.file("registry.txt.writers.lock").c_str(), O_RDWR | O_CLOEXEC);
    const int folder = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(writers, 0);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(flock(writers, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(flock(folder, LOCK_EX | LOCK_NB), 0);
    const Row rows[] = {
        {"the store's writers' lock", kRegLockWaitMs, ": held by another writer for too long", write_lock, store},
        {"a lock's folder", 5000, ": its folder is held locked by another process", instance_lock, lock},
    };
    for (const Row& row : rows) {
        for (bool busy : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (busy ? ", each pause running long" : ""));
            headless_clock_manual(0);
            headless_clock_set_sleep_hook(busy ? busy_pause : nullptr, nullptr);
            const long long start = headless_clock_now();
            std::string why;
            const bool took = row.take(row.path, &why);
            const long long waited_ms = (headless_clock_now() - start) / 1'000'000;
            headless_clock_set_sleep_hook(nullptr, nullptr);
            headless_clock_system();
            EXPECT_FALSE(took);
            EXPECT_NE(why.find(row.reason), std::string::npos) << why;
            // Given up at its time, not before, nor a second pause after.
            EXPECT_GE(waited_ms, row.wait_ms);
            EXPECT_LE(waited_ms, row.wait_ms + 2 * kBusyPauseNs / 1'000'000);
        }
    }
    close(writers);
    close(folder);
    EXPECT_EQ(dir.read("ostrevane.lock"), "old") << "nothing was replaced while its folder was held";
}

}  // namespace
