/*
 * Tests how pad_read_devices and input_update turn device records into the game's pad words: stick
 * X and Y, direction, magnitude, button bits, camera-relative bits and per-frame edges. It also
 * covers the function keys, fixed keys while paused, menu keys, hidden button sequences and
 * vibration. PadTest adds a player strat and clears the globals the pad writes. Tests either hold
 * keys and run play(), or write gPadRecords directly with set_record and call input_update. Record
 * 0 is the keyboard and record 1 the first joystick.
 */
#include "input/input_devices.h"
#include "input/pad.h"
#include "platform/headless/headless_input.h"
#include "tests/input/input_fixture.h"
#include "world/strat.h"

#include <gtest/gtest.h>

namespace {

class PadTest : public InputTest {
protected:
    // Handed to playerstrat only by the camera-relative test, which clears it again afterwards.
    Strat player{};

    void SetUp() override
    {
        InputTest::SetUp();
        // The strat pool is reset in both SetUp and TearDown, so no test's strats reach another
        // test.
        strat_pool_reset();
        gCameraPose = {};
        gStratDebug = 0;
        gVibration = 0;
        gPadFeedback[0] = gPadFeedback[1] = gPadFeedback[2] = 0;
        gMenuPressed = 0;
        input_match_button_sequences(0);  // forget any progress
    }
    void TearDown() override
    {
        strat_pool_reset();
        InputTest::TearDown();
    }
    void hold(const std::vector<u32>& codes)
    {
        // Releases every key first, so holding a set of keys replaces the previous set instead of
        // adding to it.
        headless_keys_release_all();
        for (u32 c : codes)
            headless_key(c, true);
    }
    // A frame of play: devices, held counts, the pad, its edges.
    void play(i32 mode = 0)
    {
        // Devices are polled before pad_read_devices so that it sees this frame's held counts.
        // Edges come last, from the finished pad word.
        frame();
        pad_read_devices(mode);
        input_update_edges();
    }
    void set_record(u32 i, u16 buttons, u8 x, u8 y, u8 analog)
    {
        // Fields in order are buttons, X, Y, the analog flag and the group byte, with the rest
        // zeroed. Writing records directly bypasses polling.
        gPadRecords[i] = {buttons, x, y, analog, 0, {0, 0}};
    }
};

struct KeyBit {
    u32 key;
    u32 bit;
};

struct DigitalCase {
    std::vector<u32> keys;
    i32 x, y;
    u16 direction;
    u32 buttons;
};

TEST_F(PadTest, KeyboardDirectionsDriveTheStick)
{
    start();
    // Keyboard directions give full-scale words: 8128 for up and left, -8192 for down and right.
    // Direction is in 4096ths of a turn, so up is 0 and left is 1023.
    const DigitalCase cases[] = {
        {{KEY_UP, KEY_LEFT}, 8128, 8128, 511, 0x0090},
        {{KEY_UP}, 0, 8128, 0, 0x0010},
        // A quarter turn is 1023.99996 before truncation toward zero.
        {{KEY_LEFT}, 8128, 0, 1023, 0x0080},
        {{KEY_RIGHT}, -8192, 0, static_cast<u16>(-1023), 0x0020},
        // Down and right win over up and left.
        {{KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT}, -8192, -8192, static_cast<u16>(-1535), 0x00F0},
    };
    for (const DigitalCase& c : cases) {
        SCOPED_TRACE(c.buttons);
        // A frame with nothing held comes first, so each set of keys is a fresh press.
        hold({});
        frame();
        hold(c.keys);
        frame();
        pad_read_devices(0);
        EXPECT_EQ(gPadStickX, c.x);
        EXPECT_EQ(gPadStickY, c.y);
        EXPECT_EQ(gPadStickDirection, c.direction);
        // Magnitude is 181 for every keyboard direction, diagonal or not.
        EXPECT_EQ(gPadStickMagnitude, 181);
        EXPECT_EQ(gPadButtons, c.buttons);
        // Directions give source state 2, while a button alone, tested below, gives 3.
        EXPECT_EQ(gPadSourceState, 2u);
        EXPECT_EQ(gMenuButtons, gPadButtons);
    }
    hold({KEY_A});
    frame();
    pad_read_devices(0);
    EXPECT_EQ(gPadButtons, 0x0400u);
    EXPECT_EQ(gPadSourceState, 3u);
}

TEST_F(PadTest, AnalogStickBytesToWords)
{
    headless_joy_plug("Stick", PLAT_JOY_UNKNOWN, 2, 4);
    start();
    // Bytes map to words as (128 - byte) * 64, capped at ±8128, so 0 would give 8192 but reads
    // 8128. 64 gives 4096 with no left bit, while 63 gives 65 * 64 = 4160 with it. On the right
    // side, 192 already sets the bit at -4096.
    const struct {
        u8 x;
        i32 word;
        u32 buttons;
    } cases[] = {
        {0, 8128, 0x0080}, {255, -8128, 0x0020}, {128, 0, 0}, {64, 4096, 0}, {63, 4160, 0x0080}, {192, -4096, 0x0020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.x));
        // The keyboard record is left neutral, so the joystick record alone decides.
        set_record(0, 0, 128, 128, 0);
        set_record(1, 0, c.x, 128, 1);
        input_update(0);
        EXPECT_EQ(gPadStickX, c.word);
        EXPECT_EQ(gPadStickY, 0);
        // Magnitude is the word's size shifted down by 6, for example 4160 >> 6 = 65.
        EXPECT_EQ(gPadStickMagnitude, (c.word < 0 ? -c.word : c.word) >> 6);
        EXPECT_EQ(gPadButtons, c.buttons);
        EXPECT_EQ(gPadSourceState, 3u);
    }
}

