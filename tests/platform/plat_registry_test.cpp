/*
 * Tests for the settings store behind plat_reg_*, a text file headed "OSTREVANE-REGISTRY 1" with
 * bracketed key headers and one tab-separated name, type and value line per value. The helpers
 * reach Software\App by creating one key component at a time and move text values in and out, with
 * the terminator counted in each size. The tests cover rewriting in place and keeping the file's
 * other lines, access, size and type rules, line-ending and byte-order-mark handling, and seeing
 * outside changes to the file. They also cover refusing files that are not regular or too large,
 * links, temporary files, concurrent writers under a lock, and how the store's path is chosen.
 * Each failure leaves a fault code and text, which plat_reg_fault reports.
 */
#include "platform/plat_instance.h"
#include "platform/plat_quit.h"
#include "platform/plat_registry.h"
#include "tests/fixtures/hang_alarm.h"
#include "tests/fixtures/registry_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Store = RegistryTest;

// Key names are created one component at a time, because plat_reg_create refuses a name holding a
// backslash. The Software handle is closed here because callers use only App.
PlatRegKey open_app_key(u32 access)
{
    PlatRegKey a = plat_reg_create(PLAT_REG_ROOT, "Software", access);
    PlatRegKey b = plat_reg_create(a, "App", access);
    plat_reg_close(a);
    return b;
}

std::string query_text(PlatRegKey key, const char* name)
{
    u8 buf[256];
    u32 type = 0;
    u32 size = sizeof buf;
    if (plat_reg_query(key, name, &type, buf, &size) != PLAT_REG_OK || type != PLAT_REG_SZ)
        return "<none>";
    return std::string(reinterpret_cast<char*>(buf), size - 1);
}

bool set_text(PlatRegKey key, const char* name, const std::string& text)
{
    // The size passed is one more than the text length, so the stored value carries its
    // terminator, as query_text expects.
    return plat_reg_set(key, name, PLAT_REG_SZ, reinterpret_cast<const u8*>(text.c_str()),
                        static_cast<u32>(text.size() + 1));
}

// Reads and writes one value of Software\App.
std::string read_app(const char* name)
{
    // Opened for query only; ReadingNeverWrites shows such an open creates no file or folder.
    PlatRegKey key = open_app_key(PLAT_REG_QUERY);
    std::string v = query_text(key, name);
    plat_reg_close(key);
    return v;
}

bool write_app(const char* name, const std::string& text)
{
    // Each call opens, sets and closes, so every write_app is one complete set of the store.
    PlatRegKey key = open_app_key(PLAT_REG_SET);
    bool ok = set_text(key, name, text);
    plat_reg_close(key);
    return ok;
}

// plat_reg_fault hands back the last fault's text through its argument; its return value is the
// fault code, checked elsewhere.
std::string fault_text()
{
    const char* text;
    plat_reg_fault(&text);
    return text;
}

namespace fs = std::filesystem;

TEST_F(Store, UnparseableLinesSurviveARewriteInPlace)
{
    const std::string before =
        "OSTREVANE-REGISTRY 1\n"
        "# a note someone left\n"
        "[Software\\App]\n"
        "Name\tsz\told\n"
        "Broken\tdword\t12\n"
        "Bad\\qescape\tsz\tx\n"
        "Name\tsz\tduplicate\n"
        "[Software\\Next]\n"
        "Other\tdword\t0x00000001\n";
    dir.write("registry.txt", before);
    PlatRegKey key = open_app_key(PLAT_REG_QUERY | PLAT_REG_SET);
    // Of the two Name lines, the first one is read.
    EXPECT_EQ(query_text(key, "Name"), "old");
    // Broken is not read as a value, yet the rewrite below keeps its line word for word.
    EXPECT_EQ(query_text(key, "Broken"), "<none>");
    // Setting "name" changes the existing Name line in place, so names match without regard to
    // case. Added goes at the end of the App section, before the next header.
    EXPECT_TRUE(set_text(key, "name", "new"));
    EXPECT_TRUE(set_text(key, "Added", "tab\there\\ and\nnewline"));
    plat_reg_close(key);
    EXPECT_EQ(store_text(),
              "OSTREVANE-REGISTRY 1\n"
              "# a note someone left\n"
              "[Software\\App]\n"
              "Name\tsz\tnew\n"
              "Broken\tdword\t12\n"
              "Bad\\qescape\tsz\tx\n"
              "Name\tsz\tduplicate\n"
              "Added\tsz\ttab\\there\\\\ and\\nnewline\n"
              "[Software\\Next]\n"
              "Other\tdword\t0x00000001\n");
    key = open_app_key(PLAT_REG_QUERY);
    // "ADDED" reads the escaped text back with its original tab, backslash and newline.
    EXPECT_EQ(query_text(key, "ADDED"), "tab\there\\ and\nnewline");
    plat_reg_close(key);
}

