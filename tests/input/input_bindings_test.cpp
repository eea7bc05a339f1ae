/*
 * Tests how keyboard and joystick action bindings are set by default, changed, saved to the
 * settings store as text and loaded back. Each test may write store lines with write_store, then
 * calls start() to initialise input and compares the BindingMap codes with the stored text. The
 * saved text has four axis selectors for joysticks (X1: and the rest, eight hex digits each), then
 * four uppercase hex digits for each of the 14 action codes, then two hex digits for the pad
 * record's group byte.
 */
#include "core/reg_store.h"
#include "tests/input/input_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Codes = std::vector<u32>;

// Copies the fixed-size code array into a vector, so that whole maps compare and print in one
// EXPECT_EQ.
Codes codes(const BindingMap& m)
{
    return Codes(std::begin(m.code), std::end(m.code));
}

// Reads a value straight from the store; an absent name returns a marker string, so a failed save
// shows up as a mismatch instead of a null pointer.
std::string stored(const char* name)
{
    const char* v = reg_get_string(name, nullptr);
    return v ? v : "<missing>";
}

const Codes kKeyboardDefaultCodes = {203, 205, 200, 208, 30, 31, 57, 45, 28, 25, 201, 209, 44, 24};
// The same 14 codes as text, where 203 is 00CB and 205 is 00CD. It is a macro so that literals can
// be joined to it by adjacent-string concatenation.
#define KEYBOARD_DEFAULT_TEXT "00CB00CD00C800D0001E001F0039002D001C001900C900D1002C0018"
const char* const kKeyboardDefaultText = KEYBOARD_DEFAULT_TEXT;

TEST_F(InputTest, DefaultKeyboardBindingsAndTheirText)
{
    start();
    EXPECT_EQ(codes(gKeyboardMap), kKeyboardDefaultCodes);
    // Saved at start-up from the freshly zeroed pad record.
    EXPECT_EQ(stored("InputDevice Keyboard"), KEYBOARD_DEFAULT_TEXT "00");
    // pad_reset sets the keyboard record's group byte to 127, so the next save ends in 7F instead
    // of 00.
    pad_reset();
    ASSERT_TRUE(input_save_bindings(nullptr));
    EXPECT_EQ(stored("InputDevice Keyboard"), KEYBOARD_DEFAULT_TEXT "7F");
}

TEST_F(InputTest, BindingAKeyAnotherActionHadSwapsThem)
{
    start();
    // Action 6 had Space by default, so it takes action 7's old key X and the two actions do not
    // share Space.
    input_bind_action(nullptr, 7, KEY_SPACE);
    EXPECT_EQ(gKeyboardMap.code[7], KEY_SPACE);
    EXPECT_EQ(gKeyboardMap.code[6], KEY_X);
    // Actions run from 0 to 13, so index 14 changes nothing and action 4 keeps A.
    input_bind_action(nullptr, 14, KEY_A);  // no such action
    EXPECT_EQ(gKeyboardMap.code[4], KEY_A);
}

TEST_F(InputTest, PartlySavedBindingsLoadWhatParsesAndAreSavedBackWhole)
{
    // A S Space X, then a fifth code that is not hex.
    write_store("InputDevice Keyboard\tsz\t001E001F0039002Dzz1F\n");
    start();
    // The first four codes come from the store. From the bad fifth code onwards the defaults stay,
    // so entries 4 to 13 equal the default entries 4 to 13. The trailing 1F is not taken as a
    // group byte, and the group is saved back as 00.
    Codes want = {30, 31, 57, 45, 30, 31, 57, 45, 28, 25, 201, 209, 44, 24};
    EXPECT_EQ(codes(gKeyboardMap), want);
    EXPECT_EQ(stored("InputDevice Keyboard"),
              "001E001F0039002D001E001F0039002D001C001900C900D1002C001800");
}

TEST_F(InputTest, AShortValueNeverReadsStaleBytes)
{
    // A long value read first leaves hex digits in the shared result buffer
    // behind where the short value ends.
    write_store("InputDevice Other\tsz\t00390039003900390039003900390039003900390039003900390039\n"
                "InputDevice Keyboard\tsz\t001E\n");
    // Fills the shared result buffer with the long value before the keyboard's four-digit value is
    // read.
    reg_get_string("InputDevice Other", nullptr);
    start();
    Codes want = kKeyboardDefaultCodes;
    // Only action 0 comes from 001E. Had stale digits been read past the end, later actions would
    // have taken 0x0039.
    want[0] = 30;
    EXPECT_EQ(codes(gKeyboardMap), want);
}

TEST_F(InputTest, GroupByteThatDoesNotParseIs127)
{
    // The full default code list followed by G1, which is not hex.
    write_store(std::string("InputDevice Keyboard\tsz\t") + kKeyboardDefaultText + "G1\n");
    start();
    EXPECT_EQ(gPadRecords[0].group, 127);
    EXPECT_EQ(codes(gKeyboardMap), kKeyboardDefaultCodes);
}

