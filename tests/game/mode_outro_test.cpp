// The outro's save prompt and where it leads, and the game over choice.
#include "tests/game/mode_fixture.h"

#include "core/reg_store.h"
#include "game/front_stats.h"
#include "game/mode_game_over.h"
#include "game/mode_handlers.h"
#include "game/mode_outro.h"
#include "game/save.h"
#include "game/save_menu.h"
#include "input/pad.h"
#include "tests/fixtures/text_recorder.h"

#include <filesystem>

// Fixture for the outro and game over tests. It records each played effect and turns every started
// transition into an entry of sTransitions with sRunning set. It points HDPath at the test folder
// so slot files land where dir reads them. It starts with progress reset, the prompt closed, no
// earlier failure and slot 1 chosen.
struct OutroFixture : ModeFixture {
    // Static so the capture-less effect lambda below can reach it.
    static inline std::vector<i32> sEffects;

    void SetUp() override
    {
        ModeFixture::SetUp();
        sEffects.clear();
        audio->snd_play_effect = [](Strat*, u8 effect, u32) -> i8 {
            sEffects.push_back(effect);
            return 0;
        };
        render->screen_start_transition = [](i32 kind) {
            sTransitions.push_back(kind);
            sRunning = true;
        };
        ASSERT_TRUE(reg_set_string("HDPath", dir.path.c_str()));
        save_reset_progress();
        gGameMode = MODE_OUTRO;
        gOutroConfirmOpen = gOutroConfirmYes = 0;
        gOutroSaveFailed = 0;
        gReturnToMapSelect = 0;
        // TearDown puts this back to -1, the value the no-slot test uses for no slot chosen.
        gSaveSlotIndex = 1;
    }
    void TearDown() override
    {
        gSaveSlotIndex = -1;
        save_reset_progress();
        ModeFixture::TearDown();
    }
    // Holds the keys in gMenuPressed for one outro update only, so a later update never sees the
    // same press twice.
    i32 menu_press(u32 keys)
    {
        gMenuPressed = keys;
        i32 r = mode_outro_update();
        gMenuPressed = 0;
        return r;
    }
    i32 finish_fade() { return ModeFixture::finish_fade(mode_outro_update); }
    // Slot 1 reads the file wend1.qsv.
    std::string slot_bytes(i32 slot) { return dir.read("wend" + std::to_string(slot) + ".qsv"); }
};

TEST_F(OutroFixture, EnterSavesAndGoesOnToTheNextLevel)
{
    gResumeLevel = 2;
    gResumeMap = 3;
    // 40 coins in units of 4096; the saved byte at 68 + 16 holds the whole 40.
    gMapCoins[8] = 40 * 4096;
    menu_press(0x4000);
    std::string bytes = slot_bytes(1);
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes[5], 3);
    EXPECT_EQ(bytes[68 + 16], 40);
    EXPECT_EQ(finish_fade(), 1);
    EXPECT_EQ(gGameMode, MODE_PLAY);
    // Code 7 has no row in play_exit_find, so it does not end the level that starts.
    EXPECT_EQ(gPlayExitCode, 7);
}

// A save begins by marking the slot screen's wait word and clearing its two
// save steps; leaving without saving leaves them alone.
TEST_F(OutroFixture, ASaveMarksTheSlotScreensWaitWordAndSteps)
{
    struct Case {
        const char* name;
        std::vector<u32> presses;
        u32 wait;
        u8 step;
    };
    // The first case saves, setting the wait word to 1 and both steps to 0; the second leaves
    // without saving, so the 7 and 3 seeded below stay.
    const Case cases[] = {
        {"Enter saves", {0x4000}, 1, 0},
        {"Escape, then Yes", {0x1000, 0x80, 0x4000}, 7, 3},
    };
    for (const Case& c : cases) {
        gGameMode = MODE_OUTRO;
        gOutroConfirmOpen = gOutroConfirmYes = 0;
        sRunning = false;
        // Seeded with values a save overwrites, so a save shows as a change.
        gSaveMenuWait = 7;
        gSaveMenuSteps[0] = gSaveMenuSteps[1] = 3;
        for (u32 keys : c.presses)
            menu_press(keys);
        EXPECT_TRUE(sRunning) << c.name;
        EXPECT_EQ(gSaveMenuWait, c.wait) << c.name;
        EXPECT_EQ(gSaveMenuSteps[0], c.step) << c.name;
        EXPECT_EQ(gSaveMenuSteps[1], c.step) << c.name;
    }
}

TEST_F(OutroFixture, WhereTheOutroLeads)
{
    struct Case {
        u8 return_to_map_select;
        u32 level, map;
        i32 mode;
    };
    // A set return flag leads to the map select whatever the level; level 8 map 6 leads to the
    // credits, and any other level here leads to play.
    for (Case c : {Case{0, 2, 1, MODE_PLAY}, Case{1, 2, 1, MODE_MAP_SELECT}, Case{0, 8, 6, MODE_CREDITS}}) {
        gGameMode = MODE_OUTRO;
        gReturnToMapSelect = c.return_to_map_select;
        gCompletedLevel = c.level;
        gCompletedMap = c.map;
        menu_press(0x4000);
        EXPECT_EQ(finish_fade(), 1);
        EXPECT_EQ(gGameMode, c.mode) << c.level << c.map;
    }
}