TEST_F(Store, ReadingNeverWrites)
{
    // The store path's folders do not exist yet.
    std::string nested = dir.file("sub/dir/registry.txt");
    setenv("OSTREVANE_REGISTRY", nested.c_str(), 1);
    PlatRegKey key = open_app_key(PLAT_REG_QUERY);
    ASSERT_NE(key, 0u);
    EXPECT_EQ(query_text(key, "Missing"), "<none>");
    // Creating with query access gave a handle above, yet opening Software finds nothing, because
    // no key is stored.
    EXPECT_EQ(plat_reg_open(PLAT_REG_ROOT, "Software", PLAT_REG_QUERY), 0u) << "no such key yet";
    plat_reg_close(key);
    // Neither the read nor the failed open made the folders.
    EXPECT_FALSE(std::filesystem::exists(dir.file("sub")));

    key = open_app_key(PLAT_REG_SET);
    EXPECT_TRUE(set_text(key, "Made", "yes")) << "a write makes the folders";
    plat_reg_close(key);
    EXPECT_TRUE(std::filesystem::exists(nested));
    // Opened by a lower-case name once a value lives beneath it, so key names also match without
    // regard to case.
    PlatRegKey soft = plat_reg_open(PLAT_REG_ROOT, "software", PLAT_REG_QUERY);
    EXPECT_NE(soft, 0u) << "a key above one with values exists";
    plat_reg_close(soft);
}

TEST_F(Store, AccessSizeAndTypeRules)
{
    PlatRegKey reader = open_app_key(PLAT_REG_QUERY);
    // A set fails through a handle opened for query only, and also on the root.
    EXPECT_FALSE(set_text(reader, "X", "1")) << "opened for reading only";
    plat_reg_close(reader);
    EXPECT_FALSE(set_text(PLAT_REG_ROOT, "X", "1")) << "values live in keys";
    EXPECT_EQ(plat_reg_create(PLAT_REG_ROOT, "a\\b", PLAT_REG_SET), 0u) << "one component at a time";
    EXPECT_EQ(plat_reg_create(PLAT_REG_ROOT, "", PLAT_REG_SET), 0u);

    PlatRegKey key = open_app_key(PLAT_REG_QUERY | PLAT_REG_SET);
    ASSERT_TRUE(set_text(key, "Text", "hello"));
    // The bytes are little-endian, so the line written for them is 0x12345678, as checked below.
    const u8 word[4] = {0x78, 0x56, 0x34, 0x12};
    ASSERT_TRUE(plat_reg_set(key, "Word", PLAT_REG_DWORD, word, 4));
    // A dword must be exactly 4 bytes; 3 is refused.
    EXPECT_FALSE(plat_reg_set(key, "Word", PLAT_REG_DWORD, word, 3));

    u8 buf[8];
    u32 type = 0;
    u32 size = 3;
    // A 3-byte buffer cannot hold "hello", so the query reports the 6 bytes needed and returns
    // PLAT_REG_MORE_DATA.
    EXPECT_EQ(plat_reg_query(key, "text", &type, buf, &size), PLAT_REG_MORE_DATA);
    EXPECT_EQ(size, 6u) << "the size a buffer needs, terminator counted";
    size = sizeof buf;
    EXPECT_EQ(plat_reg_query(key, "word", &type, buf, &size), PLAT_REG_OK);
    EXPECT_EQ(type, PLAT_REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(buf, word, 4), 0);
    plat_reg_close(key);
    EXPECT_NE(store_text().find("Word\tdword\t0x12345678\n"), std::string::npos);
    // The handle was closed above, so the query fails even though the value is stored.
    EXPECT_EQ(plat_reg_query(key, "word", &type, buf, &size), PLAT_REG_FAILED) << "a closed key";
}

