// The option menus' driver: the main menu on the options screen and in the
// pause menu, cursor movement, the stack, back, the quit confirmations.
#include "tests/game/menu_fixture.h"

#include "platform/headless/headless_input.h"

namespace {

using Texts = std::vector<std::string>;

TEST_F(MenuFixture, OptionsScreenShowsEightRowsAndTheCursorSkipsWhatCannotBeChosen)
{
    // While the menus stay up, each frame() returns MENU_STAY.
    EXPECT_EQ(frame(), MENU_STAY);
    EXPECT_EQ(texts(), (Texts{"Options", "Graphics Options", "Sound Options", "Configure Keyboard",
                              "Configure Joystick", "Miscellaneous Options", "Exit"}));
    // The main menu's firstY is 42 and its spacing is 20. The title sits at 42 and the blank row
    // at 62, so the first choice lands at 42 + 2 × 20 = 82.
    EXPECT_EQ(line("Graphics Options")->y, 82) << "first y 42, then the blank line, 20 apart";
    EXPECT_EQ(line("Graphics Options")->selected, 2);
    // No joystick: its row is drawn in grey 32 (no highlight) and skipped.
    EXPECT_EQ(line("Configure Joystick")->selected, -1);
    // Five downs from "Graphics Options" go through Sound and Keyboard, then jump past the
    // unselectable joystick row to Miscellaneous and Exit. The fifth down wraps back to the top.
    // Exit is the last row because the options screen draws only the main menu's first eight
    // items.
    std::vector<std::string> visited;
    for (i32 i = 0; i < 5; i++) {
        tap(kKeyDown);
        visited.push_back(cursor());
    }
    EXPECT_EQ(visited, (Texts{"Sound Options", "Configure Keyboard", "Miscellaneous Options", "Exit",
                              "Graphics Options"}));
    tap(kKeyUp);
    EXPECT_EQ(cursor(), "Exit") << "up on the first selectable row wraps to the last";
    // Five downs and one up make six moves, and each one records a move sound.
    EXPECT_EQ(sEffects, std::vector<i32>(6, kMenuSoundMove));
}

TEST_F(MenuFixture, AJoystickMakesItsRowSelectableAndItsMenuShowsButtonNames)
{
    // The input system is torn down and restarted around the plug so that the menu sees the new
    // pad.
    input_release();
    headless_joy_plug("pad", PLAT_JOY_GAMEPAD, 2, 8);
    start_input();
    frame();
    EXPECT_EQ(line("Configure Joystick")->selected, 2);
    // With a pad attached, the third down now stops on "Configure Joystick" instead of skipping
    // it.
    taps(kKeyDown, 3);
    EXPECT_EQ(cursor(), "Configure Joystick");
    tap(kKeyReturn);
    EXPECT_EQ(gMenuCurrent, &gMenuJoystick);
    // In the joystick menu the first binding label follows the title and the blank, so it is item
    // 2. Its value row is item 3.
    EXPECT_EQ(line("Jump")->x, 80);
    const MenuLine* value = nullptr;
    // The value row's text is filled in by the menu, so it is found by its item index rather than
    // by its text.
    for (const MenuLine& l : sLines)
        if (l.index == 3)
            value = &l;
    ASSERT_NE(value, nullptr);
    // rfind with a start position of 0 returns 0 only when the text begins with "BUTTON ", so this
    // is a prefix check.
    EXPECT_EQ(value->text.rfind("BUTTON ", 0), 0u) << value->text;
    // The value row is laid out with MENU_RIGHT, so it is drawn at x 432, on the same line as the
    // label at x 80.
    EXPECT_EQ(value->x, 432);
    EXPECT_EQ(value->selected, 3) << "the value row is lit with its label";
}

// Return pushes the chosen submenu and raises gMenuDepth. Escape pops it and writes the settings
// to the store. Escape at depth 0 leaves the menus.
TEST_F(MenuFixture, SubmenusPushAndBackPopsSavingTheSettings)
{
    frame();
    EXPECT_EQ(tap(kKeyReturn), MENU_STAY);
    EXPECT_EQ(gMenuCurrent, &gMenuGraphics);
    EXPECT_EQ(gMenuDepth, 1);
    EXPECT_EQ(sEffects, std::vector<i32>{kMenuSoundSelect});
    // From "Display Mode", two downs pass "Color" and stop on "Render Quality".
    taps(kKeyDown, 2);
    tap(kKeyReturn);
    EXPECT_EQ(gMenuCurrent, &gMenuRenderQuality);
    EXPECT_EQ(gMenuDepth, 2);
    // The select sounds of the two pushes are cleared so that only the sound made by going back is
    // checked.
    sEffects.clear();
    EXPECT_EQ(tap(kKeyEscape), MENU_STAY);
    EXPECT_EQ(gMenuCurrent, &gMenuGraphics);
    EXPECT_EQ(cursor(), "Render Quality") << "a menu keeps its cursor";
    EXPECT_EQ(sEffects, std::vector<i32>{kMenuSoundMove});
    // store_text() reflects what has been written to the store. The draw-distance key from the
    // render quality menu must appear in it after the pop.
    EXPECT_NE(store_text().find("DrawDistanceScale"), std::string::npos) << "back saves the settings";
    tap(kKeyEscape);
    EXPECT_EQ(gMenuCurrent, &gMenuMain);
    EXPECT_EQ(gMenuDepth, 0);
    EXPECT_EQ(tap(kKeyEscape), MENU_LEFT_MENUS) << "back on the main menu leaves";
    // Leaving the menus sets gModeAfterFade to 1. Exit does the same.
    EXPECT_EQ(gModeAfterFade, 1);
}

TEST_F(MenuFixture, ExitLeavesTheOptionsScreen)
{
    frame();
    // From the first selectable row, up wraps to the last one.
    tap(kKeyUp);
    EXPECT_EQ(cursor(), "Exit");
    EXPECT_EQ(tap(kKeyReturn), MENU_LEFT_MENUS);
    EXPECT_EQ(gModeAfterFade, 1);
}

// The pause menu: ten rows 18 apart, "Continue", the cursor on
// "Miscellaneous Options".
struct PauseMenu : MenuFixture {
    // Paused play mode with the pause menu opened. The menu then shows all ten of the main menu's
    // rows instead of the options screen's eight.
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
    // There are ten rows, 18 apart, starting at 42. The last one, index 9, sits at 42 + 9 × 18 =
    // 204.
    EXPECT_EQ(line("Quit Game")->y, 42 + 9 * 18);
    EXPECT_EQ(cursor(), "Miscellaneous Options");
    // gPauseMenuOpen is 1 while the menu is up. Choosing Continue sets it to 15.
    EXPECT_EQ(gPauseMenuOpen, 1u);
    tap(kKeyDown);
    // Return is held down rather than tapped, so the press is still down on the frame that resumes
    // the game. Both press masks must then read zero.
    headless_key(kKeyReturn, true);
    EXPECT_EQ(frame(), MENU_LEFT_MENUS);
    EXPECT_EQ(gPaused, 0);
    // sResumes counts how many times the game was resumed.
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
    // Each case gives how many downs from "Continue" (item 6) reach the quit row, the confirmation
    // menu it opens, and the exit code that Yes writes.
    for (const Case& c : {Case{2, "Quit to Map Select", &gMenuQuitToMap, 9}, Case{3, "Quit Game", &gMenuQuitGame, 8}}) {
        SCOPED_TRACE(c.row);
        gPlayExitCode = 0;
        // The cursor is set back to "Continue" directly, because the previous case left the main
        // menu's cursor on its own quit row.
        gMenuMain.selected = 6;
        taps(kKeyDown, c.downs);
        EXPECT_EQ(cursor(), c.row);
        tap(kKeyReturn);
        ASSERT_EQ(gMenuCurrent, c.confirmation);
        EXPECT_EQ(cursor(), "No");
        EXPECT_EQ(texts(), (Texts{"Are You Sure", "You Want To Quit?", "Yes", "No"}));
        // Return on "No" runs menu_back, which pops to the main menu with its cursor unchanged.
        tap(kKeyReturn);
        EXPECT_EQ(gMenuCurrent, &gMenuMain);
        EXPECT_EQ(cursor(), c.row) << "No goes back with the cursor where it was";
        // Return opens the confirmation again, and up moves from "No" to "Yes".
        tap(kKeyReturn);
        tap(kKeyUp);
        EXPECT_EQ(tap(kKeyReturn), MENU_STAY) << "play acts on the exit code, not on the menu";
        EXPECT_EQ(gPlayExitCode, c.code);
        EXPECT_EQ(gMenuCurrent, c.confirmation) << "the confirmation stays drawn until play acts";
        // The test pops the confirmation itself so that the next case starts on the main menu.
        // menu_pop returns the new top menu.
        gMenuCurrent = menu_pop();
    }
}

TEST_F(MenuFixture, TheStackClampsAtBothEnds)
{
    frame();
    // These pushes fill the stack exactly.
    for (i32 i = 0; i < kMenuStackSize; i++)
        menu_push(&gMenuSound);
    // One push too many asserts in debug builds. In release builds it is dropped, and the next two
    // checks hold: the depth stays at the limit and the top is unchanged.
    EXPECT_DEBUG_DEATH(menu_push(&gMenuMisc), "");
    EXPECT_EQ(gMenuDepth, kMenuStackSize);
    EXPECT_EQ(gMenuStack[kMenuStackSize - 1], &gMenuSound);
    for (i32 i = 0; i < kMenuStackSize; i++)
        menu_pop();
    // The result is only read in release builds, where popping an empty stack returns the main
    // menu instead of asserting.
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
    // Full deflection on axis 1 for one frame, then back to centre, gives a single down move.
    headless_joy_axis(pad, 1, 32767);
    frame();
    headless_joy_axis(pad, 1, 0);
    frame();
    EXPECT_EQ(cursor(), "Sound Options");
    // The button is pressed for one frame and released on the next, which opens the sound menu.
    headless_joy_button(pad, jump, true);
    frame();
    headless_joy_button(pad, jump, false);
    frame();
    EXPECT_EQ(gMenuCurrent, &gMenuSound);
}

}  // namespace

