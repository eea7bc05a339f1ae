// Files from outside: the one opener for reading (regular files only, never
// waited on, bounded), the one writer (whole and streamed) and the keeping
// aside, against real FIFOs, sockets, folders, devices and links in a folder
// of their own.
#include "platform/plat_files.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/hang_alarm.h"
#include "tests/fixtures/hostile_names.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Files : testing::Test {
    const HangAlarm hang;  // an open that waits ends the test program
    TempDir dir;
    // The game's own folders lie in the test's: the per-user data folder
    // "data/ostrevane" and the settings folder "config".
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        setenv("OSTREVANE_REGISTRY", dir.file("config/registry.txt").c_str(), 1);
    }
    void TearDown() override
    {
        plat_set_write_race_hook(nullptr);
        unsetenv("XDG_DATA_HOME");
        unsetenv("OSTREVANE_REGISTRY");
    }
    // A socket bound at `path` (closed again; the name stays). A socket's
    // address holds little more than 100 bytes, fewer than a temporary
    // folder's path may take: it is bound by its name in its folder,
    // reached through the folder's descriptor.
    void make_socket(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        int folder = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string at = "/proc/self/fd/" + std::to_string(folder) + path.substr(slash);
        ASSERT_LT(at.size(), sizeof addr.sun_path);
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", at.c_str());
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        close(fd);
        close(folder);
    }
};

}  // namespace

TEST_F(Files, OnlyARegularFileWithinTheBoundIsOpened)
{
    dir.write("sixteen", std::string(16, 'x'));
    dir.write("seventeen", std::string(17, 'x'));
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    make_socket(dir.file("socket"));
    fs::create_directory(dir.file("folder"));
    fs::create_symlink(dir.file("sixteen"), dir.file("link-to-file"));
    fs::create_symlink(dir.file("fifo"), dir.file("link-to-fifo"));
    struct Case {
        std::string path;
        u32 result;
        const char* reason;
    };
    const Case cases[] = {
        {dir.file("sixteen"), PLAT_OPEN_OK, ""},
        {dir.file("link-to-file"), PLAT_OPEN_OK, ""},
        {dir.file("seventeen"), PLAT_OPEN_TOO_LARGE, "larger than 16 bytes"},
        {dir.file("missing"), PLAT_OPEN_MISSING, "No such file or directory"},
        {dir.file("sixteen/below"), PLAT_OPEN_MISSING, "Not a directory"},
        {dir.file("fifo"), PLAT_OPEN_NOT_REGULAR, "not a regular file"},
        {dir.file("link-to-fifo"), PLAT_OPEN_NOT_REGULAR, "not a regular file"},
        {dir.file("socket"), PLAT_OPEN_NOT_REGULAR, "not a regular file"},
        {dir.file("folder"), PLAT_OPEN_NOT_REGULAR, "not a regular file"},
        {"/dev/null", PLAT_OPEN_NOT_REGULAR, "not a regular file"},
        {"", PLAT_OPEN_MISSING, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PlatOpenStatus status;
        std::FILE* f = plat_open_read(c.path.c_str(), 16, &status);
        EXPECT_EQ(f != nullptr, c.result == PLAT_OPEN_OK);
        EXPECT_EQ(status.result, c.result);
        EXPECT_STREQ(status.reason, c.reason);
        if (f) {
            char bytes[32];
            EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, f), 16u) << "reads as a blocking stream";
            std::fclose(f);
        }
    }
}

TEST_F(Files, TheBoundIsNamedInTheReason)
{
    dir.write("file", std::string(3000, 'x'));
    for (auto [bound, reason] : {std::pair<u64, const char*>{2048, "larger than 2 KB"},
                                 {2000, "larger than 2000 bytes"},
                                 {0, "larger than 0 bytes"}}) {
        PlatOpenStatus status;
        EXPECT_EQ(plat_open_read(dir.file("file").c_str(), bound, &status), nullptr);
        EXPECT_STREQ(status.reason, reason);
    }
    dir.write("empty", "");
    std::FILE* f = plat_open_read(dir.file("empty").c_str(), 0);
    EXPECT_NE(f, nullptr);
    if (f)
        std::fclose(f);
}