TEST_F(PadTest, TheFirstDeviceGivingADirectionWins)
{
    headless_joy_plug("Stick", PLAT_JOY_UNKNOWN, 2, 4);
    start();
    set_record(0, 0x0010, 128, 128, 0);          // keyboard up
    set_record(1, 0x0080 | 0x4000, 0, 0, 1);     // joystick left (analog, pushed up-left) and a button
    input_update(0);
    EXPECT_EQ(gPadStickX, 0);
    EXPECT_EQ(gPadStickY, 8128);
    EXPECT_EQ(gPadButtons, 0x4010u) << "the joystick's direction is not passed on, its button is";

    // A stick barely pushed leaves the steering to the next device.
    set_record(0, 0, 128, 128, 0);
    // Byte 108 is 20 from centre: (128 - 108) * 64 = 1280, and 1280 >> 6 gives magnitude 20.
    set_record(1, 0, 108, 128, 1);
    input_update(0);
    EXPECT_EQ(gPadStickMagnitude, 20);
}

TEST_F(PadTest, OnlyThePassedButtonsReachThePad)
{
    start();
    // Every bit is set on the keyboard record, to show which bits pass.
    set_record(0, 0xFFFF, 128, 128, 0);
    input_update(0);
    EXPECT_EQ(gPadButtons, 0xFCF9u) << "0x0100, 0x0200, 0x0002 and 0x0004 are dropped";
}

TEST_F(PadTest, CameraRelativeDirections)
{
    start();
    // Camera yaw uses 4096 per turn: half a turn gives behind, and quarter turns give the two
    // sides. 448 and 2496 are far enough from the axes to set two bits.
    const struct {
        i32 camera_yaw;
        i32 player_yaw;  // 12-bit
        u32 bits;
    } cases[] = {
        {0, 0, PAD_AHEAD},
        {2048, 0, PAD_BEHIND},
        {1024, 0, PAD_SIDE_A},
        {3072, 0, PAD_SIDE_B},
        {448, 0, PAD_AHEAD | PAD_SIDE_A},     // diagonals set two bits
        {4096 - 1600, 0, PAD_SIDE_B | PAD_BEHIND},
        {1024, 1024, PAD_AHEAD},
    };
    // Camera-relative bits need a player strat.
    playerstrat = &player;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camera_yaw);
        gCameraPose.angle[1] = c.camera_yaw;
        // Player yaw is stored shifted up by 12. With both player and camera at 1024, the up push
        // points ahead.
        player.pose.angle[1] = c.player_yaw << 12;
        set_record(0, 0x0010, 128, 128, 0);  // up: direction 0, magnitude 181
        input_update(0);
        EXPECT_EQ(gPadButtons & 0xF0000, c.bits);
        EXPECT_EQ(gPadCameraYaw, c.camera_yaw);
    }
    // A stick near the centre sets none.
    headless_input_reset();
    headless_joy_plug("Stick", PLAT_JOY_UNKNOWN, 2, 4);
    start();
    gCameraPose.angle[1] = 0;
    player.pose.angle[1] = 0;
    // Magnitude 84 is below the threshold for any camera-relative bit, and 85 reaches it.
    const struct {
        u8 y;
        i32 magnitude;
        u32 bits;
    } pushes[] = {{128 - 84, 84, 0}, {128 - 85, 85, PAD_AHEAD}};
    for (const auto& p : pushes) {
        set_record(0, 0, 128, 128, 0);
        set_record(1, 0, 128, p.y, 1);
        input_update(0);
        EXPECT_EQ(gPadStickMagnitude, p.magnitude);
        EXPECT_EQ(gPadButtons & 0xF0000, p.bits);
    }
    playerstrat = nullptr;
    input_update(0);
    EXPECT_EQ(gPadButtons & 0xF0000, 0u) << "no player, no camera-relative bits";
}