TEST_F(Store, AnotherVersionIsLeftAlone)
{
    // The header's version is 2, not 1.
    const std::string future = "OSTREVANE-REGISTRY 2\n[Software\\App]\nName\tsz\tx\n";
    dir.write("registry.txt", future);
    PlatRegKey key = open_app_key(PLAT_REG_QUERY | PLAT_REG_SET);
    // Nothing is read from such a file, and no set is allowed. The fault is a read fault that
    // quotes the header, and the file is left byte for byte.
    EXPECT_EQ(query_text(key, "Name"), "<none>");
    EXPECT_FALSE(set_text(key, "Name", "y"));
    EXPECT_EQ(plat_reg_fault(nullptr), PLAT_REG_FAULT_READ);
    EXPECT_EQ(fault_text(), "settings store " + store + ": written by another version (\"OSTREVANE-REGISTRY 2\"), left alone");
    plat_reg_close(key);
    EXPECT_EQ(store_text(), future);
}

// Each case is read, set twice, compared and read again. A CR LF file gets CR LF on its new lines,
// and a byte-order mark is kept in front. An empty file, or one holding only a mark and blank
// lines, is treated as a new store: it gets the header, and its blank lines go. The mark and CR LF
// style of the blank file carry over.
TEST_F(Store, CrLfByteOrderMarkAndBlankFilesAreStoresOfThisVersion)
{
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string before;
        const char* old_value;
        std::string after;  // once Name and Added are set
    };
    const Case cases[] = {
        {"CR LF",
         "OSTREVANE-REGISTRY 1\r\n[Software\\App]\r\nName\tsz\told\r\n# note\r\n",
         "old",
         "OSTREVANE-REGISTRY 1\r\n[Software\\App]\r\nName\tsz\tnew\r\n# note\r\nAdded\tsz\tx\r\n"},
        {"byte-order mark",
         bom + "OSTREVANE-REGISTRY 1\n[Software\\App]\nName\tsz\told\n",
         "old",
         bom + "OSTREVANE-REGISTRY 1\n[Software\\App]\nName\tsz\tnew\nAdded\tsz\tx\n"},
        {"empty", "", "<none>", "OSTREVANE-REGISTRY 1\n[Software\\App]\nName\tsz\tnew\nAdded\tsz\tx\n"},
        {"blank with a mark and CR LF",
         bom + "\r\n \r\n",
         "<none>",
         bom + "OSTREVANE-REGISTRY 1\r\n[Software\\App]\r\nName\tsz\tnew\r\nAdded\tsz\tx\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("registry.txt", c.before);
        EXPECT_EQ(read_app("Name"), c.old_value);
        // On failure the fault text is printed beside the result.
        EXPECT_TRUE(write_app("Name", "new")) << fault_text();
        EXPECT_TRUE(write_app("Added", "x"));
        EXPECT_EQ(store_text(), c.after);
        EXPECT_EQ(read_app("name"), "new");
    }
}

// Each name and text is written and then read back through a fresh parse. A name beginning with
// "[" must not be read as a key header, and carriage returns must not be lost to CR LF handling.
TEST_F(Store, WhatIsSetReadsBackFromTheFile)
{
    // Names and texts that the line format could mistake: a name like a key
    // header, carriage returns where a CR LF end would swallow them, tabs.
    const struct {
        const char* name;
        const char* text;
    } values[] = {
        {"[a", "b]"}, {"ends", "in CR\r"}, {"mid\rdle", "\ra\rb"}, {"tab\tname", "a\tb\\t"}, {"", "empty name"},
    };
    for (const auto& v : values)
        ASSERT_TRUE(write_app(v.name, v.text)) << v.name;
    // A plain value set after the others must still be found, so none of the odd lines above
    // swallowed what followed.
    ASSERT_TRUE(write_app("Last", "after them"));
    // Read through another path, so the file is parsed afresh.
    fs::copy_file(store, dir.file("copy.txt"));
    setenv("OSTREVANE_REGISTRY", dir.file("copy.txt").c_str(), 1);
    for (const auto& v : values)
        EXPECT_EQ(read_app(v.name), v.text) << v.name;
    EXPECT_EQ(read_app("last"), "after them");
    // A tab is refused in a key name, though values may have tabs in their names.
    EXPECT_EQ(plat_reg_create(PLAT_REG_ROOT, "tab\tkey", PLAT_REG_SET), 0u) << "a key name with a tab";
}

