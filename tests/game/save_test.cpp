// The save slots: file names, creation, the round trip, refused and failed
// writes, hostile files and the level-start bounds.
#include "audio/audio_services.h"
#include "core/reg_store.h"
#include "game/save.h"
#include "game/save_menu.h"
#include "game/save_slot.h"
#include "platform/plat_debug.h"
#include "platform/plat_files.h"
#include "tests/fixtures/hang_alarm.h"
#include "tests/fixtures/hostile_names.h"
#include "tests/fixtures/registry_fixture.h"
#include "tests/fixtures/service_scope.h"
#include "tests/game/kept_front_end.h"
#include "world/world_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<u8> record_bytes(const SaveSlot& s)
{
    const u8* p = reinterpret_cast<const u8*>(&s);
    return std::vector<u8>(p, p + sizeof s);
}

}  // namespace

struct SaveTest : RegistryTest {
    KeptFrontEnd kept;
    ServiceScope<AudioServices> audio{gAudio};
    static inline std::vector<i32> sSpeakerModes;

    void SetUp() override
    {
        RegistryTest::SetUp();
        audio->snd_set_effects_volume = [](u16, u16) {};
        audio->snd_set_music_volume = [](u16, u16) {};
        audio->snd_set_speaker_mode = [](i32 mode) { sSpeakerModes.push_back(mode); };
        ASSERT_TRUE(reg_set_string("HDPath", dir.path.c_str()));
        save_reset_progress();
        // A slot's record holds the player's settings: they start as
        // start-up reads them from an empty store.
        save_read_volumes();
        gSaveSettingA = gSaveSettingB = 0;
        std::memset(gProgressText, 0, sizeof gProgressText);
        sSpeakerModes.clear();
        gSaveSlotIndex = -1;
    }
    void TearDown() override
    {
        save_reset_progress();
        gSaveSlotIndex = -1;
        RegistryTest::TearDown();
    }
    std::string slot_file(i32 slot) { return dir.file("wend" + std::to_string(slot) + ".qsv"); }
    void write_file(i32 slot, const std::vector<u8>& bytes)
    {
        dir.write("wend" + std::to_string(slot) + ".qsv", std::string(bytes.begin(), bytes.end()));
    }
    std::vector<u8> file_bytes(i32 slot)
    {
        std::string s = dir.read("wend" + std::to_string(slot) + ".qsv");
        return std::vector<u8>(s.begin(), s.end());
    }
};