TEST_F(PadTest, EdgesLastOneFrameAndStickWordsArePublishedInverted)
{
    start();
    std::vector<u32> pressed, released;
    // X is held on frames 0 to 2 and released on frame 3.
    for (int f = 0; f < 5; f++) {
        hold(f < 3 ? std::vector<u32>{KEY_X} : std::vector<u32>{});
        play();
        pressed.push_back(gPadPressed);
        released.push_back(gPadReleased);
    }
    // Pressed lasts only for the first frame. Released shows on frame 3, the first frame without
    // X.
    EXPECT_EQ(pressed, (std::vector<u32>{0x4000, 0, 0, 0, 0}));
    EXPECT_EQ(released, (std::vector<u32>{0, 0, 0, 0x4000, 0}));

    hold({KEY_UP});
    play();
    // The Y word is published bitwise-inverted: ~8128 instead of 8128.
    EXPECT_EQ(gPadStickY, ~8128);
    input_update_edges();
    EXPECT_EQ(gPadPressed, 0u) << "a second call in a frame has nothing newly pressed";
}

TEST_F(PadTest, F4RequestsTheMapSelectOnceAndFreezesThePad)
{
    start();
    gGameMode = MODE_PLAY;
    // A marker value shows that the pad word is not rewritten on the F4 frame.
    gPadButtons = 0x1234;
    hold({KEY_F4, KEY_X});
    play();
    EXPECT_EQ(gModeSwitchPending, 1);
    EXPECT_EQ(gNextMode, MODE_MAP_SELECT);
    EXPECT_EQ(gModeSwitchKind, 3);
    EXPECT_EQ(gPadButtons, 0x1234u) << "nothing else happens that frame";
    // Changing gNextMode shows whether later frames request the switch again.
    gNextMode = 5;
    for (int f = 0; f < 4; f++)
        play();
    EXPECT_EQ(gNextMode, 5) << "a pending switch is not requested again";
}

TEST_F(PadTest, F7TogglesTheDebugFlagEverySixthFrame)
{
    start();
    hold({KEY_F7});
    std::vector<int> toggles;
    u32 before = gStratDebug;
    // Held frames count from 1. The toggles on frames 1, 7 and 13 are six frames apart.
    for (int f = 1; f <= 13; f++) {
        play();
        if (gStratDebug != before)
            toggles.push_back(f);
        before = gStratDebug;
    }
    EXPECT_EQ(toggles, (std::vector<int>{1, 7, 13}));
}

