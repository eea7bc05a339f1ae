// The options screen's update: leaving to the title after the menu's fade,
// and entering again at once when the menu asks for it.
#include "tests/game/mode_fixture.h"

#include "game/mode_handlers.h"

struct OptionsFixture : ModeFixture {
    static inline i32 sMenuResult;
    ServiceScope<GameFlowServices> flow{gGameFlow};

    void SetUp() override
    {
        ModeFixture::SetUp();
        sMenuResult = 0;
        flow->menu_run_options = [] { return sMenuResult; };
        render->screen_start_transition = [](i32 kind) {
            sTransitions.push_back(kind);
            sRunning = true;
        };
        gGameMode = MODE_OPTIONS;
    }
};

TEST_F(OptionsFixture, TheMenuLeavesToTheTitleOrEntersAgain)
{
    EXPECT_EQ(mode_options_update(), 0);
    sMenuResult = 2;
    EXPECT_EQ(mode_options_update(), 1);
    EXPECT_EQ(gGameMode, MODE_OPTIONS);
    EXPECT_FALSE(sRunning);
    sMenuResult = 1;
    gModeAfterFade = 1;
    EXPECT_EQ(mode_options_update(), 0);
    EXPECT_EQ(sTransitions, std::vector<i32>{1});
    EXPECT_EQ(mode_options_update(), 0);
    sDone = true;
    EXPECT_EQ(mode_options_update(), 1);
    EXPECT_EQ(gGameMode, MODE_TITLE);
    EXPECT_TRUE(sMusic.empty());
}

// Entering the options screen loads its backdrop level, opens the menus and
// clears the word the backdrop's scripts read as variable 159.
TEST_F(OptionsFixture, EnteringClearsTheBackdropsWord159)
{
    static i32 opens;
    opens = 0;
    flow->movie_play = [](const char*) {};
    flow->hud_open_pause_menu = [] { ++opens; };
    write_empty_wad("T6L6M002.wad");
    static Strat script{};  // any strat reads and writes the same word
    vm_var_store(&script, &script, 159, 0x7000);
    ASSERT_EQ(vm_var_value(&script, &script, 159), 0x7000u);
    mode_options_enter();
    EXPECT_EQ(sShutdowns, 0);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(sTransitions.back(), 2);
    EXPECT_EQ(vm_var_value(&script, &script, 159), 0u);
    EXPECT_EQ(gOptionsScriptWord, 0u);
}