TEST_F(InputTest, JoystickAxesNamedButtonsAndText)
{
    // Six axes and twelve buttons.
    headless_joy_plug("Pad", PLAT_JOY_GAMEPAD, 6, 12);
    start();
    JoystickDevice* j = joystick();
    // Selectors are byte offsets at four bytes per axis: Y1 is axis 1 at 4, and X2 is axis 3 at
    // 12.
    EXPECT_EQ(j->axis[AXIS_X1], 0u);
    EXPECT_EQ(j->axis[AXIS_Y1], 4u);
    EXPECT_EQ(j->axis[AXIS_X2], 12u) << "the X rotation axis by its name";
    EXPECT_EQ(j->axis[AXIS_Y2], 16u);
    // Start (button 7) to action 9, select (6) to 13, each swapping.
    EXPECT_EQ(codes(j->map), (Codes{32, 33, 34, 35, 4, 5, 1, 0, 3, 7, 9, 8, 2, 6}));
    std::string text = stored("InputDevice Pad 1");
    EXPECT_EQ(text, "X1:00000000 Y1:00000004 X2:0000000C Y2:00000010 "
                    "00200021002200230004000500010000000300070009000800020006"
                    "00");
    // Four 12-character selector fields, 56 code digits and two group digits: 48 + 56 + 2 = 106.
    EXPECT_EQ(text.size(), 106u);
}

TEST_F(InputTest, AxisAssignmentByAxisCount)
{
    const struct {
        u32 axes;
        u32 x1, y1, x2, y2;
    } cases[] = {
        {0, BIND_UNASSIGNED, BIND_UNASSIGNED, BIND_UNASSIGNED, BIND_UNASSIGNED},
        {1, 0, 0, BIND_UNASSIGNED, BIND_UNASSIGNED},  // the one axis serves both
        {2, 0, 4, BIND_UNASSIGNED, BIND_UNASSIGNED},
        {8, 0, 4, 12, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axes);
        write_store("");  // no saved selectors from the case before
        headless_input_reset();
        // Four buttons in every case, so only the axis count varies.
        headless_joy_plug("Stick", PLAT_JOY_UNKNOWN, c.axes, 4);
        start();
        const u32* a = joystick()->axis;
        EXPECT_EQ(a[AXIS_X1], c.x1);
        EXPECT_EQ(a[AXIS_Y1], c.y1);
        EXPECT_EQ(a[AXIS_X2], c.x2);
        EXPECT_EQ(a[AXIS_Y2], c.y2);
        // Releases the devices so that the next case's start() enumerates them afresh.
        input_release();
    }
}

TEST_F(InputTest, CodesAndSelectorsFromTheStoreAreCheckedBeforeUse)
{
    // X1 points into the buttons, action 0 at a button past 31, action 7 at
    // a code past 35; the keyboard's action 0 at a code past 255.
    write_store("InputDevice Pad 1\tsz\tX1:00000040 Y1:00000004 X2:FFFFFFFF Y2:FFFFFFFF "
                "0040002100220023000400050001012300030008000600070002000900\n"
                "InputDevice Keyboard\tsz\t01FF00CD00C800D0001E001F0039002D001C001900C900D1002C001800\n");
    // Two axes and 32 buttons, so button indices 0 to 31 are valid.
    i32 slot = headless_joy_plug("Pad", PLAT_JOY_UNKNOWN, 2, 32);
    start();
    // An out-of-range code is kept in the map as loaded and is rejected only when it is read or
    // saved.
    EXPECT_EQ(joystick()->map.code[0], 0x40u);
    // Every button is down and X is at its most negative, so anything a bad selector or code could
    // reach is active.
    for (u32 b = 0; b < 32; b++)
        headless_joy_button(slot, b, true);
    headless_joy_axis(slot, 0, kRawMin);
    // With the keyboard contributing nothing, pad record 1's bits come from the joystick alone.
    for (u32 k = 0; k < KEY_COUNT; k++)
        headless_key(k, false);
    frame();
    pad_read_devices(0);
    EXPECT_EQ(joystick()->analog_x, 128) << "the X1 selector is not an axis";
    EXPECT_EQ(gPadRecords[1].buttons & 0x0080, 0) << "code 0x40 is no button";
    EXPECT_EQ(gPadRecords[1].buttons & 0x4000, 0) << "code 0x123 is unassigned";
    EXPECT_EQ(gPadRecords[1].buttons & 0x0400, 0x0400);

    // Saved back, every code outside its table reads FFFF.
    input_bind_action(nullptr, 1, 0x1234);
    input_bind_action(joystick(), 2, BIND_UNASSIGNED);
    ASSERT_TRUE(input_save_bindings(nullptr));
    ASSERT_TRUE(input_save_bindings(joystick()));
    EXPECT_EQ(stored("InputDevice Keyboard").substr(0, 8), "FFFFFFFF");
    // Characters 48 to 59 are codes 0 to 2, after the 48 selector characters. 0x40 and the
    // unassigned action 2 both save as FFFF.
    EXPECT_EQ(stored("InputDevice Pad 1").substr(48, 12), "FFFF0021FFFF");
}

TEST_F(InputTest, BindingTextRoundTrip)
{
    headless_joy_plug("Wheel", PLAT_JOY_OTHER, 2, 12);
    start();
    JoystickDevice* j = joystick();
    // An inverted selector and a rebound button check that flag bits and swaps survive the text
    // form.
    j->axis[AXIS_X1] = 4 | AXIS_INVERTED;
    input_bind_action(j, 3, 11);
    gPadRecords[1].group = 0x42;
    ASSERT_TRUE(input_save_bindings(j));
    BindingMap saved = j->map;
    u32 selectors[AXIS_SELECTORS];
    std::memcpy(selectors, j->axis, sizeof selectors);

    // Restoring the defaults and zeroing the group erase what was saved, so the comparisons below
    // show that the load restored it.
    input_set_default_bindings(j);
    gPadRecords[1].group = 0;
    ASSERT_TRUE(input_load_bindings(j));
    EXPECT_EQ(codes(j->map), codes(saved));
    EXPECT_EQ(std::memcmp(j->axis, selectors, sizeof selectors), 0);
    EXPECT_EQ(gPadRecords[1].group, 0x42);
}

}  // namespace