TEST_F(PadTest, PausedFixedKeysGiveFixedBitsOnTheFirstFrame)
{
    start();
    const KeyBit cases[] = {
        {KEY_UP, 0x0010}, {KEY_DOWN, 0x0040}, {KEY_LEFT, 0x0080}, {KEY_RIGHT, 0x0020},
        {KEY_RETURN, 0x4000}, {KEY_ESCAPE, 0x1000}, {KEY_BACKSPACE, 0x1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        hold({});
        // Mode 1 stands for paused play. A neutral frame comes first, so each key is a fresh
        // press.
        play(1);
        hold({c.key});
        play(1);
        EXPECT_EQ(gPadButtons & 0xFFFF, c.bit);
        play(1);
        EXPECT_EQ(gPadButtons & 0xFFFF, 0u) << "held, a fixed key gives nothing more";
    }
    hold({KEY_A});
    play(1);
    play(1);
    EXPECT_EQ(gPadButtons, 0x0400u) << "other bindings work while paused";
    play(2);
    EXPECT_EQ(gPadButtons, 0u) << "mode 2 reads no keyboard bindings";
}

TEST_F(PadTest, EscapeGivesStartInPlay)
{
    start();
    hold({KEY_ESCAPE});
    // In play, Escape alone gives PAD_START.
    play();
    EXPECT_EQ(gPadButtons, PAD_START);
    play(1);
    EXPECT_EQ(gPadButtons, 0u) << "paused, Escape held gives nothing more";

    // With no dialogue box waiting, Return is just the key bound to it.
    input_bind_action(nullptr, 7, KEY_RETURN);
    hold({KEY_RETURN});
    play();
    EXPECT_EQ(gPadButtons, 0x4000u);
}

TEST_F(PadTest, MenuKeys)
{
    start();
    const KeyBit cases[] = {
        {KEY_UP, 0x0010}, {KEY_DOWN, 0x0040}, {KEY_LEFT, 0x0080}, {KEY_RIGHT, 0x0020},
        {KEY_RETURN, 0x4000}, {KEY_SPACE, 0x8000}, {KEY_C, 0x2000}, {KEY_TAB, 0x0008},
        {KEY_BACKSLASH, 0x0001}, {KEY_A, 0x0400}, {KEY_S, 0x0800}, {KEY_ESCAPE, 0x1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        hold({});
        // Each key is pressed from a neutral frame, with the raw edges updated in between.
        frame();
        input_read_menu_keys();
        input_update_raw_edges();
        hold({c.key});
        frame();
        input_read_menu_keys();
        EXPECT_EQ(gMenuButtons, c.bit);
        EXPECT_EQ(gPadButtons, c.bit);
        EXPECT_EQ(gMenuPressed, c.bit);
        // The pressed bit survives one edge update and is cleared by the next, once the key is no
        // longer new.
        input_update_raw_edges();
        EXPECT_EQ(gMenuPressed, c.bit);
        input_update_raw_edges();
        EXPECT_EQ(gMenuPressed, 0u);
    }
}

TEST_F(PadTest, HiddenSequences)
{
    start();
    // Each press sets gMenuPressed and advances the matching by one step.
    auto press = [](u32 bits) {
        gMenuPressed = bits;
        input_match_button_sequences(0);
    };
    gHiddenFeatures = 0;
    // Eight masks make up sequence 0, and the first seven leave gHiddenFeatures unchanged.
    for (u32 b : {0x10, 0x10, 0x40, 0x40, 0x80, 0x20, 0x80})
        press(b);
    EXPECT_EQ(gHiddenFeatures, 0u);
    press(0x20);
    EXPECT_EQ(gHiddenFeatures, 1u) << "sequence 0 complete";

    // A wrong press in the middle starts over; it does not count as the first mask.
    for (u32 b : {0x10, 0x10, 0x40, 0x20, 0x40, 0x80, 0x20, 0x80, 0x20})
        press(b);
    // The misplaced 0x20 at the fourth press restarts the matching, and the presses after it do
    // not complete sequence 0.
    EXPECT_EQ(gHiddenFeatures, 1u);
    for (u32 b : {0x10, 0x10 | 0x08, 0x40, 0x40, 0x80, 0x20, 0x80, 0x20})
        press(b);
    EXPECT_EQ(gHiddenFeatures, 0u) << "extra bits in a press are allowed; a second completion switches it off";

    // A second eight-mask sequence sets gHiddenFeatures to 4 and also requests the credits after a
    // fade, with exit code 4.
    gModeAfterFade = 0;
    gPlayExitCode = 0;
    for (u32 b : {0x10, 0x20, 0x40, 0x80, 0x10, 0x20, 0x40, 0x80})
        press(b);
    EXPECT_EQ(gHiddenFeatures, 4u);
    EXPECT_EQ(gModeAfterFade, MODE_CREDITS);
    EXPECT_EQ(gPlayExitCode, 4);
}

TEST_F(PadTest, VibrationReachesTheJoystickOnlyWhenSwitchedOn)
{
    i32 slot = headless_joy_plug("Pad", PLAT_JOY_GAMEPAD, 2, 12);
    start();
    // Feedback values for the two motors, which reach the device only while gVibration is on.
    gPadFeedback[0] = 200;
    gPadFeedback[1] = 300;
    play();
    EXPECT_EQ(headless_joy_rumble(slot, 0), 0);
    gVibration = 1;
    play();
    EXPECT_EQ(headless_joy_rumble(slot, 0), 200);
    // 300 is clipped to 255 on the second motor.
    EXPECT_EQ(headless_joy_rumble(slot, 1), 255);
    // pad_reset stops the motors and sets the keyboard record's group byte to 127.
    pad_reset();
    play();
    EXPECT_EQ(headless_joy_rumble(slot, 0), 0);
    EXPECT_EQ(gPadRecords[0].group, 127);
}

}  // namespace
