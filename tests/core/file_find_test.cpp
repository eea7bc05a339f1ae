/*
 * Tests file_find_path, which searches a folder and a file name across candidate roots in a fixed
 * order. The program folder comes first, then the HDPath and CDPath registry settings, then mounts
 * from a mounts file whose type is an optical one. Each path component matches exactly if it can,
 * and otherwise ignoring case. A backslash in the folder or the name separates components.
 * Candidates too long for the system are reported through file_find_too_long, a program folder
 * that cannot be searched through file_find_no_program_dir, and each result lives in one buffer
 * that the next call overwrites.
 */
#include "core/file_find.h"
#include "core/reg_store.h"
#include "platform/plat_files.h"
#include "tests/fixtures/registry_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The fixture points the program folder and the mounts file into the test's temporary folder and
// clears both overrides afterwards, so no test searches the real system.
class FileFind : public RegistryTest {
protected:
    std::string prog;

    void SetUp() override
    {
        RegistryTest::SetUp();
        prog = dir.file("prog");
        // Writing a file under "prog" also creates the folder; the same file is then found with no
        // folder given.
        dir.write("prog/ostrevane", "");
        plat_set_program_dir(prog.c_str());
        plat_set_mounts_file(dir.file("mounts").c_str());
    }
    void TearDown() override
    {
        plat_set_program_dir(nullptr);
        plat_set_mounts_file(nullptr);
        RegistryTest::TearDown();
    }
    std::string found(const char* folder, const char* name)
    {
        const char* p = file_find_path(folder, name);
        return p ? p : "<none>";
    }
};

TEST_F(FileFind, CandidatesInOrder)
{
    dir.write("prog/Wads/BOTH.WAD", "p");
    dir.write("hd/Wads/BOTH.WAD", "h");
    dir.write("hd/Wads/HD.WAD", "h");
    dir.write("cd/Wads/HD.WAD", "c");
    dir.write("cd/Wads/CD.WAD", "c");
    dir.write("disc two/Wads/DISC.WAD", "d");
    dir.write("other/Wads/DISC.WAD", "o");
    // The lines follow the mounts-table format: an ext4 mount is skipped even though it holds the
    // file, an optical mount whose folder is missing is passed over, and "\040" must be decoded as
    // the space in "disc two".
    dir.write("mounts", "/dev/sda1 " + dir.file("other") + " ext4 rw 0 0\n" +
                            "/dev/sr0 " + dir.file("missing") + " iso9660 ro 0 0\n" +
                            "/dev/sr1 " + dir.path + "/disc\\040two udf ro 0 0\n");
    reg_set_string("HDPath", dir.file("hd").c_str());
    reg_set_string("CDPath", (dir.file("cd") + "/").c_str());

    EXPECT_EQ(found("Wads", "BOTH.WAD"), dir.file("prog/Wads/BOTH.WAD")) << "beside the program first";
    EXPECT_EQ(found("Wads", "HD.WAD"), dir.file("hd/Wads/HD.WAD"));
    EXPECT_EQ(found("Wads", "CD.WAD"), dir.file("cd/Wads/CD.WAD")) << "one separator after a value ending in one";
    EXPECT_EQ(found("Wads", "DISC.WAD"), dir.file("disc two/Wads/DISC.WAD")) << "only optical mounts";
    EXPECT_EQ(found("Wads", "NONE.WAD"), "<none>");
    EXPECT_EQ(found(nullptr, "ostrevane"), dir.file("prog/ostrevane")) << "no folder, no extra separator";
}

TEST_F(FileFind, SettingWithOrWithoutTrailingSeparatorGivesOneCandidate)
{
    dir.write("hd/Music/TRACK.ASF", "m");
    for (std::string value : {dir.file("hd"), dir.file("hd") + "/"}) {
        SCOPED_TRACE(value);
        reg_set_string("HDPath", value.c_str());
        EXPECT_EQ(found("Music", "TRACK.ASF"), dir.file("hd/Music/TRACK.ASF"));
    }
}

// An empty HDPath yields the relative path "Wads/REL.WAD" instead of a path under "/", so it
// resolves against the working folder set just above.
TEST_F(FileFind, EmptySettingIsTheCurrentFolder)
{
    dir.write("cwd/Wads/REL.WAD", "r");
    std::string old = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.file("cwd"));
    reg_set_string("HDPath", "");
    EXPECT_EQ(found("Wads", "REL.WAD"), "Wads/REL.WAD") << "not the file-system root";
    std::filesystem::current_path(old);
}

// Each component of the path is matched separately, so lowercase folder and file names on disk
// still satisfy upper-case requests.
TEST_F(FileFind, ComponentsMatchExactlyThenIgnoringCase)
{
    dir.write("prog/wads/defanim.wad", "lower");
    dir.write("prog/Movies/Intro.dat", "a");
    dir.write("prog/movies/Intro.dat", "b");
    EXPECT_EQ(found("Wads", "DEFANIM.WAD"), dir.file("prog/wads/defanim.wad"));
    EXPECT_EQ(found("movies", "Intro.dat"), dir.file("prog/movies/Intro.dat")) << "the exact spelling wins";
    // Neither "Movies" nor "movies" is spelled "MOVIES", and "prog/Movies" is the expected one of
    // the two case-insensitive matches.
    EXPECT_EQ(found("MOVIES", "intro.DAT"), dir.file("prog/Movies/Intro.dat")) << "else the first name in order";
}