// Every way of writing, at a name in the game's own folder and in folders
// of other kinds: only a regular file is written, a link only where no one
// but the player could have put it (the player's link, in a folder of the
// player's that no one else can write, whatever the path; a folder link on
// the way only where the player or root could have put it) and only to a
// regular file that is there, a read-only file never; whatever is refused
// stays as it was, and the reason says why.
TEST_F(Files, TheWriterWritesOnlyARegularFileOfOurs)
{
    constexpr uid_t kOtherUser = 65534;
    const char* const others_write = "a link in a folder others can write";
    const char* const others_link = "a link owned by another user";
    // Where the name lies: the game's own folder, or one made for the test
    // with its mode and owner, or a link to one (its owner the link's).
    struct Folder {
        const char* name;     // under the test's folder
        mode_t mode;          // made so; 0: the game's own, as it is
        uid_t owner;
        const char* link_to;  // the folder is a link to this one
    };
    const Folder own{"data/ostrevane", 0, 0, nullptr}, players{"hd", 0700, 0, nullptr},
        open{"open", 0777, 0, nullptr}, sticky{"shared", 01777, 0, nullptr}, in_sticky{"shared/mine", 0700, 0, nullptr},
        in_open{"open/mine", 0700, 0, nullptr}, others{"theirs", 0755, kOtherUser, nullptr},
        via_link{"hd/to-open", 0, 0, "open"}, their_way{"shared/their-way", 0, kOtherUser, "hd"},
        my_way{"shared/my-way", 0, 0, "hd"}, way_in_open{"open/my-way", 0, 0, "hd"},
        way_in_theirs{"theirs/my-way", 0, 0, "hd"}, way_in_mine{"hd/to-mine", 0, 0, "shared/mine"};
    struct Case {
        const char* what;
        Folder folder;
        const char* reason;  // "": written (appended to only where nothing was there)
    };
    const Case cases[] = {
        {"nothing", own, ""},
        {"nothing", sticky, ""},
        {"a regular file", players, ""},
        {"a read-only file", own, "read-only"},
        {"a FIFO", own, "not a regular file"},
        {"a socket", players, "not a regular file"},
        {"a folder", own, "not a regular file"},
        {"a link to a regular file", own, ""},
        {"a link to a regular file", players, ""},
        {"a link to a regular file", in_sticky, ""},
        {"a link to a regular file", open, others_write},
        {"a link to a regular file", sticky, others_write},
        {"a link to a regular file", in_open, others_write},
        {"a link to a regular file", via_link, others_write},
        {"a link to a regular file", others, "a link in another user's folder"},
        {"another user's link to a regular file", players, "a link owned by another user"},
        {"a link to a link in a folder others can write", players, others_write},
        {"a link to nothing", own, "a link to nothing"},
        {"a link to nothing", sticky, others_write},
        {"a link to a device", own, "not a regular file"},
        {"a link to a link to a FIFO", players, "not a regular file"},
        {"a link to itself", own, "a loop of links"},
        // The player's folder "hd" reached through a folder link.
        {"nothing", their_way, others_link},
        {"a regular file", their_way, others_link},
        {"a regular file", my_way, others_write},
        {"a link to a regular file", my_way, others_write},
        {"a regular file", way_in_mine, ""},
        {"a link to a regular file", way_in_mine, ""},
        {"a regular file", way_in_open, others_write},
        {"a regular file", way_in_theirs, "a link in another user's folder"},
        {"a link through another user's folder link", players, others_link},
        // Another user's file that anyone may write: theirs where they can
        // write the folder (and so read or swap what is written), the
        // player's to write in a folder of the player's.
        {"another user's file", sticky, "belongs to another user"},
        {"another user's file", open, "belongs to another user"},
        {"another user's file", others, "belongs to another user"},
        {"another user's file", players, ""},
        // A file with a second name elsewhere: written anew, it is replaced
        // at the name given alone, and its other name keeps the old bytes.
        {"a file with a second name", players, ""},
        // Replaced, it keeps its permission bits but never runs as its owner.
        {"a set-id file", players, ""},
    };
    const bool root = geteuid() == 0;  // only root can give a file to another user
    const Folder folders[] = {players, open, in_open, sticky, in_sticky, others, via_link, their_way, my_way, way_in_open,
                              way_in_theirs, way_in_mine};
    for (const Folder& f : folders) {
        const std::string folder = dir.file(f.name);
        if (f.link_to) {
            fs::create_directory_symlink(dir.file(f.link_to), folder);
            if (root) {
                ASSERT_EQ(lchown(folder.c_str(), f.owner, f.owner), 0);
            }
            continue;
        }
        fs::create_directories(folder);
        ASSERT_EQ(chmod(folder.c_str(), f.mode), 0);
        if (root) {
            ASSERT_EQ(chown(folder.c_str(), f.owner, f.owner), 0);
        }
    }
    fs::create_directories(dir.file("data/ostrevane"));
    ASSERT_EQ(mkfifo(dir.file("elsewhere-fifo").c_str(), 0600), 0);
    fs::create_symlink(dir.file("elsewhere-fifo"), dir.file("hop"));
    fs::create_directory_symlink(dir.file("elsewhere"), dir.file("shared/their-elsewhere"));
    if (root) {
        ASSERT_EQ(lchown(dir.file("shared/their-elsewhere").c_str(), kOtherUser, kOtherUser), 0);
    }
    const std::string device = test_device(dir);
    // Puts the case's kind at `path`; the regular file a link leads to.
    auto make = [&](const std::string& what, const std::string& path) -> std::string {
        fs::remove_all(path);
        fs::remove_all(dir.file("elsewhere"));
        fs::remove_all(dir.file("open/hop"));
        fs::create_directories(dir.file("elsewhere"));
        if (what == "a regular file" || what == "a read-only file" || what == "another user's file" ||
            what == "a file with a second name" || what == "a set-id file") {
            std::ofstream(path) << "old";
            if (what == "a read-only file")
                chmod(path.c_str(), 0444);
            if (what == "a set-id file") {
                EXPECT_EQ(chmod(path.c_str(), 06777), 0);
            }
            if (what == "a file with a second name")
                fs::create_hard_link(path, dir.file("elsewhere/second"));
            if (what == "another user's file") {
                EXPECT_EQ(chmod(path.c_str(), 0666), 0);
                EXPECT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
            }
        } else if (what == "a FIFO") {
            mkfifo(path.c_str(), 0600);
        } else if (what == "a socket") {
            make_socket(path);
        } else if (what == "a folder") {
            fs::create_directory(path);
        } else if (what == "a link to nothing") {
            fs::create_symlink(dir.file("elsewhere/none/new"), path);
        } else if (what == "a link to a device") {
            fs::create_symlink(device, path);
        } else if (what == "a link to a link to a FIFO") {
            fs::create_symlink(dir.file("hop"), path);
        } else if (what == "a link to itself") {
            fs::create_symlink(path, path);
        } else if (what != "nothing") {
            // A link to the regular file "elsewhere/real", the player's or
            // another's, straight or by a link in the folder "open".
            dir.write("elsewhere/real", "old");
            if (what == "a link to a link in a folder others can write") {
                fs::create_symlink(dir.file("elsewhere/real"), dir.file("open/hop"));
                fs::create_symlink(dir.file("open/hop"), path);
            } else if (what == "a link through another user's folder link") {
                fs::create_symlink(dir.file("shared/their-elsewhere/real"), path);
            } else {
                fs::create_symlink(dir.file("elsewhere/real"), path);
            }
            if (what == "another user's link to a regular file") {
                EXPECT_EQ(lchown(path.c_str(), kOtherUser, kOtherUser), 0);
            }
            return dir.file("elsewhere/real");
        }
        return path;
    };
    auto kind_of = [](const std::string& path) {
        std::error_code ec;
        return fs::symlink_status(path, ec).type();
    };
    struct Way {
        const char* name;
        bool (*write)(const std::string& path, std::string* reason);
    };
    const Way ways[] = {
        {"replace",
         [](const std::string& path, std::string* reason) {
             std::string why;
             bool ok = plat_file_replace(path.c_str(), "new", 3, &why);
             *reason = ok ? "" : why.substr(why.rfind(": ") + 2);
             EXPECT_TRUE(ok || why.rfind(path, 0) == 0) << "the account names the path: " << why;
             return ok;
         }},
        {"truncate", nullptr},
        {"append", nullptr},
    };
    bool skipped = false;
    for (const Case& c : cases) {
        for (const Way& way : ways) {
            const std::string path = dir.file(c.folder.name) + "/slot";
            SCOPED_TRACE(std::string(c.what) + " in " + c.folder.name + ", " + way.name);
            if (std::string(c.what) == "a link to a device" && device.empty())
                continue;
            bool others = c.folder.owner != 0 || std::string(c.what) == "another user's link to a regular file" ||
                          std::string(c.what) == "a link through another user's folder link" ||
                          std::string(c.what) == "another user's file";
            for (const Folder& f : folders)
                others |= f.owner != 0 && std::string(c.folder.name).rfind(std::string(f.name) + "/", 0) == 0;
            if (!root && others) {
                skipped = true;
                continue;
            }
            const std::string file = make(c.what, path);
            const fs::file_type before = kind_of(path);
            std::string reason;
            bool ok;
            if (way.write) {
                ok = way.write(path, &reason);
            } else {
                PlatOpenStatus status;
                u32 mode = std::string(way.name) == "append" ? PLAT_WRITE_APPEND : PLAT_WRITE_TRUNCATE;
                std::FILE* f = plat_open_write(path.c_str(), mode, &status);
                ok = f != nullptr;
                reason = status.reason;
                if (f) {
                    EXPECT_EQ(std::fwrite("new", 1, 3, f), 3u);
                    EXPECT_EQ(std::fclose(f), 0);
                }
            }
            // Every file written to here ends in a folder no one else can
            // change: an append goes into the player's own file with one
            // name, in place.
            const bool append = std::string(way.name) == "append";
            const bool appended = append && !*c.reason && before != fs::file_type::not_found;
            const char* want = !appended                                      ? c.reason
                               : std::string(c.what) == "another user's file" ? "belongs to another user"
                               : std::string(c.what) == "a file with a second name" ? "has more than one name"
                                                                                     : "";
            EXPECT_EQ(ok, !*want);
            EXPECT_EQ(reason, want);
            EXPECT_EQ(kind_of(path), ok && before == fs::file_type::not_found ? fs::file_type::regular : before)
                << "what stood there still does; nothing is made where refused";
            EXPECT_FALSE(fs::exists(dir.file("elsewhere/none"))) << "nothing is made at a link's end";
            if (ok) {
                std::ifstream in(file);
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                EXPECT_EQ(text, appended ? "oldnew" : "new");
            } else if (std::error_code ec; fs::is_regular_file(fs::status(file, ec))) {
                std::ifstream in(file);
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                EXPECT_EQ(text, "old") << "a refused file keeps its bytes";
            }
            if (std::string(c.what) == "a read-only file") {
                struct stat st;
                ASSERT_EQ(stat(path.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0444u);
            }
            if (std::string(c.what) == "a set-id file" && !append) {
                struct stat st;
                ASSERT_EQ(stat(path.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0777u);
            }
            if (std::string(c.what) == "a file with a second name") {
                EXPECT_EQ(dir.read("elsewhere/second"), "old") << "the other name's file is never written";
            }
        }
    }
    EXPECT_TRUE(fs::is_fifo(dir.file("elsewhere-fifo")));
    if (!device.empty()) {
        EXPECT_TRUE(fs::is_character_file(device));
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir.path))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    if (skipped)
        GTEST_SKIP() << "another user's link and folder need root";
}

// A new file (a screenshot) is made only where nothing at all has the name,
// whatever the folder; what has it is neither opened nor followed.
TEST_F(Files, ANewFileTakesOnlyAFreeName)
{
    const std::string path = dir.file("shot");
    EXPECT_FALSE(plat_path_taken(path.c_str()));
    std::FILE* f = plat_open_write(path.c_str(), PLAT_WRITE_NEW);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(plat_path_taken(path.c_str()));
    for (const HostileKind& k : kHostileKinds) {
        SCOPED_TRACE(k.what);
        if (!make_hostile(dir, k.kind, path))
            continue;
        EXPECT_TRUE(plat_path_taken(path.c_str()));
        PlatOpenStatus status;
        EXPECT_EQ(plat_open_write(path.c_str(), PLAT_WRITE_NEW, &status), nullptr);
        EXPECT_EQ(status.result, PLAT_OPEN_EXISTS);
        EXPECT_STREQ(status.reason, "already there");
        EXPECT_TRUE(hostile_intact(dir, k.kind, path));
    }
    EXPECT_EQ(dir.read("elsewhere/real"), "old");
}

// A file this run made is its own to write whatever mode the umask gave
// it: under umask 0277 it is made 0400, and a log appended to and started
// again keeps every line of its run (a file that was there before is left
// alone as read-only, as the writer's table shows).
TEST_F(Files, AFileThisRunMadeIsWrittenWhateverTheUmask)
{
    const mode_t was = umask(0277);
    const std::string path = dir.file("made");
    struct Step {
        u32 mode;
        const char* text;
        const char* holds;  // the file's bytes after the step
    };
    const Step steps[] = {
        {PLAT_WRITE_TRUNCATE, "a", "a"}, {PLAT_WRITE_APPEND, "b", "ab"},  {PLAT_WRITE_APPEND, "c", "abc"},
        {PLAT_WRITE_TRUNCATE, "d", "d"}, {PLAT_WRITE_APPEND, "e", "de"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.holds);
        PlatOpenStatus status;
        std::FILE* f = plat_open_write(path.c_str(), step.mode, &status);
        EXPECT_NE(f, nullptr) << status.reason;
        if (f) {
            EXPECT_EQ(std::fputs(step.text, f), 1);
            EXPECT_EQ(std::fclose(f), 0);
        }
        EXPECT_EQ(dir.read("made"), step.holds);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0400u);
    }
    std::FILE* f = plat_open_write(dir.file("shot").c_str(), PLAT_WRITE_NEW);
    EXPECT_NE(f, nullptr);
    if (f) {
        EXPECT_EQ(std::fclose(f), 0);
    }
    std::string why;
    bool held = false;
    const int fd = plat_open_lock(dir.file("made.lock").c_str(), &held, &why);
    EXPECT_GE(fd, 0) << why;
    if (fd >= 0)
        close(fd);
    umask(was);
}

