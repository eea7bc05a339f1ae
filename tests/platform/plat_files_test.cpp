// Files from outside: the one opener for reading (regular files only, never
// waited on, bounded), the replacing writer and the keeping aside, against
// real FIFOs, sockets, folders, devices and links in a folder of their own.
#include "platform/plat_files.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Files : testing::Test {
    TempDir dir;
    void SetUp() override { alarm(60); }  // an open that waits ends the test program
    void TearDown() override { alarm(0); }
    // A socket bound at `path` (closed again; the name stays).
    void make_socket(const std::string& path)
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof addr.sun_path);
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        close(fd);
    }
    // A character device to aim writes at: one made here when this process
    // may (as root), else /dev/null, which only root could replace; empty
    // when neither is safe.
    std::string device()
    {
        std::string node = dir.file("null-device");
        if (mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
            return node;
        return geteuid() != 0 ? "/dev/null" : "";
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

// The writer replaces a regular file, through links too, and creates a
// missing one; a FIFO, device or folder at the path or at the links' end is
// left as it was and the write fails with the reason.
TEST_F(Files, OnlyARegularFileIsReplaced)
{
    fs::create_directory(dir.file("elsewhere"));
    ASSERT_EQ(mkfifo(dir.file("elsewhere/fifo").c_str(), 0600), 0);
    dir.write("elsewhere/real", "old");
    const std::string dev = device();
    struct Case {
        std::string what;
        std::string target;  // what the path links to; empty: no link
        void (*make)(const std::string& path);
        bool replaced;
    };
    auto nothing = [](const std::string&) {};
    std::vector<Case> cases = {
        {"a regular file", "", [](const std::string& p) { std::ofstream(p) << "old"; }, true},
        {"nothing", "", nothing, true},
        {"a link to a regular file", dir.file("elsewhere/real"), nothing, true},
        {"a link to nothing", dir.file("elsewhere/none"), nothing, true},
        {"a link to a link to a FIFO", dir.file("elsewhere/hop"), nothing, false},
        {"a FIFO", "", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false},
        {"a folder", "", [](const std::string& p) { fs::create_directory(p); }, false},
    };
    fs::create_symlink(dir.file("elsewhere/fifo"), dir.file("elsewhere/hop"));
    if (!dev.empty())
        cases.push_back({"a link to a device", dev, nothing, false});
    const std::string path = dir.file("slot");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path);
        if (!c.target.empty())
            fs::create_symlink(c.target, path);
        else
            c.make(path);
        std::string why;
        EXPECT_EQ(plat_file_replace(path.c_str(), "new", 3, &why), c.replaced);
        if (c.replaced) {
            EXPECT_EQ(dir.read("slot"), "new");
        } else {
            EXPECT_NE(why.find(": not a regular file"), std::string::npos) << why;
        }
        EXPECT_EQ(fs::is_symlink(path), !c.target.empty()) << "a link stays a link";
    }
    EXPECT_TRUE(fs::is_fifo(dir.file("elsewhere/fifo")));
    if (!dev.empty()) {
        EXPECT_TRUE(fs::is_character_file(dev));
    }
    for (const auto& entry : fs::directory_iterator(dir.path))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(Files, KeepingAsideMovesOnlyARegularFile)
{
    const std::string path = dir.file("slot");
    std::string where, why;
    dir.write("slot", "first");
    ASSERT_TRUE(plat_file_keep_aside(path.c_str(), ".old", &where, &why)) << why;
    EXPECT_EQ(where, path + ".old");
    EXPECT_FALSE(fs::exists(path));
    // Through a link: the link's target is moved, the link stays.
    dir.write("real", "second");
    fs::create_symlink(dir.file("real"), path);
    ASSERT_TRUE(plat_file_keep_aside(path.c_str(), ".old", &where, &why)) << why;
    EXPECT_EQ(where, dir.file("real.old"));
    EXPECT_EQ(dir.read("real.old"), "second");
    EXPECT_TRUE(fs::is_symlink(path));
    // An older copy is replaced; anything else in its place is not.
    fs::remove(path);
    dir.write("slot", "third");
    ASSERT_TRUE(plat_file_keep_aside(path.c_str(), ".old", &where, &why)) << why;
    EXPECT_EQ(dir.read("slot.old"), "third");
    dir.write("slot", "fourth");
    fs::remove(path + ".old");
    fs::create_directory(path + ".old");
    EXPECT_FALSE(plat_file_keep_aside(path.c_str(), ".old", &where, &why));
    EXPECT_EQ(why, path + ".old: not a regular file");
    EXPECT_EQ(dir.read("slot"), "fourth");
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(plat_file_keep_aside(path.c_str(), ".aside", &where, &why));
    EXPECT_TRUE(fs::is_fifo(path));
}
