/*
 * Tests the device layer on headless keyboards and joysticks: held-frame counts, one-shot keys,
 * telling analog sticks from digital pads, unplugging, reacquiring after a loss or deactivation,
 * start-up failures, device records, axis selector checks, key names and finding which device has
 * something pressed. Each test plugs joysticks before start(), drives keys, buttons and axes
 * through the headless calls, runs frame(), and then reads KeyHeldCounts, the joystick records or
 * gPadRecords.
 */
#include "tests/input/input_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Counts = std::vector<i32>;

TEST_F(InputTest, AltHeldZeroesEveryCountAndCountingResumesAtOne)
{
    start();
    Counts x;
    // Each step sets both keys, runs one frame and records X's held count. Right Alt's own count
    // must stay 0 whether or not it is down.
    auto step = [&](bool x_down, bool alt_down) {
        headless_key(KEY_X, x_down);
        headless_key(KEY_RALT, alt_down);
        frame();
        x.push_back(KeyHeldCounts[KEY_X]);
        EXPECT_EQ(KeyHeldCounts[KEY_RALT], 0);
    };
    step(true, false);
    step(true, false);
    step(true, true);
    step(true, true);
    step(true, false);
    step(true, false);
    // Two held frames count 1 and 2, Alt zeroes the count, and the first frame after Alt is let go
    // counts 1 again instead of 3.
    EXPECT_EQ(x, (Counts{1, 2, 0, 0, 1, 2}));
}