// In a folder others can write, appends go only into files this run made,
// of which the writer remembers the newest eight: restarting an older one
// never makes the newest the next forgotten. A file the player deleted is
// forgotten at the writer's next look, so no descriptor keeps its space.
TEST_F(Files, TheRunsFilesAreRememberedNewestLastAndForgottenWhenDeleted)
{
    const std::string shared = dir.file("shared");
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    auto write = [&](const std::string& name, u32 mode) {
        PlatOpenStatus status;
        std::FILE* f = plat_open_write((shared + "/" + name).c_str(), mode, &status);
        if (!f)
            return std::string(status.reason);
        const bool ok = std::fputs(name.c_str(), f) >= 0;
        return std::fclose(f) == 0 && ok ? std::string() : std::string("not written");
    };
    for (int i = 1; i <= 7; i++)
        ASSERT_EQ(write("f" + std::to_string(i), PLAT_WRITE_TRUNCATE), "");
    ASSERT_EQ(write("log", PLAT_WRITE_TRUNCATE), "");
    ASSERT_EQ(write("f1", PLAT_WRITE_TRUNCATE), "") << "the oldest started anew";
    ASSERT_EQ(write("g", PLAT_WRITE_TRUNCATE), "") << "one more than the writer keeps";
    EXPECT_EQ(write("log", PLAT_WRITE_APPEND), "") << "the log is not the one forgotten";
    EXPECT_EQ(write("f2", PLAT_WRITE_APPEND), "not made by this run") << "the oldest is";

    auto held_deleted = [&] {
        int count = 0;
        for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const std::string to = fs::read_symlink(e.path(), ec).string();
            count += to.rfind(shared + "/dump", 0) == 0 && to.find("(deleted)") != std::string::npos;
        }
        return count;
    };
    ASSERT_EQ(write("dump", PLAT_WRITE_TRUNCATE), "");
    fs::remove(shared + "/dump");
    ASSERT_EQ(write("log", PLAT_WRITE_APPEND), "");
    EXPECT_EQ(held_deleted(), 0);
}

