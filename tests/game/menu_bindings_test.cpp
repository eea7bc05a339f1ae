// Binding capture: it arms only once everything is let go, takes any key
// (Escape and Return too), swaps with the action that had the key, keeps
// keyboard and joystick apart, and writes the bindings at once.
#include "tests/game/menu_fixture.h"

#include "core/reg_store.h"
#include "platform/headless/headless_input.h"

#include <string>

namespace {

// Keeps a copy of the keyboard bindings taken when the fixture is built, so TearDown can put them
// back after a test rebinds keys in the shared gKeyboardMap.
struct BindingMenus : MenuFixture {
    BindingMap savedKeys = gKeyboardMap;

    void TearDown() override
    {
        gKeyboardMap = savedKeys;
        MenuFixture::TearDown();
    }
    // Row 4 of the main menu leads to the keyboard menu, as the assertion checks; the first frame
    // runs with gMenuCurrent still null from the fixture's SetUp.
    void open_keyboard()
    {
        frame();
        gMenuMain.selected = 4;
        tap(kKeyReturn);
        ASSERT_EQ(gMenuCurrent, &gMenuKeyboard);
    }
    // Chooses the row under the cursor and lets the select go: the capture
    // is armed.
    void begin_capture()
    {
        tap(kKeyReturn);
        ASSERT_TRUE(menu_capture_running());
        ASSERT_EQ(gMenuCaptureArmed, 1);
    }
    // Asks the input layer for a key code's name in a 64-byte buffer, so it can be compared with
    // the value rows the menu prints.
    static std::string key_name(u32 code)
    {
        char name[64];
        input_key_name(code, name, sizeof name);
        return name;
    }
    // The keyboard bindings are stored as one string with four characters per action slot, so slot
    // 7 is characters 28 to 31.
    static std::string stored_slot(const char* value, u32 slot)
    {
        const char* text = reg_get_string(value, "");
        return std::string(text).substr(slot * 4, 4);
    }
};

TEST_F(BindingMenus, CaptureWaitsForTheSelectToBeLetGoAndSwapsWithTheActionThatHadTheKey)
{
    open_keyboard();
    // From the fixture's starting row, four Downs reach Jump, which captures action slot 7.
    taps(kKeyDown, 4);
    ASSERT_EQ(cursor(), "Jump");
    // Return is held rather than tapped, so the capture begins while the select key is still down.
    headless_key(kKeyReturn, true);
    frame();
    EXPECT_EQ(gMenuCaptureAction, 7);
    EXPECT_EQ(event(), 15);
    // Three more frames with Return held must neither arm the capture nor change Jump's key X.
    for (i32 i = 0; i < 3; i++)
        frame();
    EXPECT_EQ(gMenuCaptureArmed, 0) << "Return still held: nothing is captured";
    EXPECT_EQ(gKeyboardMap.code[7], kKeyX);
    // Letting Return go is what arms the capture; the next key pressed binds.
    headless_key(kKeyReturn, false);
    frame();
    EXPECT_EQ(gMenuCaptureArmed, 1);
    // Clears the recorded sounds so only the capture's own select sound is compared.
    sEffects.clear();
    headless_key(kKeyZ, true);
    frame();
    EXPECT_EQ(gKeyboardMap.code[7], kKeyZ);
    EXPECT_EQ(gKeyboardMap.code[12], kKeyX) << "Action gets the key Jump had";
    // While Z is still held, the capture waits in the release state instead of ending.
    EXPECT_EQ(gMenuCaptureAction, kMenuCaptureRelease);
    EXPECT_EQ(sEffects, std::vector<i32>{kMenuSoundSelect});
    // Each slot holds the key code as four hex digits: 002C is 44 (kKeyZ) for Jump, and 002D is 45
    // (kKeyX) for Action.
    EXPECT_EQ(stored_slot("InputDevice Keyboard", 7), "002C");
    EXPECT_EQ(stored_slot("InputDevice Keyboard", 12), "002D");
    EXPECT_EQ(value_of("Jump"), key_name(kKeyZ));
    EXPECT_EQ(value_of("Action"), key_name(kKeyX));
    // Letting Z go ends the capture.
    headless_key(kKeyZ, false);
    frame();
    EXPECT_FALSE(menu_capture_running());

    // Return itself can be bound once it was let go and pressed again.
    begin_capture();
    // Return now binds Jump; slot 8, Look, had Return, so it takes Jump's previous key Z.
    headless_key(kKeyReturn, true);
    frame();
    EXPECT_EQ(gKeyboardMap.code[7], kKeyReturn);
    EXPECT_EQ(gKeyboardMap.code[8], kKeyZ) << "Look had Return";
    headless_key(kKeyReturn, false);
    frame();
}

TEST_F(BindingMenus, EscapeDuringACaptureIsBoundAndDoesNotLeave)
{
    open_keyboard();
    // The fixture leaves the keyboard cursor on row 1, whose capture binds action slot 2 (Up).
    begin_capture();
    EXPECT_EQ(tap(kKeyEscape), MENU_STAY);
    EXPECT_EQ(gKeyboardMap.code[2], kKeyEscape);
    EXPECT_EQ(gMenuCurrent, &gMenuKeyboard);
    EXPECT_FALSE(menu_capture_running());
    // With the capture over, Escape leaves the keyboard menu again.
    tap(kKeyEscape);
    EXPECT_EQ(gMenuCurrent, &gMenuMain) << "back works again after the capture";
}

TEST_F(BindingMenus, KeyboardAndJoystickCapturesIgnoreEachOther)
{
    // Releases the input layer before the two joysticks are plugged in, then starts it again so it
    // picks them up.
    input_release();
    headless_joy_plug("first", PLAT_JOY_GAMEPAD, 2, 8);
    i32 second = headless_joy_plug("second", PLAT_JOY_GAMEPAD, 2, 8);
    start_input();
    JoystickDevice* joy0 = input_first_joystick();
    JoystickDevice* joy1 = input_next_joystick(joy0);
    ASSERT_NE(joy1, nullptr);
    // Copy of the first joystick's map, to show later that its slot 7 did not change.
    BindingMap first = joy0->map;

    open_keyboard();
    begin_capture();
    // The button is on the second joystick, during a keyboard capture of slot 2.
    headless_joy_button(second, 5, true);
    frame();
    EXPECT_EQ(gMenuCaptureAction, 2) << "a button does not end a keyboard capture";
    headless_joy_button(second, 5, false);
    frame();
    tap(kKeyW);
    EXPECT_EQ(gKeyboardMap.code[2], kKeyW);
    tap(kKeyEscape);

    // Main menu row 5 leads to the joystick menu, with its cursor on Jump.
    gMenuMain.selected = 5;
    tap(kKeyReturn);
    ASSERT_EQ(gMenuCurrent, &gMenuJoystick);
    ASSERT_EQ(cursor(), "Jump");
    begin_capture();
    tap(kKeyZ);
    EXPECT_EQ(gMenuCaptureAction, 7) << "a key does not end a joystick capture";
    // The button binds only once it is pressed and then let go.
    headless_joy_button(second, 5, true);
    frame();
    headless_joy_button(second, 5, false);
    frame();
    EXPECT_FALSE(menu_capture_running());
    EXPECT_EQ(joy1->map.code[7], 5u) << "the second joystick's button binds in its own map";
    EXPECT_EQ(joy0->map.code[7], first.code[7]);
    char name[64];
    input_button_name(first.code[7], name, sizeof name);
    EXPECT_EQ(value_of("Jump"), name) << "the menu shows the first joystick's names";
}

TEST_F(BindingMenus, ACaptureCutOffLeavesNoBindingNameHidden)
{
    open_keyboard();
    begin_capture();
    // Restarting the blink counter puts the eight frames in the phase where Up's key name is not
    // printed, so value_of returns the next printed row.
    gMenuBlinkCounter = 0;
    for (i32 i = 0; i < 8; i++)
        frame();
    EXPECT_EQ(value_of("Up"), "Down") << "the blink hides Up's key name";
    // The pause key closes the menus; the next opening starts idle.
    hud_open_pause_menu();
    EXPECT_FALSE(menu_capture_running());
    gMenuMain.selected = 4;
    tap(kKeyReturn);
    EXPECT_EQ(value_of("Up"), key_name(gKeyboardMap.code[2]));
}

TEST_F(BindingMenus, KeyboardDefaultsBringBackEveryKey)
{
    open_keyboard();
    // Overwrites every slot with W, so the defaults must restore each of them.
    for (u32& code : gKeyboardMap.code)
        code = kKeyW;
    // Row 21 of the keyboard menu is the defaults row used here.
    gMenuKeyboard.selected = 21;
    tap(kKeyReturn);
    for (u32 slot = 0; slot < INPUT_ACTIONS; slot++)
        EXPECT_EQ(gKeyboardMap.code[slot], gKeyboardDefaults.code[slot]) << slot;
    // Slot 13 is characters 52 to 55 of the stored string.
    EXPECT_EQ(stored_slot("InputDevice Keyboard", 13), "0018") << "also the slots the menu does not show";
}

}  // namespace