TEST_F(InputTest, EscapeIsOneShotWhileReturnCountsUp)
{
    start();
    Counts esc, ret;
    for (int f = 0; f < 12; f++) {
        bool down = f < 10 || f == 11;  // held ten frames, released, pressed again
        headless_key(KEY_ESCAPE, down);
        headless_key(KEY_RETURN, f < 4);
        frame();
        esc.push_back(KeyHeldCounts[KEY_ESCAPE]);
        ret.push_back(KeyHeldCounts[KEY_RETURN]);
    }
    // Escape reads 1 only on the frame it goes down and 0 while it stays held. The fresh press on
    // frame 11 reads 1 again.
    EXPECT_EQ(esc, (Counts{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    // With a key down the keyboard rules: Return is not made one-shot.
    EXPECT_EQ(ret, (Counts{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
}

struct FlickCase {
    const char* name;
    std::vector<i32> raw_x;
    bool analog;
};

TEST_F(InputTest, FlickDetectorTellsDigitalPadsFromSticks)
{
    // Raw X traces: the first jumps between the three positions a digital pad gives, and the
    // others move in small steps or not at all.
    const FlickCase cases[] = {
        {"digital pad jumping between 0, 128 and 255",
         {kRawCentre, kRawMax, kRawCentre, kRawMin, kRawCentre, kRawMax, kRawCentre, kRawMin, kRawCentre},
         false},
        {"stick moved slowly", {0, 3000, 6000, 9000, 12000, 15000, 18000, 21000, 24000, 27000, 30000}, true},
        {"stick at rest", {0, 0, 0}, true},
    };
    for (const FlickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh devices and releases them at the end, so the analog flag
        // never carries over between cases.
        headless_input_reset();
        i32 slot = headless_joy_plug("Pad", PLAT_JOY_GAMEPAD, 2, 12);
        start();
        for (i32 raw : c.raw_x) {
            headless_joy_axis(slot, 0, raw);
            frame();
        }
        // The flag is judged only after the whole trace has been fed in.
        EXPECT_EQ((joystick()->flags & JOY_FLAG_ANALOG) != 0, c.analog);
        input_release();
    }
}

TEST_F(InputTest, UnpluggedJoystickIsDeadAndReadsCentred)
{
    i32 slot = headless_joy_plug("Stick", PLAT_JOY_UNKNOWN, 2, 4);
    start();
    // Before unplugging, the joystick reads fully right and has a button down in pad record 1.
    headless_joy_axis(slot, 0, kRawMax);
    headless_joy_button(slot, 0, true);
    frame();
    pad_read_devices(0);
    EXPECT_EQ(gPadRecords[1].analog_x, 255);
    EXPECT_NE(gPadRecords[1].buttons, 0);

    headless_joy_unplug(slot);
    // Three frames show that the dead state holds on later frames too.
    for (int f = 0; f < 3; f++) {
        EXPECT_TRUE(frame()) << "the keyboard still reads";
        pad_read_devices(0);
        EXPECT_EQ(joystick()->flags, 0u);
        EXPECT_EQ(gPadRecords[1].buttons, 0);
        EXPECT_EQ(gPadRecords[1].analog_x, 128);
        EXPECT_EQ(gPadRecords[1].analog_y, 128);
        EXPECT_EQ(input_find_pressed_device(), nullptr) << "no stale button survives";
    }
    EXPECT_TRUE(gPosted.empty()) << "a device that has gone is not asked back";
}

TEST_F(InputTest, JoystickDrivesTheMenuKeysOutsidePlay)
{
    i32 slot = headless_joy_plug("Pad", PLAT_JOY_GAMEPAD, 2, 12);
    start();
    gGameMode = 2;  // the title
    Counts ret;
    for (int f = 0; f < 7; f++) {
        headless_joy_button(slot, 0, f < 5 || f == 6);  // button 0 is action 7
        frame();
        ret.push_back(KeyHeldCounts[KEY_RETURN]);
    }
    // Held, button 0 gives Return for one frame only. After it is released and pressed again on
    // frame 6, Return reads 1 again.
    EXPECT_EQ(ret, (Counts{1, 0, 0, 0, 0, 0, 1}));

    headless_joy_axis(slot, 1, kRawMin);  // stick up
    frame();
    // The stick pushed up acts as the Up key, also once for each push.
    EXPECT_EQ(KeyHeldCounts[KEY_UP], 1);
    frame();
    EXPECT_EQ(KeyHeldCounts[KEY_UP], 0);

    // Back in play, the button goes to the pad and not to the keys.
    gGameMode = MODE_PLAY;
    headless_joy_axis(slot, 1, kRawCentre);
    headless_joy_button(slot, 0, true);
    frame();
    frame();
    EXPECT_EQ(KeyHeldCounts[KEY_RETURN], 0) << "in play the joystick reaches the pad, not the keys";
}

TEST_F(InputTest, LostInputAsksToBeAcquiredAgain)
{
    i32 slot = headless_joy_plug("Pad", PLAT_JOY_GAMEPAD, 2, 12);
    start();
    // After the joystick loses acquisition, frames go on, the device is flagged as released, and
    // the callback posts 1 on each frame.
    headless_joy_lose(slot);
    EXPECT_TRUE(frame());
    EXPECT_TRUE(joystick()->flags & JOY_FLAG_RELEASED);
    frame();
    EXPECT_EQ(gPosted, (std::vector<u32>{1, 1})) << "asked again every frame until acquired";
    // input_set_acquired(0) acquires again and clears the released flag, so the next frame posts
    // nothing.
    input_set_acquired(0);
    EXPECT_FALSE(joystick()->flags & JOY_FLAG_RELEASED);
    gPosted.clear();
    frame();
    EXPECT_TRUE(gPosted.empty());

    // Losing the keyboard makes frame() return false, unlike losing a joystick.
    headless_kbd_lose();
    EXPECT_FALSE(frame());
    EXPECT_EQ(gPosted, (std::vector<u32>{1}));
    input_set_acquired(0);
    EXPECT_TRUE(frame());
}

TEST_F(InputTest, DeactivationReleasesEveryDevice)
{
    i32 slot = headless_joy_plug("Pad", PLAT_JOY_GAMEPAD, 2, 12);
    start();
    // input_set_acquired(1) releases every device, so frame() then fails because the keyboard is
    // not acquired.
    input_set_acquired(1);
    EXPECT_FALSE(frame()) << "the keyboard is not acquired";
    EXPECT_TRUE(joystick()->flags & JOY_FLAG_RELEASED);
    // While acquiring fails, reacquiring brings back the keyboard but leaves the joystick
    // released.
    headless_joy_fail_acquire(slot, true);
    input_set_acquired(0);
    EXPECT_TRUE(frame());
    EXPECT_TRUE(joystick()->flags & JOY_FLAG_RELEASED) << "bit 31 stays until an acquire succeeds";
    headless_joy_fail_acquire(slot, false);
    input_set_acquired(0);
    // Once acquiring succeeds, only the gamepad kind bits remain in the flags.
    EXPECT_EQ(joystick()->flags, JOY_KIND_GAMEPAD);
}

TEST_F(InputTest, StartUpFailures)
{
    // If the input system cannot be opened, or if there is no keyboard, input_init fails.
    headless_input_fail_open(true);
    EXPECT_FALSE(input_init(nullptr));
    headless_input_reset();
    headless_kbd_set_present(false);
    EXPECT_FALSE(input_init(nullptr));
    headless_input_reset();

    // A joystick that fails to open is left out altogether. One that opens but cannot be acquired
    // is listed with flags 0.
    i32 unopenable = headless_joy_plug("A", PLAT_JOY_GAMEPAD, 2, 4);
    i32 unacquirable = headless_joy_plug("B", PLAT_JOY_FLIGHT_STICK, 2, 4);
    headless_joy_fail_open(unopenable, true);
    headless_joy_fail_acquire(unacquirable, true);
    start();
    ASSERT_NE(joystick(), nullptr);
    EXPECT_STREQ(joystick()->product_name, "B");
    EXPECT_EQ(joystick()->flags, 0u) << "a joystick that cannot be acquired is dead";
    EXPECT_EQ(joystick(1), nullptr);
    // One pad record for the keyboard and one for joystick B.
    EXPECT_EQ(gPadCount, 2u);
}

TEST_F(InputTest, JoystickRecords)
{
    const struct {
        PlatJoyType type;
        u32 kind;
    } kinds[] = {
        {PLAT_JOY_UNKNOWN, JOY_KIND_TRADITIONAL}, {PLAT_JOY_GAMEPAD, JOY_KIND_GAMEPAD},
        {PLAT_JOY_FLIGHT_STICK, JOY_KIND_FLIGHT_STICK}, {PLAT_JOY_THROTTLE, JOY_KIND_RUDDER},
        {PLAT_JOY_OTHER, JOY_KIND_OTHER},
    };
    // Five joysticks with the same product name, one for each platform type.
    for (const auto& k : kinds)
        headless_joy_plug("Same Product", k.type, 2, 4);
    start();
    EXPECT_EQ(gPadCount, 6u);
    // One bit for each kind present, ORed together.
    EXPECT_EQ(gInput.joystick_kinds, 1u | 2 | 8 | 16 | 32);
    JoystickDevice* j = joystick();
    for (u32 i = 0; i < std::size(kinds); i++, j = input_next_joystick(j)) {
        SCOPED_TRACE(i);
        ASSERT_NE(j, nullptr);
        // The low six flag bits hold the kind. Instance text counts from 1, and only the first
        // joystick has numbered set to false.
        EXPECT_EQ(j->flags & 63, kinds[i].kind);
        EXPECT_EQ(std::string(j->instance_text), std::to_string(i + 1));
        EXPECT_EQ(j->numbered, i != 0);
    }
    EXPECT_STREQ(gInput.keyboard_name, "Keyboard");
}

TEST_F(InputTest, AxisSelectorsOutsideTheStateReadUnassigned)
{
    i32 slot = headless_joy_plug("Pad", PLAT_JOY_GAMEPAD, 2, 12);
    start();
    headless_joy_axis(slot, 0, kRawMax);
    headless_joy_axis(slot, 1, kRawMax);
    // Selectors that point into the buttons, sit off a four-byte boundary, lie at or past the
    // 80-byte state, or carry the unassigned bit.
    const u32 bad[] = {JOY_OFFSET_BUTTONS, 30, 0x0FFFFFFC, 80, 1000, AXIS_UNASSIGNED | 4};
    for (u32 sel : bad) {
        SCOPED_TRACE(sel);
        joystick()->axis[AXIS_X1] = sel;
        frame();
        // A bad X1 leaves both X and Y centred at 128, even though Y1 and axis 1 are valid.
        EXPECT_EQ(joystick()->analog_x, 128);
        EXPECT_EQ(joystick()->analog_y, 128);
    }
    // Inverted, axis 0 held fully right reads 0.
    joystick()->axis[AXIS_X1] = 0 | AXIS_INVERTED;
    frame();
    EXPECT_EQ(joystick()->analog_x, 0);
    EXPECT_EQ(joystick()->analog_y, 255);
}

TEST_F(InputTest, KeyAndButtonNames)
{
    start();
    const struct {
        u32 code;
        const char* name;
    } names[] = {{KEY_UP, "Up"}, {KEY_ESCAPE, "Escape"}, {KEY_A, "A"}, {0x56, "OEM 102"}, {0, ""}, {0x300, ""}};
    char out[64];
    for (const auto& n : names) {
        // Prefilling the buffer with z shows that the function writes the terminator itself. Codes
        // 0 and 0x300 give an empty string.
        std::memset(out, 'z', sizeof out);
        input_key_name(n.code, out, sizeof out);
        EXPECT_STREQ(out, n.name) << n.code;
    }
    char tiny[4] = {'z', 'z', 'z', 'z'};
    // A four-byte buffer holds three characters and the terminator.
    input_key_name(KEY_ESCAPE, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "Esc") << "the copy is bounded";
    input_button_name(0, out, sizeof out);
    // Button names count from 1.
    EXPECT_STREQ(out, "BUTTON 1");
}

TEST_F(InputTest, FindPressedDeviceAndIndex)
{
    i32 slot = headless_joy_plug("Pad", PLAT_JOY_GAMEPAD, 2, 12);
    start();
    // A frame with nothing held gives no device and -1 for each index.
    frame();
    EXPECT_EQ(input_find_pressed_device(), nullptr);
    EXPECT_EQ(input_find_pressed_index(nullptr), -1);
    EXPECT_EQ(input_find_pressed_index(joystick()), -1);

    headless_key(KEY_S, true);
    headless_key(KEY_X, true);
    headless_joy_button(slot, 3, true);
    frame();
    // The keyboard is reported over the joystick, which also has button 3 down. Of the held keys,
    // S is given and not X.
    EXPECT_EQ(input_find_pressed_device(), kPressedKeyboard);
    EXPECT_EQ(input_find_pressed_index(nullptr), static_cast<i32>(KEY_S));
    EXPECT_EQ(input_find_pressed_index(joystick()), 3);

    headless_key(KEY_LALT, true);
    frame();
    EXPECT_EQ(input_find_pressed_device(), joystick()) << "with Alt down the keyboard does not count";
    // Holding Alt also hides the keyboard's index.
    EXPECT_EQ(input_find_pressed_index(nullptr), -1);
}

}  // namespace
