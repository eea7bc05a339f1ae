#include "game/front_stats.h"
#include "game/hud.h"
#include "game/mode_outro.h"
#include "game/mode_play.h"
#include "game/save.h"
#include "tests/game/overlay_screen.h"
#include "world/world_services.h"

namespace {

struct FrontStatsTest : OverlayScreen {
    void SetUp() override
    {
        OverlayScreen::SetUp();
        gGameMode = MODE_SLOT_SELECT;
        gHudFlags = 1;
        gTickInFrame = 0;
        gSaveSlotIndex = 0;
        gOutroSaveFailed = 0;
        for (SaveSlot& s : gSaveSlots)
            s = SaveSlot{};
        hud_reset(0);
        gHudFlags = 1;
    }
    void TearDown() override
    {
        gGameMode = MODE_NONE;
        gHudFlags = 0;
        gSaveSlotIndex = -1;
        show_level_start_info = 0;
        gOutroConfirmOpen = 0;
        OverlayScreen::TearDown();
    }
    static std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const TextCall& t : sTexts)
            out.push_back(t.text);
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST_F(FrontStatsTest, SlotSummaryShowsTheSlotOrEmpty)
{
    gSaveSlots[0] = SaveSlot{};
    gSaveSlots[0].used = 1;
    gSaveSlots[0].highest_level = 0;  // reads as the first level
    gSaveSlots[0].highest_map = 2;
    gSaveSlots[0].gold_coins = 7;
    front_draw_slot_summary(1);
    EXPECT_EQ(texts(), (Lines{"Game Save 1", "Village", "Chapter 2", "Gold Coins", "7"}));
    EXPECT_EQ(sTexts[1].x, 50);
    EXPECT_EQ(sTexts[2].y, 198);
    struct Case {
        i32 index;
        i32 number;
        const char* title;
    };
    // Empty, none chosen, and an index past the slots all read as empty.
    for (Case c : {Case{1, 2, "Game Save 2"}, Case{-1, 3, "Game Save 3"}, Case{7, 9, "Game Save 3"}}) {
        sTexts.clear();
        gSaveSlotIndex = c.index;
        front_draw_slot_summary(c.number);
        EXPECT_EQ(texts(), (Lines{c.title, "EMPTY"}));
    }
    // A level byte past the area names shows no name, and nothing while the
    // slot menu is not choosing.
    sTexts.clear();
    gSaveSlotIndex = 0;
    gSaveSlots[0].highest_level = 200;
    front_draw_slot_summary(1);
    EXPECT_EQ(texts()[1], "");
    sTexts.clear();
    gHudFlags = 0;
    front_draw_slot_summary(1);
    EXPECT_TRUE(sTexts.empty());
}

TEST_F(FrontStatsTest, SlotBannerIsQueuedOnTheFramesFirstTickOnly)
{
    for (u32 tick : {0u, 1u, 2u}) {
        gTickInFrame = tick;
        front_draw_slot_summary(1);
    }
    auto n = nodes();
    ASSERT_EQ(n.size(), 1u);
    // Frame 77's opaque second texture, black, stretched to 448 x 57 at (32, 166).
    EXPECT_EQ(n[0].texture, 2 * 77u + 1);
    EXPECT_EQ(n[0].colour, 0xFF000000u);
    EXPECT_FLOAT_EQ(n[0].x0, 40.5f);
    EXPECT_FLOAT_EQ(n[0].x1, 600.5f);
    EXPECT_FLOAT_EQ(n[0].y0, 332.5f);
    EXPECT_FLOAT_EQ(n[0].y1, 446.5f);
    EXPECT_EQ(sTexts.size(), 6u);
}

TEST_F(FrontStatsTest, LevelStartPanelOnlyWhenTheLevelAsksAndNeverInTheDemo)
{
    gGameMode = MODE_PLAY;
    Zvk.DB.Level = 2, Zvk.DB.Map = 3;
    gLevelCoinTotal = 70;
    front_draw_statistics(1);
    EXPECT_TRUE(sTexts.empty());
    show_level_start_info = 1;
    front_draw_statistics(1);
    EXPECT_EQ(texts(), (Lines{"Jungle Night", "Chapter 3", "Coins: 70"}));
    // The title's level 0: no area name, no read before the table.
    sTexts.clear();
    Zvk.DB.Level = 0;
    front_draw_statistics(1);
    EXPECT_EQ(texts()[0], "");
    sTexts.clear();
    gGameMode = MODE_DEMO;
    front_draw_statistics(1);
    front_draw_statistics(0);
    EXPECT_TRUE(sTexts.empty());
}

TEST_F(FrontStatsTest, OutroPanelShowsTheCompletedMapsResultsAndItsPrompt)
{
    // The level's last frame leaves the HUD's elements faded in.
    gGameMode = MODE_PLAY;
    hud_frame();
    otable_clear();
    gGameMode = MODE_OUTRO;
    gCompletedLevel = 3, gCompletedMap = 2;
    i32 map = save_map_index(3, 2);
    gMapCoins[map] = 41 << 12;
    gMapFlags[map] = 3;
    gPrevCoinTotal = 55;
    gSecretsFound = 2;
    gPrevSecretTotal = 4;
    gOutroConfirmOpen = 0;
    front_draw_statistics(0);
    EXPECT_EQ(texts(), (Lines{"River", "Chapter 2", "Coins collected 41 / 55", "Secrets found 2 / 4",
                              "Press ENTER to Save", "Or press ESC to continue"}));
    // Both marks: the find mark and the gold coin.
    auto n = nodes();
    ASSERT_EQ(n.size(), 2u);
    EXPECT_FLOAT_EQ(n[0].y0, 276.5f);
    EXPECT_FLOAT_EQ(n[1].y0, 270.5f);
    sTexts.clear();
    gOutroConfirmOpen = 1;
    gOutroConfirmYes = 1;
    front_draw_statistics(0);
    Lines t = texts();
    ASSERT_EQ(t.size(), 7u);
    EXPECT_EQ(t[4], "Are You Sure?");
    EXPECT_EQ(t[5], "Yes");
    EXPECT_EQ(sTexts[5].grey, 1);  // lit
    EXPECT_EQ(sTexts[6].grey, 0);
    // A completed level no table holds shows no name and no coins.
    sTexts.clear();
    gCompletedLevel = 40;
    front_draw_statistics(0);
    EXPECT_EQ(texts()[0], "");
    EXPECT_EQ(texts()[2], "Coins collected 0 / 55");
}

}  // namespace
