// The option menus' driver: the main menu on the options screen and in the
// pause menu, cursor movement, the stack, back, the quit confirmations.
#include "tests/game/menu_fixture.h"

#include "platform/headless/headless_input.h"

namespace {

using Texts = std::vector<std::string>;

TEST_F(MenuFixture, OptionsScreenShowsEightRowsAndTheCursorSkipsWhatCannotBeChosen)
{
    EXPECT_EQ(frame(), MENU_STAY);
    EXPECT_EQ(texts(), (Texts{"Options", "Graphics Options", "Sound Options", "Configure Keyboard",
                              "Configure Joystick", "Miscellaneous Options", "Exit"}));
    EXPECT_EQ(line("Graphics Options")->y, 82) << "first y 42, then the blank line, 20 apart";
    EXPECT_EQ(line("Graphics Options")->selected, 2);
    // No joystick: its row is drawn in grey 32 (no highlight) and skipped.
    EXPECT_EQ(line("Configure Joystick")->selected, -1);
    std::vector<std::string> visited;
    for (i32 i = 0; i < 5; i++) {
        tap(kKeyDown);
        visited.push_back(cursor());
    }
    EXPECT_EQ(visited, (Texts{"Sound Options", "Configure Keyboard", "Miscellaneous Options", "Exit",
                              "Graphics Options"}));
    tap(kKeyUp);
    EXPECT_EQ(cursor(), "Exit") << "up on the first selectable row wraps to the last";
    EXPECT_EQ(sEffects, std::vector<i32>(6, kMenuSoundMove));
}

TEST_F(MenuFixture, AJoystickMakesItsRowSelectableAndItsMenuShowsButtonNames)
{
    input_release();
    headless_joy_plug("pad", PLAT_JOY_GAMEPAD, 2, 8);
    start_input();
    frame();
    EXPECT_EQ(line("Configure Joystick")->selected, 2);
    taps(kKeyDown, 3);
    EXPECT_EQ(cursor(), "Configure Joystick");
    tap(kKeyReturn);
    EXPECT_EQ(gMenuCurrent, &gMenuJoystick);
    EXPECT_EQ(line("Jump")->x, 80);
    const MenuLine* value = nullptr;
    for (const MenuLine& l : sLines)
        if (l.index == 3)
            value = &l;
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text.rfind("BUTTON ", 0), 0u) << value->text;
    EXPECT_EQ(value->x, 432);
    EXPECT_EQ(value->selected, 3) << "the value row is lit with its label";
}

TEST_F(MenuFixture, SubmenusPushAndBackPopsSavingTheSettings)
{
    frame();
    EXPECT_EQ(tap(kKeyReturn), MENU_STAY);
    EXPECT_EQ(gMenuCurrent, &gMenuGraphics);
    EXPECT_EQ(gMenuDepth, 1);
    EXPECT_EQ(sEffects, std::vector<i32>{kMenuSoundSelect});
    taps(kKeyDown, 2);
    tap(kKeyReturn);
    EXPECT_EQ(gMenuCurrent, &gMenuRenderQuality);
    EXPECT_EQ(gMenuDepth, 2);
    sEffects.clear();
    EXPECT_EQ(tap(kKeyEscape), MENU_STAY);
    EXPECT_EQ(gMenuCurrent, &gMenuGraphics);
    EXPECT_EQ(cursor(), "Render Quality") << "a menu keeps its cursor";
    EXPECT_EQ(sEffects, std::vector<i32>{kMenuSoundMove});
    EXPECT_NE(store_text().find("DrawDistanceScale"), std::string::npos) << "back saves the settings";
    tap(kKeyEscape);
    EXPECT_EQ(gMenuCurrent, &gMenuMain);
    EXPECT_EQ(gMenuDepth, 0);
    EXPECT_EQ(tap(kKeyEscape), MENU_LEFT_MENUS) << "back on the main menu leaves";
    EXPECT_EQ(gModeAfterFade, 1);
}

TEST_F(MenuFixture, ExitLeavesTheOptionsScreen)
{
    frame();
    tap(kKeyUp);
    EXPECT_EQ(cursor(), "Exit");
    EXPECT_EQ(tap(kKeyReturn), MENU_LEFT_MENUS);
    EXPECT_EQ(gModeAfterFade, 1);
}

// The pause menu: ten rows 18 apart, "Continue", the cursor on
// "Miscellaneous Options".
struct PauseMenu : MenuFixture {
    void SetUp() override
    {
        MenuFixture::SetUp();
        gGameMode = MODE_PLAY;
        gPaused = 1;
        hud_open_pause_menu();
    }
};