TEST_F(OutroFixture, NoSlotSelectedSavesNothingAndSaysSo)
{
    gSaveSlotIndex = -1;
    menu_press(0x4000);
    // The test checks that no file named for index -1 appears.
    EXPECT_FALSE(std::filesystem::exists(dir.file("wend-1.qsv")));
    bool traced = false;
    for (const std::string& line : sDebug)
        traced |= line.find("no slot selected") != std::string::npos;
    EXPECT_TRUE(traced);
    EXPECT_EQ(finish_fade(), 1);
    EXPECT_EQ(gGameMode, MODE_PLAY);
}

TEST_F(OutroFixture, EscapeThenYesLeavesWithoutSaving)
{
    menu_press(0x1000);
    EXPECT_EQ(gOutroConfirmOpen, 1u);
    menu_press(0x4000);  // on "No": the prompt closes
    EXPECT_EQ(gOutroConfirmOpen, 0u);
    EXPECT_FALSE(sRunning);
    menu_press(0x1000);
    // 0x80 moves the prompt's choice to Yes.
    menu_press(0x80);
    EXPECT_EQ(gOutroConfirmYes, 1u);
    // Enter on Yes starts the fade and writes no slot file.
    menu_press(0x4000);
    EXPECT_TRUE(sRunning);
    EXPECT_FALSE(std::filesystem::exists(dir.file("wend1.qsv")));
    EXPECT_EQ(finish_fade(), 1);
    EXPECT_EQ(gGameMode, MODE_PLAY);
}

TEST_F(OutroFixture, GameOverContinuesOrQuits)
{
    struct Case {
        u32 key_before_enter;
        i32 mode;
    };
    // With no key before Enter the game continues to play; 0x40 first moves the choice, so Enter
    // quits to the title.
    for (Case c : {Case{0, MODE_PLAY}, Case{0x40, MODE_TITLE}}) {
        gGameMode = MODE_GAME_OVER;
        gGameOverChoice = 0;
        // Game over reads gPadPressed, not the outro's gMenuPressed.
        gPadPressed = c.key_before_enter;
        mode_game_over_update();
        gPadPressed = 0x4000;
        mode_game_over_update();
        gPadPressed = 0;
        ASSERT_TRUE(sRunning);
        // The fade is finished by hand: the third update applies the chosen mode and returns 1.
        sDone = true;
        EXPECT_EQ(mode_game_over_update(), 1);
        sRunning = sDone = false;
        EXPECT_EQ(gGameMode, c.mode);
    }
}

// A save that fails (here a folder where the slot file should be) keeps the
// player on the prompt with a line saying why; Enter tries again, and Escape
// still leads on without saving.
TEST_F(OutroFixture, AFailedSaveStaysOnThePromptAndSaysWhy)
{
    std::filesystem::create_directory(dir.file("wend1.qsv"));
    // Records the text printed while the statistics are drawn, so the prompt's lines can be
    // checked.
    TextRecorder text;
    menu_press(0x4000);
    EXPECT_FALSE(sRunning) << "no fade: the outro stays";
    EXPECT_EQ(gOutroSaveFailed, 1u);
    front_draw_statistics(0);
    EXPECT_TRUE(text.printed("Game not saved: not a regular file@160"));
    EXPECT_TRUE(text.printed("Press ENTER to Save@180"));
    bool traced = false;
    for (const std::string& line : sDebug)
        traced |= line.find(dir.file("wend1.qsv") + ": not a regular file") != std::string::npos;
    EXPECT_TRUE(traced) << "the debug log keeps the reason";

    // Escape, then "No": back on the prompt, the line still there.
    menu_press(0x1000);
    // Enter with the choice still on No closes the prompt; gOutroSaveFailed stays 1, so the
    // failure line is drawn again.
    menu_press(0x4000);
    text.clear();
    front_draw_statistics(0);
    EXPECT_TRUE(text.printed("Game not saved: not a regular file@160"));

    // Enter again once the folder is gone: saved, and on to the next level.
    std::filesystem::remove(dir.file("wend1.qsv"));
    menu_press(0x4000);
    EXPECT_TRUE(sRunning);
    // A successful save clears the failure flag and writes the full 256 bytes.
    EXPECT_EQ(gOutroSaveFailed, 0u);
    EXPECT_EQ(slot_bytes(1).size(), 256u);
    EXPECT_EQ(finish_fade(), 1);
    EXPECT_EQ(gGameMode, MODE_PLAY);
}

TEST_F(OutroFixture, EscapeAfterAFailedSaveLeavesWithoutSaving)
{
    std::filesystem::create_directory(dir.file("wend1.qsv"));
    menu_press(0x4000);
    ASSERT_EQ(gOutroSaveFailed, 1u);
    menu_press(0x1000);
    menu_press(0x80);  // "Yes"
    menu_press(0x4000);
    EXPECT_TRUE(sRunning);
    // The folder is left as it was, so nothing was written over it.
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("wend1.qsv")));
    EXPECT_EQ(finish_fade(), 1);
    EXPECT_EQ(gGameMode, MODE_PLAY);
}