TEST_F(SaveTest, SlotFilesAreNamedInTheHDPathFolderOrTheUserDataFolder)
{
    struct Case {
        const char* hdpath;  // null: not set
        const char* xdg;     // null: not set
        std::string expect;
    };
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const Case cases[] = {
        {"/saves/", "/xdg", "/saves/wend2.qsv"},
        {"/saves", "/xdg", "/saves/wend2.qsv"},
        {nullptr, "/xdg", "/xdg/ostrevane/wend2.qsv"},
        {"", "/xdg", "/xdg/ostrevane/wend2.qsv"},
        {nullptr, "relative", home + "/.local/share/ostrevane/wend2.qsv"},
        {nullptr, nullptr, home + "/.local/share/ostrevane/wend2.qsv"},
    };
    const char* old_xdg = std::getenv("XDG_DATA_HOME");
    std::string saved_xdg = old_xdg ? old_xdg : "";
    for (const Case& c : cases) {
        write_store("");
        if (c.hdpath) {
            ASSERT_TRUE(reg_set_string("HDPath", c.hdpath));
        }
        if (c.xdg)
            setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        char path[1024];
        ASSERT_TRUE(save_slot_path(2, path, sizeof path));
        EXPECT_EQ(std::string(path), c.expect) << (c.hdpath ? c.hdpath : "(none)");
    }
    if (old_xdg)
        setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// A folder for saves far past the old 1,024-byte buffer is used; one whose
// slot path passes the system's limit fails the save as too long, never as
// having no folder. The folder is as long as "HDPath" can hold (the store
// keeps text shorter than kRegMaxData bytes with its terminator), measured
// from the test's own folder wherever the temporary folder is.
TEST_F(SaveTest, LongSaveFoldersUpToTheSystemLimit)
{
    const size_t longest = kRegMaxData - 2;
    std::string deep = dir.path;
    if (deep.size() + 2 > longest)
        GTEST_SKIP() << "the temporary folder's path (" << deep.size() << " bytes) leaves no room for a folder "
                     << "below it in the " << longest << " bytes a stored setting holds";
    while (deep.size() + 2 <= longest) {
        const size_t name = std::min<size_t>(100, longest - deep.size() - 1);
        deep += '/';
        deep.append(name, 'd');
    }
    std::filesystem::create_directories(deep);
    ASSERT_TRUE(reg_set_string("HDPath", deep.c_str()));
    gSaveSlotIndex = 1;
    save_capture_slot();
    EXPECT_EQ(save_write_slot(), 0) << save_write_error();
    EXPECT_EQ(std::filesystem::file_size(deep + "/wend1.qsv"), kSaveSlotSize);

    const char* old_xdg = std::getenv("XDG_DATA_HOME");
    std::string saved_xdg = old_xdg ? old_xdg : "";
    ASSERT_TRUE(reg_set_string("HDPath", ""));
    setenv("XDG_DATA_HOME", std::string("/").append(kPlatPathMax, 'x').c_str(), 1);
    EXPECT_EQ(save_write_slot(), 1);
    EXPECT_STREQ(save_write_error(), "the path for saves is too long");
    if (old_xdg)
        setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(SaveTest, MissingSlotFilesAreCreatedEmptyInAFolderMadeForThem)
{
    write_store("");
    setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
    std::filesystem::create_directories(dir.file("ostrevane"));
    dir.write("ostrevane/wend1.qsv", "kept");
    save_create_missing();
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(dir.read("ostrevane/wend0.qsv"), std::string(256, '\0'));
    EXPECT_EQ(dir.read("ostrevane/wend1.qsv"), "kept");
    EXPECT_EQ(dir.read("ostrevane/wend2.qsv"), std::string(256, '\0'));
    // The folder is made when it is missing.
    std::filesystem::remove_all(dir.file("ostrevane"));
    setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
    save_create_missing();
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(dir.read("ostrevane/wend2.qsv"), std::string(256, '\0'));
}

TEST_F(SaveTest, ASavedGameLoadsBackAsItWas)
{
    gMapCoins[save_map_index(1, 2)] = 40 * 4096;
    gMapFlags[save_map_index(1, 2)] = 3;
    gMapFlags[save_map_index(3, 1)] = 2;
    gHighestLevel = 3;
    gHighestMap = 2;
    gResumeLevel = 3;
    gResumeMap = 1;
    gCompletedLevel = 2;
    gCompletedMap = 5;
    gHealth = 3 * 4096;
    gSaveEffectsVolume = 100;
    save_count_collected();
    gSaveSlotIndex = 1;
    save_capture_slot();
    gSaveSlots[1].kept[0] = 0x5A;  // a save leaves these as they are
    ASSERT_EQ(save_write_slot(), 0);

    SaveSlot expect{};
    expect.used = 1;
    expect.health_max = 5;
    expect.health = 3;
    expect.resume[0] = 1;
    expect.resume[1] = 3;
    expect.resume[2] = 1;
    expect.gold_coins = 2;
    expect.map_flags[8] = 3;
    expect.map_flags[19] = 2;
    expect.completed[0] = 1;
    expect.completed[1] = 2;
    expect.completed[2] = 5;
    expect.highest_level = 3;
    expect.highest_map = 2;
    expect.map_coins[8][0] = 40;
    expect.effects_volume = 100;
    expect.music_volume = static_cast<u8>(gSaveMusicVolume);
    expect.speech_volume = 128;
    expect.speaker_mode = 1;
    expect.kept[0] = 0x5A;
    EXPECT_EQ(file_bytes(1), record_bytes(expect));

    save_reset_progress();
    save_read_all();
    save_apply_slot();
    EXPECT_EQ(gMapCoins[save_map_index(1, 2)], 40 * 4096);
    EXPECT_EQ(gGoldCoinCount, 2u);
    EXPECT_EQ(gHealth, 3 * 4096);
    EXPECT_EQ(Zvk.DB.Level, 3u);
    EXPECT_EQ(gCompletedMap, 5u);
    EXPECT_EQ(gMapSelLevel, 2);
    EXPECT_EQ(gMapSelMap, 2);
    EXPECT_EQ(sSpeakerModes, std::vector<i32>{1});
}

TEST_F(SaveTest, AWriteWithNoSlotSelectedIsRefused)
{
    gSaveSlotIndex = -1;
    EXPECT_EQ(save_write_slot(), 1);
    gSaveSlotIndex = 3;
    EXPECT_EQ(save_write_slot(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path) ||
                !std::filesystem::exists(dir.file("wend-1.qsv")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("wend3.qsv")));
}

TEST_F(SaveTest, AFailedWriteKeepsTheOldFile)
{
    SaveSlot old{};
    old.used = 1;
    old.resume[1] = 4;
    write_file(0, record_bytes(old));
    gSaveSlotIndex = 0;
    save_capture_slot();
    // A file-size limit below one record makes the write fail part way, as
    // a full disk would, whoever runs the test.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    i32 result = save_write_slot();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(file_bytes(0), record_bytes(old));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(entry.path().filename().string().find("wend0.qsv."), std::string::npos) << entry.path();
}

TEST_F(SaveTest, DamagedFilesReadAsEmptySlots)
{
    SaveSlot used{};
    used.used = 1;
    std::vector<u8> whole = record_bytes(used);
    std::vector<u8> short_file(whole.begin(), whole.begin() + 100);
    std::vector<u8> long_file = whole;
    long_file.push_back(0);
    std::vector<u8> bad_used = whole;
    bad_used[0] = 7;
    const std::vector<u8> files[] = {short_file, long_file, bad_used, {}};
    for (const std::vector<u8>& f : files) {
        write_file(2, f);
        save_read_all();
        EXPECT_EQ(record_bytes(gSaveSlots[2]), record_bytes(SaveSlot{})) << f.size();
    }
    std::filesystem::remove(slot_file(2));
    save_read_all();
    EXPECT_EQ(gSaveSlots[2].used, 0);
}

TEST_F(SaveTest, HostileValuesAreClampedOnLoad)
{
    std::vector<u8> hostile(256, 0xFF);
    hostile[0] = 1;
    write_file(0, hostile);
    save_read_all();
    gSaveSlotIndex = 0;
    save_apply_slot();
    EXPECT_EQ(Zvk.DB.Tribe, 1u);
    EXPECT_EQ(Zvk.DB.Level, 8u);
    EXPECT_EQ(Zvk.DB.Map, 5u);
    EXPECT_EQ(Zvk.DB.Type, 0u);
    EXPECT_EQ(gCompletedLevel, 8u);
    EXPECT_EQ(gCompletedMap, 6u);
    EXPECT_EQ(gHighestLevel, 8);
    EXPECT_EQ(gHighestMap, 5);
    EXPECT_EQ(gHealthMax, 9 * 4096);
    EXPECT_EQ(gHealth, 9 * 4096);
    EXPECT_EQ(gSaveSpeakerMode, 1);
    EXPECT_EQ(gMapFlags[0], 3);
    EXPECT_EQ(gGoldCoinCount, 40u);
    EXPECT_EQ(gMapCoins[0], 0xFFFF * 4096);
    EXPECT_EQ(gVibration, 1u);
    EXPECT_EQ(gMapSelLevel, 7);

    std::vector<u8> zeros(256, 0);
    zeros[0] = 1;
    write_file(0, zeros);
    save_read_all();
    save_apply_slot();
    EXPECT_EQ(Zvk.DB.Level, 1u);
    EXPECT_EQ(gHighestLevel, 1);
    EXPECT_EQ(gHealthMax, 5 * 4096);
    EXPECT_EQ(gHealth, 4096);
    EXPECT_EQ(gMapSelLevel, 0);
}

// The boot volumes are the 16-bit values of the stored ones, truncated,
// whatever the menus' scale: a negative one is one the sound system plays
// silent. A value no 16-bit volume holds is the full 128.
TEST_F(SaveTest, BootVolumesAreTheStoredOnesUnlessPast16Bits)
{
    struct Case {
        const char* line;  // the stored "SoundVolume", or none
        u16 volume;
    };
    const u16 effects = gSaveEffectsVolume, music = gSaveMusicVolume;
    for (Case c : {Case{"sz\t64.9", 64}, Case{"sz\t200", 200}, Case{"dword\t0x0000FFFF", 65535}, Case{nullptr, 128},
                   Case{"sz\t-1", 0xFFFF}, Case{"sz\t-200", 0xFF38}, Case{"sz\t-0.5", 0},
                   Case{"sz\t-32768", 0x8000}, Case{"sz\t-32769", 128}, Case{"sz\t65536", 128},
                   Case{"sz\t1e9", 128}, Case{"sz\tnan", 128}, Case{"sz\t-inf", 128}}) {
        SCOPED_TRACE(c.line ? c.line : "absent");
        write_store(c.line ? std::string("SoundVolume\t") + c.line + "\nMusicVolume\t" + c.line + "\n" : "");
        save_read_volumes();
        EXPECT_EQ(gSaveEffectsVolume, c.volume);
        EXPECT_EQ(gSaveMusicVolume, c.volume);
    }
    gSaveEffectsVolume = effects;
    gSaveMusicVolume = music;
}

TEST_F(SaveTest, LevelStartClearsOnlyAMapInsideTheTables)
{
    for (i32& coins : gMapCoins)
        coins = 7;
    struct Case {
        u32 level, map;
        i32 cleared;  // -1: none
    };
    for (Case c : {Case{1, 2, 8}, Case{8, 5, 53}, Case{8, 6, -1}, Case{9, 1, -1}, Case{1, 6, -1}}) {
        Zvk.DB.Level = c.level;
        Zvk.DB.Map = c.map;
        gHealth = 0;
        save_reset_level_progress();
        EXPECT_EQ(gHealth, 5 * 4096);
        EXPECT_EQ(gSpeechLine, -1);
        for (i32 i = 0; i < kProgressMaps; i++)
            EXPECT_EQ(gMapCoins[i], i == c.cleared ? 0 : 7) << c.level << " " << c.map << " " << i;
        if (c.cleared >= 0)
            gMapCoins[c.cleared] = 7;
    }
}

TEST_F(SaveTest, OnlyLevelsOneToEightMapsOneToFiveCount)
{
    for (u8& f : gMapFlags)
        f = 2;
    save_count_collected();
    EXPECT_EQ(gGoldCoinCount, 40u);
    save_reset_progress();
    EXPECT_EQ(gGoldCoinCount, 0u);
}

namespace {

struct DebugLines {
    static inline std::vector<std::string> lines;
    DebugLines()
    {
        lines.clear();
        plat_debug_set_hook([](const char* line) { lines.push_back(line); });
    }
    ~DebugLines() { plat_debug_set_hook(nullptr); }
    bool has(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

}  // namespace

// A FIFO, a folder, a device or a link to nothing where a slot file should
// be is neither waited on nor read nor replaced at start-up and on the slot
// screen, and the debug log says why; nothing is made at a link's end.
TEST_F(SaveTest, NothingButARegularFileIsReadOrWaitedOn)
{
    for (const char* link_to : {"/dev/null", "elsewhere/a/b/c/d/wend2.qsv"}) {
        SCOPED_TRACE(link_to);
        std::filesystem::remove_all(slot_file(0));
        std::filesystem::remove_all(slot_file(1));
        std::filesystem::remove_all(slot_file(2));
        ASSERT_EQ(mkfifo(slot_file(0).c_str(), 0600), 0);
        std::filesystem::create_directory(slot_file(1));
        std::filesystem::create_symlink(link_to[0] == '/' ? link_to : dir.file(link_to), slot_file(2));
        DebugLines debug;
        {
            const HangAlarm hang;  // an open that waits on the FIFO
            save_create_missing();
            save_read_all();
        }
        EXPECT_TRUE(std::filesystem::is_fifo(slot_file(0)));
        EXPECT_TRUE(std::filesystem::is_directory(slot_file(1)));
        EXPECT_TRUE(std::filesystem::is_symlink(slot_file(2)));
        EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere")));
        for (i32 slot = 0; slot < kSaveSlots; slot++)
            EXPECT_EQ(record_bytes(gSaveSlots[slot]), record_bytes(SaveSlot{})) << slot;
        EXPECT_TRUE(debug.has(slot_file(0) + " left as it is: not a regular file"));
        EXPECT_TRUE(debug.has(link_to[0] == '/' ? slot_file(2) + " left as it is: not a regular file"
                                                : slot_file(2) + " not created: " + slot_file(2) + ": a link to nothing"));
    }
}

// The slot writer replaces a regular file, through the player's link to
// one too, in an "HDPath" folder outside the game's own that only the
// player can write; a link someone else could have put there (in a folder
// others can write, shared and sticky or not, or another user's), a link to
// nothing, anything but a regular file at the path or at the link's end and
// a file made read-only stay as they were, and the save fails with the
// reason.
TEST_F(SaveTest, OnlyARegularFileIsReplacedThroughALinkThePlayerMade)
{
    constexpr uid_t kOtherUser = 65534;
    TempDir hd;
    ASSERT_TRUE(reg_set_string("HDPath", (hd.path + "/").c_str()));
    const std::string slot = hd.file("wend1.qsv");
    const HangAlarm hang;  // an open that waits on the FIFO
    std::filesystem::create_directory(dir.file("elsewhere"));
    const std::string fifo = dir.file("elsewhere/fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string real = dir.file("elsewhere/real.qsv");
    const std::string device = test_device(dir);
    struct Case {
        std::string what;
        std::string link_to;  // empty: the slot path itself is a folder or a read-only file
        mode_t folder;        // the "HDPath" folder's mode
        bool other_user;      // the link is another user's
        const char* error;    // null: saved
    };
    const char* const shared = "a link in a folder others can write";
    std::vector<Case> cases = {
        {"a link to a regular file", real, 0700, false, nullptr},
        {"a link to a regular file in a folder others can write", real, 0777, false, shared},
        {"a link to a regular file in a shared sticky folder", real, 01777, false, shared},
        {"another user's link to a regular file", real, 0700, true, "a link owned by another user"},
        {"a link to nothing", dir.file("elsewhere/new.qsv"), 0700, false, "a link to nothing"},
        {"a link to a FIFO", fifo, 0700, false, "not a regular file"},
        {"a folder", "", 0700, false, "not a regular file"},
        {"a read-only file", "", 0700, false, "read-only"},
    };
    if (!device.empty())
        cases.push_back({"a link to a device", device, 0700, false, "not a regular file"});
    gSaveSlotIndex = 1;
    save_capture_slot();
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.other_user && geteuid() != 0) {
            skipped = true;  // only root can give a link to another user
            continue;
        }
        ASSERT_EQ(chmod(hd.path.c_str(), 0700), 0);
        std::filesystem::remove_all(slot);
        dir.write("elsewhere/real.qsv", "old");
        if (c.what == "a read-only file")
            chmod(hd.write("wend1.qsv", "old").c_str(), 0444);
        else if (c.link_to.empty())
            std::filesystem::create_directory(slot);
        else
            std::filesystem::create_symlink(c.link_to, slot);
        if (c.other_user) {
            ASSERT_EQ(lchown(slot.c_str(), kOtherUser, kOtherUser), 0);
        }
        ASSERT_EQ(chmod(hd.path.c_str(), c.folder), 0);
        EXPECT_EQ(save_write_slot(), c.error ? 1 : 0);
        EXPECT_STREQ(save_write_error(), c.error ? c.error : "");
        if (c.what == "a read-only file") {
            EXPECT_EQ(hd.read("wend1.qsv"), "old");
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere/new.qsv")));
        if (!c.link_to.empty()) {
            EXPECT_TRUE(std::filesystem::is_symlink(slot)) << "the link stays a link";
        }
        if (c.link_to == real) {
            EXPECT_EQ(std::filesystem::file_size(real), c.error ? 3u : kSaveSlotSize);
        }
    }
    ASSERT_EQ(chmod(hd.path.c_str(), 0700), 0);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    if (!device.empty()) {
        EXPECT_TRUE(std::filesystem::is_character_file(device));
    }
    if (skipped)
        GTEST_SKIP() << "another user's link needs root";
}

TEST_F(SaveTest, ADamagedSlotIsKeptAsideBeforeANewGameIsWrittenOverIt)
{
    const std::string aside = slot_file(1) + kSaveDamagedSuffix;
    DebugLines debug;
    for (const std::string& damage : {std::string(100, 'x'), std::string(300, 'y')}) {
        dir.write("wend1.qsv", damage);
        save_read_all();
        EXPECT_EQ(gSaveSlots[1].used, 0);
        gSaveSlotIndex = 1;
        save_continue_slot();  // an empty slot: a new game, written at once
        EXPECT_EQ(dir.read("wend1.qsv"), std::string(kSaveSlotSize, '\0'));
        EXPECT_EQ(dir.read("wend1.qsv.damaged"), damage) << "the latest damaged bytes";
        EXPECT_TRUE(debug.has("its bytes were kept as " + aside));
    }
    // A file that holds a save, empty or used, is simply replaced.
    gSaveSlotIndex = 1;
    save_capture_slot();
    EXPECT_EQ(save_write_slot(), 0);
    EXPECT_EQ(dir.read("wend1.qsv.damaged"), std::string(300, 'y'));
    // Where the copy cannot be kept, nothing is written over the bytes.
    dir.write("wend1.qsv", "zzz");
    std::filesystem::remove(aside);
    std::filesystem::create_directory(aside);
    EXPECT_EQ(save_write_slot(), 1);
    EXPECT_EQ(dir.read("wend1.qsv"), "zzz");
    EXPECT_STREQ(save_write_error(), "not a regular file");
}