TEST_F(PauseMenu, ShowsTenRowsAndContinueDoesNotLetTheSelectReachTheGame)
{
    frame();
    EXPECT_EQ(texts(), (Texts{"Options", "Graphics Options", "Sound Options", "Configure Keyboard",
                              "Configure Joystick", "Miscellaneous Options", "Continue", "Quit to Map Select",
                              "Quit Game"}));
    EXPECT_EQ(line("Quit Game")->y, 42 + 9 * 18);
    EXPECT_EQ(cursor(), "Miscellaneous Options");
    EXPECT_EQ(gPauseMenuOpen, 1u);
    tap(kKeyDown);
    headless_key(kKeyReturn, true);
    EXPECT_EQ(frame(), MENU_LEFT_MENUS);
    EXPECT_EQ(gPaused, 0);
    EXPECT_EQ(sResumes, 1);
    EXPECT_EQ(gPauseMenuOpen, 15u);
    EXPECT_EQ(gPadPressed, 0u) << "the select that chose Continue is swallowed";
    EXPECT_EQ(gMenuPressed, 0u);
}

TEST_F(PauseMenu, BackOnTheMainMenuResumesTheGame)
{
    frame();
    EXPECT_EQ(tap(kKeyEscape), MENU_LEFT_MENUS);
    EXPECT_EQ(gPaused, 0);
    EXPECT_EQ(sResumes, 1);
}

TEST_F(PauseMenu, QuitConfirmationsStartOnNoAndYesSetsTheExitCode)
{
    struct Case {
        i32 downs;
        const char* row;
        MenuDesc* confirmation;
        i32 code;
    };
    for (const Case& c : {Case{2, "Quit to Map Select", &gMenuQuitToMap, 9}, Case{3, "Quit Game", &gMenuQuitGame, 8}}) {
        SCOPED_TRACE(c.row);
        gPlayExitCode = 0;
        gMenuMain.selected = 6;
        taps(kKeyDown, c.downs);
        EXPECT_EQ(cursor(), c.row);
        tap(kKeyReturn);
        ASSERT_EQ(gMenuCurrent, c.confirmation);
        EXPECT_EQ(cursor(), "No");
        EXPECT_EQ(texts(), (Texts{"Are You Sure", "You Want To Quit?", "Yes", "No"}));
        tap(kKeyReturn);
        EXPECT_EQ(gMenuCurrent, &gMenuMain);
        EXPECT_EQ(cursor(), c.row) << "No goes back with the cursor where it was";
        tap(kKeyReturn);
        tap(kKeyUp);
        EXPECT_EQ(tap(kKeyReturn), MENU_STAY) << "play acts on the exit code, not on the menu";
        EXPECT_EQ(gPlayExitCode, c.code);
        EXPECT_EQ(gMenuCurrent, c.confirmation) << "the confirmation stays drawn until play acts";
        gMenuCurrent = menu_pop();
    }
}

TEST_F(MenuFixture, TheStackClampsAtBothEnds)
{
    frame();
    for (i32 i = 0; i < kMenuStackSize; i++)
        menu_push(&gMenuSound);
    EXPECT_DEBUG_DEATH(menu_push(&gMenuMisc), "");
    EXPECT_EQ(gMenuDepth, kMenuStackSize);
    EXPECT_EQ(gMenuStack[kMenuStackSize - 1], &gMenuSound);
    for (i32 i = 0; i < kMenuStackSize; i++)
        menu_pop();
    [[maybe_unused]] MenuDesc* popped = nullptr;
    EXPECT_DEBUG_DEATH(popped = menu_pop(), "");
    EXPECT_EQ(gMenuDepth, 0);
#ifdef NDEBUG
    EXPECT_EQ(popped, &gMenuMain);
#endif
}

TEST_F(MenuFixture, JoystickButtonsMoveAndChooseLikeTheKeys)
{
    input_release();
    i32 pad = headless_joy_plug("pad", PLAT_JOY_GAMEPAD, 2, 8);
    start_input();
    frame();
    // The stick down, then the jump button (Return in the menus).
    u32 jump = input_first_joystick()->map.code[7];
    headless_joy_axis(pad, 1, 32767);
    frame();
    headless_joy_axis(pad, 1, 0);
    frame();
    EXPECT_EQ(cursor(), "Sound Options");
    headless_joy_button(pad, jump, true);
    frame();
    headless_joy_button(pad, jump, false);
    frame();
    EXPECT_EQ(gMenuCurrent, &gMenuSound);
}

}  // namespace