TEST_F(Store, ChangesToTheFileAreSeen)
{
    write_store("");
    dir.write("registry.txt", "OSTREVANE-REGISTRY 1\n[Software\\App]\nName\tsz\tone\n");
    EXPECT_EQ(read_app("Name"), "one");
    // Rewritten in place at once: same inode and size, and on a file system
    // with coarse timestamps the same times too.
    dir.write("registry.txt", "OSTREVANE-REGISTRY 1\n[Software\\App]\nName\tsz\ttwo\n");
    EXPECT_EQ(read_app("Name"), "two");
    ASSERT_TRUE(write_app("Name", "own"));
    // Again the same length ("own" and "six"), now right after this process's own write.
    dir.write("registry.txt", "OSTREVANE-REGISTRY 1\n[Software\\App]\nName\tsz\tsix\n");
    EXPECT_EQ(read_app("Name"), "six") << "after our own write";

    // A file whose times are long past is trusted by its stamp; a change
    // moves the stamp.
    dir.write("registry.txt", "OSTREVANE-REGISTRY 1\n[Software\\App]\nName\tsz\told\n");
    // Both timestamps are set far back so the stamp can be trusted. The rewrite that follows
    // changes the size, and therefore the stamp.
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, store.c_str(), past, 0), 0);
    EXPECT_EQ(read_app("Name"), "old");
    dir.write("registry.txt", "OSTREVANE-REGISTRY 1\n[Software\\App]\nName\tsz\tnewer\n");
    EXPECT_EQ(read_app("Name"), "newer");
    dir.write("other.txt", "OSTREVANE-REGISTRY 1\n[Software\\App]\nName\tsz\tmoved\n");
    // A rename puts a different file at the store's name.
    fs::rename(dir.file("other.txt"), store);
    EXPECT_EQ(read_app("Name"), "moved");
    fs::remove(store);
    // Once the file is removed, the value is gone as well.
    EXPECT_EQ(read_app("Name"), "<none>");
}