// Every row of the twelve menus as the menus are built: its text, whether the
// cursor may stop on it, its callback and argument, its layout and its
// triggers. A value row's text is the menu's own to fill (kAnyText).
namespace rows {

// Labels are compared against this pointer, not its text. Only rows built with this exact constant
// skip the label check.
constexpr const char* kAnyText = "<filled by the menu>";
// N ends the line. L is a left/right label. V is a value row: right-aligned, ending the line, and
// lit along with the row before it.
constexpr u32 N = MENU_NEWLINE, L = MENU_LEFT, V = MENU_RIGHT | MENU_NEWLINE | MENU_LIT_WITH_PREVIOUS;
constexpr u32 SEL = MENU_PAD_SELECT, LR = MENU_PAD_LEFT_RIGHT;
// This is used for "Configure Joystick", whose selectable flag follows whether a joystick is
// plugged in, so it is not checked.
constexpr i32 kDepends = -1;  // selectable or not by what is attached

// The expected contents of one MenuItem. A selectable of kDepends skips the selectable check.
struct Row {
    const char* text;  // null: no label
    i32 selectable;
    MenuCallback callback;
    u32 argument;
    u32 layout;
    u32 triggers;
};

// The expected descriptor: its layout numbers, its itemCount and per-frame callback, and the items
// in order.
struct Menu {
    const char* name;
    const MenuDesc* desc;
    i32 first_y, spacing, count;
    MenuCallback per_frame;
    std::vector<Row> rows;
};

Row title(const char* text) { return {text, 0, nullptr, 0, N, 0}; }
Row blank() { return {nullptr, 0, nullptr, 0, N, 0}; }
Row select(const char* text, MenuCallback callback) { return {text, 1, callback, 0, N, SEL}; }
Row value() { return {kAnyText, 0, nullptr, 0, V, 0}; }
// A left/right label sharing its line with the value row after it.
Row label(const char* text, MenuCallback callback) { return {text, 1, callback, 0, L, LR}; }
// A binding's label row, its argument the binding slot.
Row binding(const char* text, MenuCallback capture, u32 slot) { return {text, 1, capture, slot, L, SEL}; }
// A single blank that does not end its line.
Row spacer() { return {" ", 0, nullptr, 0, 0, 0}; }

// Each action gives a binding row followed by its value row. The keyboard gets all ten actions, 20
// rows. The joystick skips slots 0 to 3 and gets six actions, 12 rows.
std::vector<Row> bindings(MenuCallback capture, bool keyboard)
{
    struct Action {
        const char* text;
        u32 slot;
    };
    const Action actions[] = {{"Up", 2},     {"Down", 3},  {"Left", 0},  {"Right", 1},
                              {"Jump", 7},   {"Action", 12}, {"Charge", 6}, {"Look", 8},
                              {"Rotate camera left", 4}, {"Rotate camera right", 5}};
    std::vector<Row> out;
    for (const Action& a : actions) {
        if (!keyboard && a.slot < 4)
            continue;  // the joystick menu has no direction rows
        out.push_back(binding(a.text, capture, a.slot));
        out.push_back(value());
    }
    return out;
}

// a is taken by value, so b and then c are appended to a copy and returned.
std::vector<Row> join(std::vector<Row> a, const std::vector<Row>& b, const std::vector<Row>& c)
{
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
}

}  // namespace rows