// New files take 0666 less the umask, a replacement the old file's bits, a
// kept-aside copy its original's.
TEST_F(Files, ModesFollowTheUmaskOrTheFileReplaced)
{
    TempDir elsewhere_fs("/dev/shm");
    struct stat here_st {};
    struct stat shm_st {};
    const bool other_fs = !elsewhere_fs.path.empty() && stat(dir.path.c_str(), &here_st) == 0 &&
                          stat(elsewhere_fs.path.c_str(), &shm_st) == 0 && here_st.st_dev != shm_st.st_dev;
    enum How { REPLACE, START_ANEW, KEEP_ASIDE, COPY_ASIDE };
    struct Case {
        const char* what;
        const char* name;  // below the test's folder
        How how;
        mode_t mask;
        mode_t old_mode;  // 0: nothing there before
        mode_t want;
    };
    const Case cases[] = {
        {"a new store", "config/registry.txt", REPLACE, 077, 0, 0600},
        {"a new slot", "data/ostrevane/wend0.qsv", REPLACE, 077, 0, 0600},
        {"a slot replaced", "data/ostrevane/wend0.qsv", REPLACE, 077, 0640, 0640},
        {"a stream started anew", "data/ostrevane/wend0.qsv", START_ANEW, 027, 0, 0640},
        // Kept aside by a second name, or as a copy where the file is a
        // link to one on another file system.
        {"a 0600 slot kept aside", "data/ostrevane/wend0.qsv", KEEP_ASIDE, 022, 0600, 0600},
        {"a 0600 slot's copy kept aside", "data/ostrevane/wend0.qsv", COPY_ASIDE, 022, 0600, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.how == COPY_ASIDE && !other_fs)
            continue;
        fs::remove_all(dir.file("config"));
        fs::remove_all(dir.file("data"));
        const std::string path = dir.file(c.name);
        const std::string real = c.how == COPY_ASIDE ? elsewhere_fs.file("real") : path;
        if (c.old_mode) {
            fs::create_directories(fs::path(path).parent_path());
            std::ofstream(real) << "old";
            ASSERT_EQ(chmod(real.c_str(), c.old_mode), 0);
            if (real != path)
                fs::create_symlink(real, path);
        }
        const mode_t was = umask(c.mask);
        std::string written = path, why;
        if (c.how == REPLACE) {
            EXPECT_TRUE(plat_file_replace(path.c_str(), "new", 3, &why)) << why;
        } else if (c.how == START_ANEW) {
            std::FILE* f = plat_open_write(path.c_str(), PLAT_WRITE_TRUNCATE);
            EXPECT_NE(f, nullptr);
            if (f)
                std::fclose(f);
        } else {
            EXPECT_TRUE(plat_file_keep_aside(path.c_str(), ".old", &written, &why)) << why;
        }
        umask(was);
        struct stat st;
        ASSERT_EQ(lstat(written.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.want);
    }
}

// Another user who may add and remove names in the folder written in puts a
// second name of the player's private file at the output's name, or takes
// one away, between the writer's look at the name and its act: nothing but
// the program's own file is ever written.
namespace {
std::string sPrivate;
bool sRaceAdds;
int sRaces;
void race_the_name(int folder, const char* name)
{
    sRaces++;
    unlinkat(folder, name, 0);
    if (sRaceAdds)
        linkat(AT_FDCWD, sPrivate.c_str(), folder, name, 0);
}
}  // namespace

TEST_F(Files, ANameChangedBetweenTheLookAndTheWriteReachesOnlyTheRunsOwnFile)
{
    sPrivate = dir.file("private");
    const std::string out = dir.file("out");
    struct Write {
        const char* what;
        bool (*write)(const std::string& path);  // true when written
    };
    auto stream = [](const std::string& path, u32 mode) {
        std::FILE* f = plat_open_write(path.c_str(), mode);
        if (!f)
            return false;
        std::fputs("new", f);
        return std::fclose(f) == 0;
    };
    static bool (*const kStream)(const std::string&, u32) = +stream;
    const Write writes[] = {
        {"a new file", [](const std::string& p) { return kStream(p, PLAT_WRITE_NEW); }},
        {"a stream started anew", [](const std::string& p) { return kStream(p, PLAT_WRITE_TRUNCATE); }},
        {"an append to the run's own file", [](const std::string& p) { return kStream(p, PLAT_WRITE_APPEND); }},
        {"a lock",
         [](const std::string& p) {
             std::string why;
             bool held = false;
             int fd = plat_open_lock(p.c_str(), &held, &why);
             if (fd >= 0)
                 close(fd);
             return fd >= 0;
         }},
    };
    for (const Write& w : writes) {
        for (bool adds : {true, false}) {
            // A new file is not made where any name stands.
            if (!adds && std::string(w.what) == "a new file")
                continue;
            SCOPED_TRACE(std::string(w.what) + (adds ? ", a second name put there" : ", a second name taken away"));
            fs::remove(out);
            fs::remove(sPrivate);
            dir.write("private", "private");
            ASSERT_EQ(chmod(sPrivate.c_str(), 0600), 0);
            // The run's own file is there for the append; for the rest,
            // what is taken away is a second name of the private file.
            if (std::string(w.what).find("append") != std::string::npos) {
                ASSERT_TRUE(kStream(out, PLAT_WRITE_TRUNCATE));
            } else if (!adds) {
                ASSERT_EQ(link(sPrivate.c_str(), out.c_str()), 0);
            }
            sRaceAdds = adds;
            sRaces = 0;
            plat_set_write_race_hook(race_the_name);
            w.write(out);
            plat_set_write_race_hook(nullptr);
            EXPECT_GT(sRaces, 0);
            EXPECT_EQ(dir.read("private"), "private");
            struct stat st;
            ASSERT_EQ(stat(sPrivate.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
    }
}

// A relative name is written in the folder the process is in when the way
// to it from the root cannot be walked: a folder above it was closed to the
// player after the player went in. Where the way is unknown, a link there
// is not followed.
TEST_F(Files, ARelativeNameIsWrittenWhereTheWayAboveIsClosed)
{
    constexpr uid_t kOtherUser = 65534;
    const std::string above = dir.file("above"), here = dir.file("above/here");
    fs::create_directories(here);
    const bool root = geteuid() == 0;
    if (root) {
        // The player is another user, below the test's folders, which
        // only root may pass.
        ASSERT_EQ(chmod(above.c_str(), 0700), 0);
        ASSERT_EQ(chown(here.c_str(), kOtherUser, kOtherUser), 0);
    }
    struct Write {
        const char* what;
        const char* (*write)();  // the reason, "" when written
    };
    static char reason[sizeof PlatOpenStatus::reason + 64];
    auto stream = [](const char* name, u32 mode) -> const char* {
        PlatOpenStatus status;
        std::FILE* f = plat_open_write(name, mode, &status);
        if (!f)
            return std::strcpy(reason, status.reason);
        std::fputs("new", f);
        return std::fclose(f) == 0 ? "" : "not closed";
    };
    static const char* (*const kStream)(const char*, u32) = +stream;
    auto replace = [](const char* name) -> const char* {
        std::string why;
        if (plat_file_replace(name, "new", 3, &why))
            return "";
        std::snprintf(reason, sizeof reason, "%s", why.c_str() + why.rfind(": ") + 2);
        return reason;
    };
    static const char* (*const kReplace)(const char*) = +replace;
    const Write writes[] = {
        {"a file replaced", [] { return kReplace("registry.txt"); }},
        {"a stream started anew", [] { return kStream("log", PLAT_WRITE_TRUNCATE); }},
        {"an append", [] { return kStream("log", PLAT_WRITE_APPEND); }},
        {"a new file", [] { return kStream("capture0.tga", PLAT_WRITE_NEW); }},
        {"a lock",
         []() -> const char* {
             std::string why;
             bool held = false;
             int fd = plat_open_lock("ostrevane.lock", &held, &why);
             if (fd < 0)
                 return std::strcpy(reason, why.c_str() + why.rfind(": ") + 2);
             close(fd);
             return "";
         }},
        {"the player's own link there",
         []() -> const char* {
             if (symlink("registry.txt", "link") != 0)
                 return "no link";
             return kReplace("link");
         }},
    };
    const char* const want[] = {"", "", "", "", "", "a link where the way from the root is unknown"};
    const std::string got = child_output([&](int said) {
        bool in = chdir(here.c_str()) == 0;
        if (root)
            in = in && setgroups(0, nullptr) == 0 && setgid(kOtherUser) == 0 && setuid(kOtherUser) == 0;
        else
            in = in && chmod(above.c_str(), 0) == 0;
        for (const Write& w : writes) {
            std::string line = std::string(w.what) + ": " + (in ? w.write() : "not in") + "\n";
            ssize_t n = write(said, line.data(), line.size());
            (void)n;
        }
    });
    chmod(above.c_str(), 0700);
    std::string expected;
    for (size_t i = 0; i < std::size(writes); i++)
        expected += std::string(writes[i].what) + ": " + want[i] + "\n";
    EXPECT_EQ(got, expected);
    EXPECT_EQ(dir.read("above/here/registry.txt"), "new");
    EXPECT_EQ(dir.read("above/here/log"), "newnew");
    EXPECT_TRUE(fs::is_symlink(here + "/link"));
}

// After a replacement, the temporary files of that name left by writers
// that are gone are removed, and nothing else: not a live writer's, not
// what is not a regular file of the player's with one name, nor a name
// that is not exactly of the writer's form.
TEST_F(Files, TheSweepRemovesOnlyTheWritersOwnLeftovers)
{
    fs::create_directories(dir.file("data/ostrevane"));
    const std::string folder = dir.file("data/ostrevane");
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    // A process that has ended: its number is free.
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), live = std::to_string(getppid());
    struct Case {
        std::string name;
        const char* kind;  // "file", "link", "fifo", "theirs", "second name"
        bool removed;
    };
    const Case cases[] = {
        {"slot.tmp-" + dead + "-AbC9xZ", "file", true},
        {"slot.tmp-" + std::to_string(getpid()) + "-Mine01", "file", true},
        {"slot.tmp-" + live + "-Live01", "file", false},
        {"slot.tmp-20241213-backup", "file", false},  // past any process's number
        {"slot.tmp-4194304-Limit1", "file", false},   // the kernel's limit, never a process's
        {"slot.tmp-0" + dead + "-Zero01", "file", false},
        {"slot.tmp-" + dead + "-short", "file", false},
        {"slot.tmp-" + dead + "-dot.ok", "file", false},
        {"slot.tmp-" + dead + "-Link01", "link", false},
        {"slot.tmp-" + dead + "-Fifo01", "fifo", false},
        {"slot.tmp-" + dead + "-Their1", "theirs", false},
        {"slot.tmp-" + dead + "-Twice1", "second name", false},
    };
    dir.write("kept", "kept");
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        const std::string kind = c.kind;
        if (kind == "link")
            fs::create_symlink(dir.file("kept"), path);
        else if (kind == "fifo")
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else if (kind == "second name")
            fs::create_hard_link(dir.file("kept"), path);
        else
            std::ofstream(path) << "left";
        if (kind == "theirs" && chown(path.c_str(), 65534, 65534) != 0)
            fs::remove(path);  // only root gives a file away
    }
    std::string why;
    ASSERT_TRUE(plat_file_replace((folder + "/slot").c_str(), "new", 3, &why)) << why;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        if (std::string(c.kind) == "theirs" && geteuid() != 0)
            continue;
        std::error_code ec;
        EXPECT_EQ(!fs::exists(fs::symlink_status(path, ec)), c.removed);
    }
    EXPECT_EQ(dir.read("kept"), "kept");

    // A lock's, left by a copy killed before its rename, goes when the lock
    // is next taken.
    const std::string lock = folder + "/ostrevane.lock";
    std::ofstream(lock + ".tmp-" + dead + "-AbC9xZ") << "left";
    std::ofstream(lock + ".tmp-" + live + "-Live01") << "left";
    bool held = true;
    const int fd = plat_open_lock(lock.c_str(), &held, &why);
    ASSERT_GE(fd, 0) << why;
    close(fd);
    EXPECT_FALSE(held);
    EXPECT_FALSE(fs::exists(lock + ".tmp-" + dead + "-AbC9xZ"));
    EXPECT_TRUE(fs::exists(lock + ".tmp-" + live + "-Live01"));
}

// Missing folders are made on the way to the game's own folders and below
// them, nowhere else; a path through ".." is never taken for theirs.
TEST_F(Files, FoldersAreMadeOnlyForTheGamesOwn)
{
    struct Case {
        std::string path;
        const char* made;  // the folder made, or null: refused, nothing made
    };
    const Case cases[] = {
        {dir.file("data/ostrevane/wend0.qsv"), "data/ostrevane"},
        {dir.file("config/registry.txt"), "config"},
        {dir.file("data/ostrevane/sub/deeper/file"), "data/ostrevane/sub/deeper"},
        {dir.file("other/file"), nullptr},
        {dir.file("data/other/file"), nullptr},
        {dir.file("other/../data/ostrevane/file"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fs::remove_all(dir.file("data"));
        fs::remove_all(dir.file("config"));
        fs::remove_all(dir.file("other"));
        std::string why;
        EXPECT_EQ(plat_file_replace(c.path.c_str(), "new", 3, &why), c.made != nullptr);
        if (c.made) {
            EXPECT_TRUE(fs::is_directory(dir.file(c.made)));
            EXPECT_EQ(dir.read(c.path.substr(dir.path.size() + 1)), "new");
        } else {
            EXPECT_NE(why.find(": No such file or directory"), std::string::npos) << why;
            EXPECT_FALSE(fs::exists(dir.file("other")));
            EXPECT_FALSE(fs::exists(dir.file("data/other")));
            EXPECT_FALSE(fs::exists(dir.file("data/ostrevane")));
        }
        PlatOpenStatus status;
        fs::remove_all(dir.file("data"));
        fs::remove_all(dir.file("config"));
        std::FILE* f = plat_open_write(c.path.c_str(), PLAT_WRITE_APPEND, &status);
        EXPECT_EQ(f != nullptr, c.made != nullptr) << status.reason;
        if (f)
            std::fclose(f);
    }
}

TEST_F(Files, KeepingAsideKeepsOnlyARegularFile)
{
    fs::create_directories(dir.file("data/ostrevane"));
    const std::string path = dir.file("data/ostrevane/slot");
    std::string where, why;
    dir.write("data/ostrevane/slot", "first");
    ASSERT_TRUE(plat_file_keep_aside(path.c_str(), ".old", &where, &why)) << why;
    EXPECT_EQ(where, path + ".old");
    EXPECT_EQ(dir.read("data/ostrevane/slot.old"), "first");
    EXPECT_EQ(dir.read("data/ostrevane/slot"), "first") << "the file stays for the write that replaces it";
    // Through a link in the game's folder: its target's bytes are kept
    // beside the link's own name, the link stays, and nothing beside the
    // link's end is touched. Where the end is on another file system, no
    // second name can be made there: the bytes are copied.
    TempDir elsewhere_fs("/dev/shm");
    struct stat here_st {};
    struct stat shm_st {};
    const bool other_fs = !elsewhere_fs.path.empty() && stat(dir.path.c_str(), &here_st) == 0 &&
                          stat(elsewhere_fs.path.c_str(), &shm_st) == 0 && here_st.st_dev != shm_st.st_dev;
    for (const TempDir* end_dir : {&dir, other_fs ? &elsewhere_fs : nullptr}) {
        if (!end_dir)
            continue;
        SCOPED_TRACE(end_dir->path);
        fs::remove(path);
        fs::remove(path + ".old");
        end_dir->write("real", "second");
        end_dir->write("real.old", "unrelated");
        fs::create_symlink(end_dir->file("real"), path);
        ASSERT_TRUE(plat_file_keep_aside(path.c_str(), ".old", &where, &why)) << why;
        EXPECT_EQ(where, path + ".old");
        EXPECT_EQ(dir.read("data/ostrevane/slot.old"), "second");
        EXPECT_FALSE(fs::is_symlink(path + ".old"));
        EXPECT_EQ(end_dir->read("real.old"), "unrelated") << "a file the game never named";
        EXPECT_TRUE(fs::is_symlink(path));
        EXPECT_TRUE(plat_file_replace(path.c_str(), "new", 3, &why)) << why;
        EXPECT_EQ(end_dir->read("real"), "new");
        EXPECT_EQ(dir.read("data/ostrevane/slot.old"), "second") << "the copy kept is not the file replaced";
    }
    // An older copy is replaced; anything else in its place is not.
    fs::remove(path);
    dir.write("data/ostrevane/slot", "third");
    ASSERT_TRUE(plat_file_keep_aside(path.c_str(), ".old", &where, &why)) << why;
    EXPECT_EQ(dir.read("data/ostrevane/slot.old"), "third");
    dir.write("data/ostrevane/slot", "fourth");
    fs::remove(path + ".old");
    fs::create_directory(path + ".old");
    EXPECT_FALSE(plat_file_keep_aside(path.c_str(), ".old", &where, &why));
    EXPECT_EQ(why, path + ".old: not a regular file");
    EXPECT_EQ(dir.read("data/ostrevane/slot"), "fourth");
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(plat_file_keep_aside(path.c_str(), ".aside", &where, &why));
    EXPECT_TRUE(fs::is_fifo(path));
    // A link in a folder others can write is not followed: its target
    // stays where it is.
    dir.write("other/real", "fifth");
    ASSERT_EQ(chmod(dir.file("other").c_str(), 0777), 0);
    fs::create_symlink(dir.file("other/real"), dir.file("other/slot"));
    EXPECT_FALSE(plat_file_keep_aside(dir.file("other/slot").c_str(), ".old", &where, &why));
    EXPECT_EQ(why, dir.file("other/slot") + ": a link in a folder others can write");
    EXPECT_EQ(dir.read("other/real"), "fifth");
    EXPECT_FALSE(fs::exists(dir.file("other/real.old")));
}

// A path in a message: whole when it fits, else its start and end around
// "..." within the room, never splitting a UTF-8 character.
TEST(PathForMessage, KeepsBothEndsWithinTheRoom)
{
    struct Case {
        std::string path;
        size_t max;
        std::string want;
    };
    const std::string e = "\xC3\xA9";  // two bytes
    std::string accented = "/";
    for (int i = 0; i < 10; i++)
        accented += e;
    const Case cases[] = {
        {"/home/player/registry.txt", 25, "/home/player/registry.txt"},
        {"/home/player/registry.txt", 24, "/home/play...egistry.txt"},
        {"", 0, ""},
        {accented, 11, "/" + e + "..." + e + e},  // the start's cut steps back a byte
        {accented, 9, "/" + e + "..." + e},       // the end's cut steps on a byte
        {"/abcdef", 2, "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " in " + std::to_string(c.max));
        EXPECT_EQ(plat_path_for_message(c.path, c.max), c.want);
    }
}