TEST_F(Store, OnlyRegularFilesUpToOneMegabyteAreRead)
{
    const HangAlarm hang;  // a read that blocks on the FIFO ends the test program
    const std::string head = "OSTREVANE-REGISTRY 1\n[Software\\App]\nName\tsz\tv\n#";
    // The limit is 1 MiB, 1048576 bytes.
    const u64 limit = 1u << 20;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir.file("folder"));
    // The header, filler and final newline add up to exactly the limit for exact.txt; big.txt is
    // one byte more.
    dir.write("exact.txt", head + std::string(limit - head.size() - 1, 'x') + "\n");
    dir.write("big.txt", head + std::string(limit - head.size(), 'x') + "\n");
    const struct {
        std::string path;
        const char* reason;  // null: readable
    } cases[] = {
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir.file("folder"), "not a regular file"},
        {dir.file("big.txt"), "larger than 1 MB"},
        {dir.file("exact.txt"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        setenv("OSTREVANE_REGISTRY", c.path.c_str(), 1);
        // The size is recorded only for regular files, so afterwards those can be checked
        // unchanged and the others are skipped.
        auto size = fs::is_regular_file(c.path) ? fs::file_size(c.path) : 0;
        // The exact-limit file reads, but any growth past the limit is refused as a write fault.
        if (!c.reason) {
            EXPECT_EQ(read_app("Name"), "v");
            EXPECT_FALSE(write_app("Grow", "x")) << "would pass the limit";
            EXPECT_EQ(plat_reg_fault(nullptr), PLAT_REG_FAULT_WRITE);
            EXPECT_NE(fault_text().find("larger than 1 MB"), std::string::npos) << fault_text();
        } else {
            // Each unreadable store gives a read fault with its reason, and the later set repeats
            // the same text.
            EXPECT_EQ(read_app("Name"), "<none>");
            EXPECT_EQ(plat_reg_fault(nullptr), PLAT_REG_FAULT_READ);
            EXPECT_EQ(fault_text(), "settings store " + c.path + ": " + c.reason);
            EXPECT_FALSE(write_app("Name", "w"));
            EXPECT_EQ(fault_text(), "settings store " + c.path + ": " + c.reason);
        }
        if (size) {
            EXPECT_EQ(fs::file_size(c.path), size) << "left as it was";
        }
    }
    // The FIFO was never replaced or removed.
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A link the player made at the store's name, in a folder only the player
// can write, is followed to a regular file, which is replaced and keeps its
// mode. A link another user could have planted (theirs, or in a shared
// sticky folder such as /tmp) is refused with its reason and the file it
// leads to is left as it was; a link to nothing is never made into a file,
// nor are folders made for it.
TEST_F(Store, ALinkedStoreIsWrittenThroughOnlyWhereThePlayerMadeIt)
{
    // Used as the other user's id for the link handed over by lchown below.
    constexpr uid_t kOtherUser = 65534;
    const char* const shared = "a link in a folder others can write";
    const char* const theirs = "a link owned by another user";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link -> target, made in order
        mode_t folder;                                           // the store's folder's mode
        bool other_user;                                         // the store's link is another user's
        const char* file;                                        // the file written; null: refused
        const char* reason;                                      // why refused
    };
    const std::string real = dir.file("real/reg.txt");
    const Case cases[] = {
        {"relative link", {{"registry.txt", "real/reg.txt"}}, 0700, false, "real/reg.txt", nullptr},
        {"chain", {{"registry.txt", "hop"}, {"hop", real}}, 0700, false, "real/reg.txt", nullptr},
        {"dangling", {{"registry.txt", "made/new.txt"}}, 0700, false, nullptr, "a link to nothing"},
        {"in a shared sticky folder", {{"registry.txt", real}}, 01777, false, nullptr, shared},
        {"in a folder others can write", {{"registry.txt", real}}, 0777, false, nullptr, shared},
        {"another user's", {{"registry.txt", real}}, 0700, true, nullptr, theirs},
        {"another user's in a shared sticky folder", {{"registry.txt", real}}, 01777, true, nullptr, theirs},
    };
    const std::string old_text = "OSTREVANE-REGISTRY 1\n[Software\\App]\nName\tsz\told\n";
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.other_user && geteuid() != 0) {
            skipped = true;  // only root can give a link to another user
            continue;
        }
        // The folder is made owner-only before each case's cleanup and setup. Its mode under test
        // is set only after the links exist.
        ASSERT_EQ(chmod(dir.path.c_str(), 0700), 0);
        fs::remove_all(dir.file("real"));
        fs::remove(dir.file("hop"));
        fs::remove(store);
        dir.write("real/reg.txt", old_text);
        // The target gets a mode other than the usual default, so keeping it on the replaced file
        // can be checked.
        ASSERT_EQ(chmod(real.c_str(), 0640), 0);
        for (const auto& [link, target] : c.links)
            fs::create_symlink(target, dir.file(link));
        if (c.other_user) {
            // lchown changes the owner of the link itself, not of the file it leads to.
            ASSERT_EQ(lchown(store.c_str(), kOtherUser, kOtherUser), 0);
        }
        ASSERT_EQ(chmod(dir.path.c_str(), c.folder), 0);
        // The set succeeds only in the cases naming a file, and the fault text shows when the
        // result is not the one expected.
        EXPECT_EQ(write_app("Name", "new"), c.file != nullptr) << fault_text();
        // In every case the store's name stays a link, and the link is never replaced by a file.
        EXPECT_TRUE(fs::is_symlink(store));
        if (!c.file) {
            EXPECT_EQ(fault_text(), "settings store " + store + " cannot be written: " + store + ": " + c.reason);
            // In the dangling case, no folder is made for the link's target.
            EXPECT_FALSE(fs::exists(dir.file("made")));
            EXPECT_EQ(dir.read("real/reg.txt"), old_text) << "the file the link leads to is untouched";
            continue;
        }
        EXPECT_NE(dir.read(c.file).find("Name\tsz\tnew\n"), std::string::npos);
        struct stat st;
        ASSERT_EQ(stat(dir.file(c.file).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // No temporary file is left beside the replaced file.
        for (const auto& e : fs::directory_iterator(fs::path(dir.file(c.file)).parent_path()))
            EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
    // The folder is given back to owner-only access. The skip is reported only after the other
    // cases have run.
    ASSERT_EQ(chmod(dir.path.c_str(), 0700), 0);
    if (skipped)
        GTEST_SKIP() << "another user's link needs root";
}

TEST_F(Store, TemporaryFilesGoWhenAWriteFailsOrTheirWriterDied)
{
    // The child exits at once and is reaped, so its pid names a process that is no longer running.
    pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    // Two stale temporaries: one carrying this process's own pid and one carrying the dead child's
    // pid. Both must go.
    const std::string ours = "registry.txt.tmp-" + std::to_string(getpid()) + "-aaaaaa";
    const std::string gone = "registry.txt.tmp-" + std::to_string(dead) + "-bbbbbb";
    // These must stay: pid 1, which is always running; a name that is not a temporary; a pid that
    // is not a number; and a temporary of another store.
    const std::vector<std::string> kept = {"registry.txt.tmp-1-cccccc", "registry.txt.backup",
                                           "registry.txt.tmp-12x-dddddd", "other.txt.tmp-" + std::to_string(dead) + "-eeeeee"};
    for (const std::string& name : kept)
        dir.write(name, "x");
    dir.write(ours, "x");
    dir.write(gone, "x");
    ASSERT_TRUE(write_app("Name", "saved"));
    EXPECT_FALSE(fs::exists(dir.file(ours)));
    EXPECT_FALSE(fs::exists(dir.file(gone)));
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(dir.file(name))) << name;

    // A write that fails half-way (the file-size limit stands in for a full
    // disk) leaves the old file and no temporary file.
    const std::string before = store_text();
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored, so going past the 64-byte size limit makes the write fail with EFBIG
    // instead of ending the process.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = write_app("Long", std::string(200, 'y'));
    // The limit and the handler are restored before any check runs.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(plat_reg_fault(nullptr), PLAT_REG_FAULT_WRITE);
    // The fault names the folder where the temporary file was being written, along with the EFBIG
    // text.
    EXPECT_EQ(fault_text(), "settings store " + store + " cannot be written: " + dir.path + ": " + std::strerror(EFBIG));
    EXPECT_EQ(store_text(), before);
    EXPECT_EQ(read_app("Long"), "<none>") << "the failed value is not kept in memory either";
    // Counts any file left in the folder that starts with this process's temporary prefix.
    size_t temps = 0;
    for (const auto& e : fs::directory_iterator(dir.path))
        temps += e.path().filename().string().rfind("registry.txt.tmp-" + std::to_string(getpid()), 0) == 0;
    EXPECT_EQ(temps, 0u);
}

