/*
 * Tests the settings store, a text file with a header line, then bracketed key sections, then one
 * name, type and data per line separated by tabs. Through the RegistryTest fixture, write_store
 * gives the store its text and store_text reads the file back. Each test therefore checks both
 * what the reg_ calls return and what they leave in the file. The tests cover reading values as
 * text and as float, writing, the data length limit, one warning for each cause that makes the
 * store unusable, key paths, and GUID text.
 */
#include "core/debug.h"
#include "core/reg_store.h"
#include "tests/fixtures/registry_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using RegStore = RegistryTest;

// Text is parsed as a leading float: leading spaces are skipped, trailing junk is ignored and
// overflow gives HUGE_VALF. Text that is no number reads as 0 because the value exists; only a
// missing name gives the default.
TEST_F(RegStore, ValuesReadAsTextAndAsFloat)
{
    write_store(
        "Three\tdword\t0x00000003\n"
        "AllOnes\tdword\t0xFFFFFFFF\n"
        "Half\tsz\t0.5\n"
        "Word\tsz\tabc\n"
        "NotANumber\tsz\tnan\n"
        "Huge\tsz\t1e300\n"
        "Padded\tsz\t  -2.25xyz\n");
    struct Case {
        const char* name;
        const char* text;
        float number;
    };
    // 0xFFFFFFFF is 4294967295, which no float holds exactly; the nearest float is 2 to the 32nd.
    const Case cases[] = {
        {"Three", "3", 3.0f},
        {"AllOnes", "-1", 4294967296.0f},  // "%d" of the word; its unsigned value as a float
        {"Half", "0.5", 0.5f},
        {"Word", "abc", 0.0f},  // the value exists, so not the default
        {"Huge", "1e300", HUGE_VALF},
        {"Padded", "  -2.25xyz", -2.25f},
        {"Missing", "default", 7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(reg_get_string(c.name, "default"), c.text);
        EXPECT_EQ(reg_get_float(c.name, 7.5f), c.number);
    }
    EXPECT_TRUE(std::isnan(reg_get_float("NotANumber", 1.0f)));
    EXPECT_STREQ(reg_get_string("three", nullptr), "3") << "names match ignoring case";
}

TEST_F(RegStore, WritesTextFloatsAndWords)
{
    EXPECT_TRUE(reg_set_float("Gamma", 1.0f));
    EXPECT_TRUE(reg_set_dword("Quality", 2));
    EXPECT_TRUE(reg_set_string("HDPath", "/data/game/"));
    EXPECT_STREQ(reg_get_string("Gamma", nullptr), "1.000000");
    EXPECT_STREQ(reg_get_string("Quality", nullptr), "2");
    EXPECT_STREQ(reg_get_string("HDPath", nullptr), "/data/game/");
    // A float is written as sz text with six decimals, and a dword as eight upper-case hex digits.
    // The file gains its header and the product key section, with values in the order they were
    // written.
    EXPECT_EQ(store_text(),
              "OSTREVANE-REGISTRY 1\n"
              "[Software\\Marbeck Interactive\\Ostrevane\\1.0]\n"
              "Gamma\tsz\t1.000000\n"
              "Quality\tdword\t0x00000002\n"
              "HDPath\tsz\t/data/game/\n");
}

TEST_F(RegStore, NumberTextIgnoresTheProcessLocale)
{
    // The numeric locale is saved here and restored at the end so later tests parse as before. If
    // neither comma locale exists, nothing was changed before the skip.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_TRUE(reg_set_float("Contrast", 0.5f));
    write_store("Half\tsz\t0.5\n");
    EXPECT_EQ(reg_get_float("Half", 0.0f), 0.5f);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(RegStore, OverlongOrUnterminatedTextIsAFailedRead)
{
    // 2047 characters and the terminator fill the whole buffer: a failed
    // read. One fewer fits.
    std::string longest(kRegMaxData - 2, 'x');
    // Long is one character longer than Fits, so the two sit on either side of the limit; the
    // failed read gives the default for text and for float alike.
    write_store("Long\tsz\t" + longest + "x\nFits\tsz\t" + longest + "\n");
    EXPECT_STREQ(reg_get_string("Long", "default"), "default");
    EXPECT_EQ(reg_get_float("Long", 2.0f), 2.0f);
    EXPECT_EQ(reg_get_string("Fits", nullptr), longest);

    // Text handed over without its terminator reads back terminated.
    PlatRegKey key = reg_open_key_path(REG_ROOT_MACHINE, kRegProductKey, PLAT_REG_SET);
    ASSERT_NE(key, 0u);
    // Only three bytes are handed over, with no terminator, so the value reads as 1.5 and the rest
    // is never seen.
    EXPECT_TRUE(plat_reg_set(key, "Bare", PLAT_REG_SZ, reinterpret_cast<const u8*>("1.5junk"), 3));
    plat_reg_close(key);
    EXPECT_STREQ(reg_get_string("Bare", nullptr), "1.5");
    EXPECT_EQ(reg_get_float("Bare", 0.0f), 1.5f);

    // The same limit holds for writing: what is written can be read back.
    std::string stored = store_text();
    // A write over the limit fails with REG_FAULT_TOO_LONG and leaves the file exactly as it was.
    EXPECT_FALSE(reg_set_string("Long", (longest + "x").c_str()));
    EXPECT_EQ(reg_fault(), REG_FAULT_TOO_LONG);
    EXPECT_EQ(store_text(), stored);
    EXPECT_TRUE(reg_set_string("Long", longest.c_str()));
    EXPECT_EQ(reg_get_string("Long", nullptr), longest);
}

// Lines of standard error while `run` runs.
std::vector<std::string> stderr_lines(const std::function<void()>& run)
{
    testing::internal::CaptureStderr();
    run();
    std::string text = testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    // Splits on newlines; any text after the last newline is not returned.
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    return lines;
}

TEST_F(RegStore, AStoreThatCannotBeUsedIsOneWarningPerCause)
{
    // A plain file named file makes any path through it fail with ENOTDIR. big.txt passes 1 MB
    // through its line of 1,048,576 characters.
    dir.write("file", "not a folder");
    dir.write("big.txt", "OSTREVANE-REGISTRY 1\n#" + std::string(1u << 20, 'x') + "\n");
    // A store its owner made read-only is read, never replaced.
    const std::string kept = "OSTREVANE-REGISTRY 1\n[Software\\Other]\nName\tsz\tkept\n";
    chmod(dir.write("read-only.txt", kept).c_str(), 0444);
    // Root may write anywhere a mode forbids; /proc takes no new files from anyone.
    bool root = geteuid() == 0;
    std::string locked = root ? "/proc" : dir.file("locked");
    if (!root) {
        mkdir(locked.c_str(), 0755);
        chmod(locked.c_str(), 0555);
    }
    struct Case {
        const char* name;
        std::string path;  // empty: no variable, no home folder
        std::string warning;
    };
    const Case cases[] = {
        {"unwritable folder", locked + "/registry.txt",
         "warning: settings store " + locked + "/registry.txt cannot be written: " + locked + ": " +
             std::strerror(root ? ENOENT : EACCES)},
        {"a file where the folder should be", dir.file("file/sub/registry.txt"),
         "warning: settings store " + dir.file("file/sub/registry.txt") + " cannot be written: " + dir.file("file") +
             ": " + std::strerror(ENOTDIR)},
        {"no home folder", "",
         "warning: no settings store: none of OSTREVANE_REGISTRY, XDG_CONFIG_HOME and HOME gives its path"},
        {"larger than 1 MB", dir.file("big.txt"),
         "warning: settings store " + dir.file("big.txt") + ": larger than 1 MB"},
        {"read-only", dir.file("read-only.txt"),
         "warning: settings store " + dir.file("read-only.txt") + " cannot be written: " + dir.file("read-only.txt") +
             ": read-only"},
    };
    const char* home = std::getenv("HOME");
    std::string saved_home = home ? home : "";
    // The causes with no test folder in their words (/proc, no home) may
    // have been warned about already in this process.
    reg_set_warnings(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the debug log first means it holds only this case's lines.
        std::remove(debug_log_path());
        if (c.path.empty()) {
            unsetenv("OSTREVANE_REGISTRY");
            unsetenv("XDG_CONFIG_HOME");
            unsetenv("HOME");
        } else {
            setenv("OSTREVANE_REGISTRY", c.path.c_str(), 1);
        }
        std::vector<std::string> lines = stderr_lines([] {
            // Three rounds of a read and two failing writes must still give a single warning line,
            // and the read returns its default each time.
            for (int i = 0; i < 3; i++) {
                EXPECT_EQ(reg_get_float("Gamma", 0.5f), 0.5f) << "the game runs on with its defaults";
                EXPECT_FALSE(reg_set_float("Gamma", 1.0f));
                EXPECT_FALSE(reg_set_dword("Quality", 2));
            }
        });
        // HOME is put back only if it was set when the test started.
        if (home)
            setenv("HOME", saved_home.c_str(), 1);
        EXPECT_EQ(lines, std::vector<std::string>{c.warning});
        EXPECT_EQ(debug_log_text(), c.warning + "\n");
        // The fault text is the warning without its 9-character prefix, warning and a space.
        EXPECT_EQ(reg_fault_text(), c.warning.substr(9));
    }
    EXPECT_EQ(dir.read("read-only.txt"), kept);
    if (!root)
        chmod(locked.c_str(), 0755);
}

// However long the store's path, its warning ends with the whole reason and
// the file it is about, within the warning's line: the paths give way.
TEST_F(RegStore, ALongStorePathIsShortenedInTheWarningNotTheReason)
{
    std::string deep;  // some 1,100 bytes of nested folders below the test's
    // Folders of 200 d's are added until they and the test folder reach 1100 bytes. With a 60-byte
    // test folder that takes six of them, 1206 bytes.
    while (dir.path.size() + deep.size() < 1100)
        deep += std::string(200, 'd') + "/";
    dir.write(deep + "file", "not a folder");
    dir.write(deep + "big.txt", "OSTREVANE-REGISTRY 1\n#" + std::string(1u << 20, 'x') + "\n");
    chmod(dir.write(deep + "read-only.txt", "OSTREVANE-REGISTRY 1\n").c_str(), 0444);
    struct Case {
        const char* name;
        std::string path;
        std::string end;
    };
    const Case cases[] = {
        {"read-only", deep + "read-only.txt", "/read-only.txt: read-only"},
        {"a file where the folder should be", deep + "file/sub/registry.txt",
         "/file: " + std::string(std::strerror(ENOTDIR))},
        {"larger than 1 MB", deep + "big.txt", "/big.txt: larger than 1 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(debug_log_path());
        std::string path = dir.file(c.path);
        ASSERT_GT(path.size(), 1100u);
        setenv("OSTREVANE_REGISTRY", path.c_str(), 1);
        std::vector<std::string> lines = stderr_lines([] { EXPECT_FALSE(reg_set_dword("Quality", 2)); });
        ASSERT_EQ(lines.size(), 1u);
        const std::string& line = lines[0];
        EXPECT_LE(line.size(), kDebugWarningMax);
        // The 24-character prefix and the first 100 characters of the path fill the first 124
        // characters. An ellipsis marks the shortening, and the line ends with the failing file's
        // last part and the full reason.
        EXPECT_EQ(line.substr(0, 124), "warning: settings store " + path.substr(0, 100));
        EXPECT_NE(line.find("..."), std::string::npos);
        ASSERT_GE(line.size(), c.end.size());
        EXPECT_EQ(line.substr(line.size() - c.end.size()), c.end);
        EXPECT_EQ(debug_log_text(), line + "\n");
    }
}

TEST_F(RegStore, KeyPathsAreOpenedComponentByComponent)
{
    // The doubled backslash makes an empty component, which is skipped, so the value lands under
    // Software\Other\Key. Reading it back with other letter case finds it, and the dword 5 reads
    // as float 5.
    EXPECT_TRUE(reg_write_dword(REG_ROOT_MACHINE, "Software\\Other\\\\Key", "Value", 5));
    float v = 0;
    EXPECT_TRUE(reg_read_float(&v, REG_ROOT_MACHINE, "software\\OTHER\\key", "value"));
    EXPECT_EQ(v, 5.0f);
    EXPECT_FALSE(reg_read_float(&v, REG_ROOT_MACHINE, kRegProductKey, "Value")) << "another key's value";
    // An empty path opens no key and returns 0.
    EXPECT_EQ(reg_open_key_path(REG_ROOT_MACHINE, "", PLAT_REG_QUERY), 0u);
    EXPECT_NE(store_text().find("[Software\\Other\\Key]\nValue\tdword\t0x00000005\n"), std::string::npos);
}

TEST(RegGuid, UpperCaseGroupedText)
{
    const Guid g = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
    // The fields print as 8, 4 and 4 upper-case hex digits, then the first two bytes and the last
    // six, all zero-padded: 0xA becomes 0000000A. A null GUID prints as all zeros.
    EXPECT_STREQ(reg_guid_text(&g), "{6F1D2B61-D5A0-11CF-BFC7-444553540000}");
    const Guid small = {0xA, 0xB, 0xC, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_STREQ(reg_guid_text(&small), "{0000000A-000B-000C-0102-030405060708}");
    EXPECT_STREQ(reg_guid_text(nullptr), "{00000000-0000-0000-0000-000000000000}");
}

}  // namespace