TEST_F(FileFind, BackslashInFolderOrNameSeparates)
{
    dir.write("prog/In/In001.wav", "n");
    dir.write("prog/Out/Deep/Out.wav", "m");
    EXPECT_EQ(found(nullptr, "In\\In001.wav"), dir.file("prog/In/In001.wav"));
    EXPECT_EQ(found("Out\\deep", "OUT.WAV"), dir.file("prog/Out/Deep/Out.wav"));
}

// A folder under "hd" such that folder + "/F.BIN" is `length` bytes long;
// `length` leaves room for "hd" and one folder below it. No folder name
// passes 200 bytes, and none is left to be a lone separator.
std::string folder_for_candidate(const TempDir& dir, size_t length)
{
    // Worked example with a 20-byte "hd" path and length 259: left is 259 - 6 - 20 = 233, which is
    // over 201, so a 200-byte folder is added. That gives 221 bytes, then left is 32, so 31 bytes
    // are added to reach 253, and 253 + 6 = 259.
    std::string folder = dir.file("hd");
    const size_t tail = std::strlen("/F.BIN");
    while (folder.size() + tail < length) {
        const size_t left = length - tail - folder.size();  // with each folder's separator
        // Taking left - 3 in the long case keeps at least 2 bytes for the next round, so every
        // folder gets at least one character after its separator.
        const size_t part = left > 201 ? std::min<size_t>(200, left - 3) : left - 1;
        folder += '/';
        folder.append(part, 'd');
    }
    return folder;
}

// Paths as long as the system takes are found; a candidate that would not
// fit is too long, never absent, and so is a program folder that does not.
// The lengths about the old 260-byte buffer are tried where the temporary
// folder's own path is shorter than they are.
TEST_F(FileFind, LongPathsUpToTheSystemLimit)
{
    // The longest path tried is one byte under kDataPathSize.
    const size_t longest = kDataPathSize - 1;
    const size_t shortest = dir.file("hd/d/F.BIN").size();
    if (shortest > longest)
        GTEST_SKIP() << "the temporary folder's path (" << dir.path.size() << " bytes) leaves no room for a file "
                     << "below it within the system's " << longest << " bytes";
    for (size_t length : {size_t{259}, size_t{260}, size_t{261}, size_t{1000}, longest}) {
        if (length < shortest)
            continue;
        SCOPED_TRACE(length);
        std::string folder = folder_for_candidate(dir, length);
        // The 6 is the length of "/F.BIN".
        ASSERT_EQ(folder.size() + 6, length);
        std::string file = folder + "/F.BIN";
        std::filesystem::create_directories(folder);
        std::ofstream(file) << "x";
        plat_set_program_dir(folder.c_str());
        EXPECT_EQ(found(nullptr, "F.BIN"), file);
        EXPECT_FALSE(file_find_too_long());
        // Removing the tree lets the next length build its own folders from scratch.
        std::filesystem::remove_all(dir.file("hd"));
    }

    // One byte more than the system takes, beside the program; "HDPath" next.
    std::string beyond(1, '/');
    // Joined with "/F.BIN", this program folder gives a candidate of 1 + (kDataPathSize - 6) + 6 =
    // kDataPathSize + 1 bytes.
    beyond.append(kDataPathSize - 6, 'p');
    plat_set_program_dir(beyond.c_str());
    reg_set_string("HDPath", dir.file("hd").c_str());
    EXPECT_EQ(found(nullptr, "F.BIN"), "<none>");
    EXPECT_TRUE(file_find_too_long()) << "a candidate that cannot be opened is reported as too long";

    dir.write("hd/F.BIN", "x");
    // The too-long candidate does not end the search: HDPath is tried next, and finding a file
    // there clears the too-long report.
    EXPECT_EQ(found(nullptr, "F.BIN"), dir.file("hd/F.BIN")) << "the next candidate is still tried";
    EXPECT_FALSE(file_find_too_long()) << "found after all";

    // A program whose own folder is past the limit: that folder cannot be
    // searched, which is said, and "HDPath" is still searched.
    std::string unknown(1, '/');
    // This folder alone is kDataPathSize bytes, so the program folder itself cannot be searched,
    // whatever the file.
    unknown.append(kDataPathSize - 1, 'p');
    plat_set_program_dir(unknown.c_str());
    EXPECT_EQ(found(nullptr, "NONE.BIN"), "<none>");
    ASSERT_NE(file_find_no_program_dir(), nullptr);
    EXPECT_STREQ(file_find_no_program_dir(), "its path is longer than the system allows");
    const std::string described = "(no program folder), HDPath " + dir.file("hd/Wads") + ", CDPath not set";
    std::vector<char> where(described.size() + 1);
    // The description names each root joined with the folder in search order and marks an absent
    // program folder or an unset setting.
    file_describe_search("Wads", where.data(), static_cast<u32>(where.size()));
    EXPECT_EQ(std::string(where.data()), described);
    EXPECT_EQ(found(nullptr, "F.BIN"), dir.file("hd/F.BIN"));
    EXPECT_EQ(file_find_no_program_dir(), nullptr) << "found after all";

    // With an ordinary program folder back, a missing file clears both reports.
    plat_set_program_dir(prog.c_str());
    EXPECT_EQ(found(nullptr, "NONE.BIN"), "<none>");
    EXPECT_FALSE(file_find_too_long()) << "plainly missing";
    EXPECT_EQ(file_find_no_program_dir(), nullptr);
}

TEST_F(FileFind, NextCallOverwritesTheResult)
{
    dir.write("prog/A.BIN", "a");
    dir.write("prog/B.BIN", "b");
    const char* first = file_find_path(nullptr, "A.BIN");
    const char* second = file_find_path(nullptr, "B.BIN");
    // Both calls return the same buffer, which now holds the second result.
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(first), dir.file("prog/B.BIN"));
}

}  // namespace