// Two writers of one store at once (the game and ostrevane-reg, or two of
// the tool): each set reads the store again under the lock beside the file
// it replaces, so no value either one said it stored is lost, also where
// one names the store by the player's link to it (a dotfile manager's) and
// the other names the file itself. The store is there before either
// starts, so neither depends on the other having made it: a set is refused
// only where another writer kept the lock past the wait.
TEST_F(Store, TwoWritersAtOnceKeepEverySetTheySaidTheyMade)
{
    // Each writer sets 100 values of its own, named by its prefix and index, such as A0 to A99.
    constexpr int kValues = 100;
    struct Writer {
        char prefix;
        pid_t pid;
        int report;  // one byte a value, '1' stored or '0' refused, then why the first refused one was
    };
    const std::string link = dir.file("link.txt");
    // The link leads to the store's own path, which is what writer B uses in the second round.
    fs::create_symlink(store, link);
    for (bool through_link : {false, true}) {
        SCOPED_TRACE(through_link ? "one writer through a link" : "both by the store's name");
        // The store is made again before the writers start, so each round begins with an existing
        // file.
        fs::remove(store);
        ASSERT_TRUE(write_app("Start", "made")) << fault_text();
        Writer writers[] = {{'A', -1, -1}, {'B', -1, -1}};
        // Buffers are flushed before forking, so output buffered by the parent is not written a
        // second time by the children.
        std::fflush(nullptr);
        for (Writer& w : writers) {
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            w.pid = fork();
            if (w.pid == 0) {
                close(fds[0]);
                if (through_link && w.prefix == 'B')
                    setenv("OSTREVANE_REGISTRY", link.c_str(), 1);
                std::string refused;
                for (int i = 0; i < kValues; i++) {
                    const std::string name = w.prefix + std::to_string(i);
                    const bool stored = write_app(name.c_str(), "v" + name);
                    if (!stored && refused.empty())
                        refused = name + ": " + fault_text();
                    const char said = stored ? '1' : '0';
                    // Each result goes down the pipe as soon as it is known. The reason for the
                    // first refusal follows the 100 flags.
                    if (write(fds[1], &said, 1) != 1)
                        _exit(1);
                }
                if (write(fds[1], refused.data(), refused.size()) != static_cast<ssize_t>(refused.size()))
                    _exit(1);
                // _exit ends the child without running the test framework's exit handling or
                // flushing buffers copied from the parent.
                _exit(0);
            }
            close(fds[1]);
            w.report = fds[0];
        }
        for (Writer& w : writers) {
            SCOPED_TRACE(std::string("writer ") + w.prefix + (through_link && w.prefix == 'B' ? " (through the link)" : ""));
            std::string said;
            char buf[256];
            ssize_t n;
            // Reads until end of file, which comes once the child has exited and its end of the
            // pipe is closed.
            while ((n = read(w.report, buf, sizeof buf)) > 0)
                said.append(buf, static_cast<size_t>(n));
            close(w.report);
            int status = -1;
            ASSERT_EQ(waitpid(w.pid, &status, 0), w.pid);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            ASSERT_GE(said.size(), size_t(kValues));
            // The first 100 bytes are the flags, and anything after them is the reason for the
            // first refusal.
            const std::string refused = said.substr(kValues);
            // The store is read while the other writer may still be running. Every value this
            // writer said it stored must already be present and must stay present.
            const std::string text = store_text();
            int stored = 0;
            for (int i = 0; i < kValues; i++) {
                if (said[size_t(i)] != '1')
                    continue;
                stored++;
                const std::string name = w.prefix + std::to_string(i);
                EXPECT_NE(text.find("\n" + name + "\tsz\tv" + name + "\n"), std::string::npos) << name << " said stored";
            }
            EXPECT_GT(stored, 0) << "first refused: " << refused;
            if (!refused.empty())
                EXPECT_TRUE(refused.ends_with(": held by another writer for too long")) << "first refused: " << refused;
        }
        // Writing through the link never replaced it.
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

// Where the writers' lock cannot be had the set is no success: it fails
// and says why, at once where a quit was requested while another writer
// held it, and whatever another user may have put at its name (a FIFO, a
// folder) in a folder they can write.
TEST_F(Store, ASetThatCannotHaveTheLockFailsAndSaysWhy)
{
    ASSERT_TRUE(write_app("Name", "old"));
    const std::string before = store_text();
    // The writers' lock sits beside the store, with ".writers.lock" added to the store's name.
    const std::string lock = store + ".writers.lock";
    struct Row {
        const char* what;
        const char* reason;
    };
    const Row rows[] = {
        {"held by another writer", "held by another writer when a quit was requested"},
        {"a FIFO", "not a regular file"},
        {"a folder", "not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(lock);
        int held = -1;
        // The row is chosen by comparing pointers to the rows' own strings.
        if (row.what == rows[0].what) {
            // The lock is held through a separate open of the file. flock locks taken through
            // separate opens conflict even within one process, so the set below cannot get the
            // lock, and the quit request makes it give up at once.
            held = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(held, 0);
            ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
            plat_quit_request();
        } else if (row.what == rows[1].what) {
            ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
        } else {
            fs::create_directory(lock);
        }
        bool ok = write_app("Name", "new");
        // The quit request is cleared before any check, so it does not carry into the next row.
        plat_quit_forget();
        if (held >= 0)
            close(held);
        EXPECT_FALSE(ok);
        EXPECT_EQ(plat_reg_fault(nullptr), PLAT_REG_FAULT_WRITE);
        EXPECT_EQ(fault_text(), "settings store " + store + " cannot be written: " + lock + ": " + row.reason);
        // The store file and its value are both unchanged.
        EXPECT_EQ(store_text(), before);
        EXPECT_EQ(read_app("Name"), "old");
    }
    fs::remove_all(lock);
    // Once the odd entry at the lock's name is removed, the lock can be had again.
    EXPECT_TRUE(write_app("Name", "new")) << "the lock given back";
    EXPECT_EQ(read_app("Name"), "new");
}

// A store named as the running game's own lock beside it ("ostrevane") has
// a writers' lock of another name: the game holding its lock does not keep
// the store from being written.
TEST_F(Store, TheWritersLockNeverMeetsTheInstanceLock)
{
    // The store is named "ostrevane", so its writers' lock is "ostrevane.writers.lock", which
    // differs from the instance lock "ostrevane.lock" in the same folder.
    store = dir.file("ostrevane");
    setenv("OSTREVANE_REGISTRY", store.c_str(), 1);
    std::string why;
    ASSERT_EQ(plat_instance_lock_in(dir.path.c_str(), "ostrevane.lock", &why), PLAT_INSTANCE_TAKEN) << why;
    const bool ok = write_app("Name", "set");
    // The instance lock is released before the checks.
    plat_instance_unlock();
    EXPECT_TRUE(ok) << fault_text();
    EXPECT_EQ(read_app("Name"), "set");
}

TEST(StorePath, VariableThenConfigFolderThenHome)
{
    struct Case {
        const char* registry;
        const char* xdg;
        const char* home;
        const char* path;
    };
    // The cases, in order: the variable wins; then XDG_CONFIG_HOME; then an empty variable and a
    // relative config folder are both passed over for HOME's .config; then with nothing set the
    // path is empty.
    const Case cases[] = {
        {"/tmp/r.txt", "/cfg", "/home/u", "/tmp/r.txt"},
        {nullptr, "/cfg", "/home/u", "/cfg/ostrevane/registry.txt"},
        {"", "relative", "/home/u", "/home/u/.config/ostrevane/registry.txt"},
        {nullptr, nullptr, nullptr, ""},
    };
    // HOME is saved so it can be restored afterwards, since the cases set and unset it.
    const char* home = std::getenv("HOME");
    std::string saved_home = home ? home : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A null value unsets the variable instead of setting it.
        auto put = [](const char* var, const char* v) { v ? setenv(var, v, 1) : unsetenv(var); };
        put("OSTREVANE_REGISTRY", c.registry);
        put("XDG_CONFIG_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_STREQ(plat_reg_store_path(), c.path);
        // With no path, both reading and writing fail with PLAT_REG_FAULT_NO_PATH.
        if (!*c.path) {
            EXPECT_EQ(read_app("Name"), "<none>");
            EXPECT_EQ(plat_reg_fault(nullptr), PLAT_REG_FAULT_NO_PATH);
            EXPECT_FALSE(write_app("Name", "x"));
            EXPECT_EQ(plat_reg_fault(nullptr), PLAT_REG_FAULT_NO_PATH);
        }
    }
    unsetenv("OSTREVANE_REGISTRY");
    unsetenv("XDG_CONFIG_HOME");
    // HOME is put back only if it was set when the test began; otherwise it stays unset, as the
    // last case left it.
    if (home)
        setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