// Rows past a menu's itemCount are still compared. The main menu lists ten rows with a count of 8,
// so the items array must hold every row listed here.
TEST_F(MenuFixture, EveryMenuHasTheRowsOfItsTexts)
{
    using namespace rows;
    // The keyboard menu has a count of 24: the title, 20 binding rows and 3 closing rows. The
    // joystick menu has 17: the title, the blank, 12 binding rows and 3 closing rows.
    const Menu menus[] = {
        {"main", &gMenuMain, 42, 20, 8, nullptr,
         {title("Options"), blank(), select("Graphics Options", menu_open_graphics),
          select("Sound Options", menu_open_sound), select("Configure Keyboard", menu_open_keyboard),
          {"Configure Joystick", kDepends, menu_open_joystick, 0, N, SEL},
          select("Miscellaneous Options", menu_open_misc), select("Exit", menu_leave),
          select("Quit to Map Select", menu_open_quit_to_map), select("Quit Game", menu_open_quit_game)}},
        {"graphics", &gMenuGraphics, 42, 20, 6, nullptr,
         {title("Graphics Options"), blank(), select("Display Mode", menu_open_display_mode),
          select("Color", menu_open_colour), select("Render Quality", menu_open_render_quality),
          select("Return to Main Menu", menu_back)}},
        {"display mode", &gMenuDisplayMode, 42, 20, 8, nullptr,
         {title("Display Mode"), blank(), {"Driver", 1, menu_cycle_driver, 0, N, LR},
          {"Device", 1, menu_cycle_device, 0, N, LR}, {"Format", 1, menu_cycle_format, 0, N, LR},
          {"Resolution", 1, menu_cycle_resolution, 0, N, LR}, select("Try Mode", menu_try_mode),
          select("Return to Graphics Options", menu_back)}},
        {"accept mode", &gMenuAcceptMode, 58, 20, 3, menu_accept_countdown,
         {{kAnyText, 0, nullptr, 0, N, 0}, select("Accept display mode", menu_accept_mode),
          select("Reject display mode", menu_reject_mode)}},
        {"colour", &gMenuColour, 42, 22, 7, menu_colour_sliders,
         {title("Color"), blank(), {"Contrast", 1, menu_step_contrast, 0, L | N, LR},
          {"Brightness", 1, menu_step_brightness, 0, L | N, LR}, {"Gamma", 1, menu_step_gamma, 0, L | N, LR},
          select("Default Settings", menu_colour_defaults), select("Return to Graphics Options", menu_back)}},
        {"sound", &gMenuSound, 42, 22, 8, menu_sound_sliders,
         {title("Sound Options"), blank(), {"Effect Volume", 1, menu_step_volume, 0, L | N, LR},
          {"Music Volume", 1, menu_step_volume, 0, L | N, LR}, label("Speaker Configuration", menu_cycle_speaker),
          value(), select("Default Settings", menu_sound_defaults), select("Return to Main Menu", menu_back)}},
        {"keyboard", &gMenuKeyboard, 40, 15, 24, nullptr,
         join({title("Configure Keyboard")}, bindings(menu_capture_key, true),
              {select("Default Settings", menu_keyboard_defaults), spacer(),
               select("Return to Main Menu", menu_back)})},
        {"joystick", &gMenuJoystick, 42, 16, 17, nullptr,
         join({title("Configure Joystick"), blank()}, bindings(menu_capture_button, false),
              {select("Default Settings", menu_joystick_defaults), spacer(),
               select("Return to Main Menu", menu_joystick_return)})},
        {"render quality", &gMenuRenderQuality, 42, 18, 17, nullptr,
         {title("Render Quality"), blank(), label("Draw distance", menu_step_draw_distance), value(),
          label("Lighting", menu_toggle_lighting), value(), label("Dithering", menu_toggle_dither), value(),
          label("Translucency fix", menu_toggle_translucency_fix), value(),
          label("Blended edges", menu_toggle_blended_edges), value(),
          label("Translucent fogging", menu_toggle_translucent_fog), value(),
          select("Default Settings", menu_quality_defaults), spacer(),
          select("Return to Graphics Options", menu_back)}},
        {"misc", &gMenuMisc, 42, 20, 7, nullptr,
         {title("Miscellaneous Options"), blank(), label("Panel display", menu_toggle_panel_display), value(),
          label("Look mode", menu_toggle_look_mode), value(), select("Return to Main Menu", menu_back)}},
        {"quit game", &gMenuQuitGame, 80, 20, 5, nullptr,
         {title("Are You Sure"), title("You Want To Quit?"), blank(), select("Yes", menu_confirm_quit_game),
          select("No", menu_back)}},
        {"quit to map", &gMenuQuitToMap, 80, 20, 5, nullptr,
         {title("Are You Sure"), title("You Want To Quit?"), blank(), select("Yes", menu_confirm_quit_to_map),
          select("No", menu_back)}},
    };
    for (const Menu& m : menus) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.desc->firstY, m.first_y);
        EXPECT_EQ(m.desc->lineSpacing, m.spacing);
        EXPECT_EQ(m.desc->itemCount, m.count);
        EXPECT_EQ(m.desc->perFrame, m.per_frame);
        for (size_t i = 0; i < m.rows.size(); i++) {
            SCOPED_TRACE("row " + std::to_string(i));
            const Row& want = m.rows[i];
            const MenuItem& got = m.desc->items[i];
            // A null text expects no label at all. kAnyText expects some label but does not check
            // what it says.
            if (!want.text) {
                EXPECT_EQ(got.label, nullptr);
            } else if (want.text != kAnyText) {
                EXPECT_STREQ(got.label, want.text);
            }
            if (want.selectable != kDepends) {
                EXPECT_EQ(got.selectable, static_cast<u32>(want.selectable));
            }
            EXPECT_EQ(got.callback, want.callback);
            EXPECT_EQ(got.argument, want.argument);
            EXPECT_EQ(got.layout, want.layout);
            EXPECT_EQ(got.triggers, want.triggers);
        }
    }
}
