/*
 * Tests the SDL input back end by pushing events onto SDL's queue and handing them to
 * plat_input_sdl_event through pump, then reading the results through the platform's keyboard and
 * joystick calls. SetUp starts the platform, the input service and the keyboard, and acquires the
 * keyboard. TearDown closes them in reverse order. Each test relies on that order: a key pushed
 * onto the queue shows in the keyboard state only after the next pump.
 */
#include "platform/plat_input.h"
#include "platform/plat_system.h"
#include "platform/sdl/plat_input_sdl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SdlInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plat_init());
        ASSERT_TRUE(plat_input_open());
        ASSERT_TRUE(plat_kbd_open());
        ASSERT_TRUE(plat_kbd_acquire());
    }
    void TearDown() override
    {
        plat_kbd_close();
        plat_input_close();
        plat_shutdown();
    }
    // The shell's event pump, as far as input is concerned.
    static void pump()
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            plat_input_sdl_event(e);
    }
    // Sets only the type, state and scancode. SDL_PushEvent returns 1 when the event is queued, so
    // a failed push stops the test instead of leaving a key silently unpressed.
    static void push_key(SDL_Scancode sc, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
};

TEST_F(SdlInput, KeyEventsReachTheKeyboardState)
{
    u8 keys[KEY_COUNT];
    push_key(SDL_SCANCODE_UP, true);
    pump();
    ASSERT_EQ(plat_kbd_state(keys), PLAT_INPUT_OK);
    EXPECT_EQ(keys[KEY_UP], KEY_PRESSED);

    // Scancodes paired with the index each must set in the keyboard state; the plain hexadecimal
    // indices are checked as given.
    const struct {
        SDL_Scancode sc;
        u32 code;
    } extended[] = {
        {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_ESCAPE, KEY_ESCAPE},
        {SDL_SCANCODE_F7, KEY_F7}, {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
    };
    for (const auto& k : extended) {
        push_key(k.sc, true);
        pump();
        // The result is not checked again; the first read above already returned PLAT_INPUT_OK.
        plat_kbd_state(keys);
        EXPECT_EQ(keys[k.code], KEY_PRESSED) << k.code;
    }

    push_key(SDL_SCANCODE_UP, false);
    pump();
    plat_kbd_state(keys);
    EXPECT_EQ(keys[KEY_UP], 0);

    // Passed straight to plat_input_sdl_event, bypassing the queue. Right Alt was pressed in the
    // loop and never released, so its entry reading 0 afterwards shows the focus loss released it.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    plat_input_sdl_event(focus);
    plat_kbd_state(keys);
    EXPECT_EQ(keys[0xB8], 0) << "losing the focus releases every key";

    plat_kbd_unacquire();
    EXPECT_EQ(plat_kbd_state(keys), PLAT_INPUT_NOT_ACQUIRED);
}

TEST_F(SdlInput, KeyNamesFromTheLayout)
{
    // Names come from the keyboard layout while video is up. Code 0 has no name, so the call
    // returns false.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    char name[64];
    ASSERT_TRUE(plat_key_name_text(KEY_A, name, sizeof name));
    EXPECT_STREQ(name, "A");
    ASSERT_TRUE(plat_key_name_text(KEY_UP, name, sizeof name));
    EXPECT_STREQ(name, "Up");
    EXPECT_FALSE(plat_key_name_text(0, name, sizeof name));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // With video quit, the name still comes back as "A".
    ASSERT_TRUE(plat_key_name_text(KEY_A, name, sizeof name));
    EXPECT_STREQ(name, "A") << "without a layout, the key's position name";
}

TEST_F(SdlInput, VirtualJoystickIsEnumeratedReadAndUnplugged)
{
    // A virtual gamepad with 6 axes, 15 buttons and 1 hat. The pump delivers its attach event
    // before enumeration.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    pump();
    PlatJoyInfo info[4];
    ASSERT_EQ(plat_joy_enum(info, 4), 1);
    EXPECT_EQ(info[0].type, PLAT_JOY_GAMEPAD);
    EXPECT_EQ(info[0].instance.data1, 0u);

    PlatJoy* joy = plat_joy_open(info[0].instance);
    ASSERT_NE(joy, nullptr);
    PlatJoyObject objects[JOY_MAX_OBJECTS];
    i32 n = plat_joy_objects(joy, objects, JOY_MAX_OBJECTS);
    // Axes come first, 4 bytes apart: axis 3 sits at 12, and object 6 is the first button.
    ASSERT_EQ(n, 6 + 15);
    EXPECT_EQ(objects[0].kind, JOY_OBJ_X_AXIS);
    EXPECT_EQ(objects[3].offset, 12u);
    EXPECT_EQ(objects[6].offset, JOY_OFFSET_BUTTONS);
    // Each axis's range is set by its offset, a * 4, to 0..255. Full right (32767) reads 255,
    // centre (0) reads 128, and full left reads 0.
    for (u32 a = 0; a < 6; a++)
        plat_joy_set_range(joy, a * 4, 0, 255);
    plat_joy_set_deadzone(joy, 1000);

    EXPECT_EQ(plat_joy_poll(joy), PLAT_INPUT_NOT_ACQUIRED) << "not acquired yet";
    ASSERT_TRUE(plat_joy_acquire(joy));
    SDL_Joystick* virt = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(virt, nullptr);
    SDL_JoystickSetVirtualAxis(virt, 0, 32767);
    SDL_JoystickSetVirtualAxis(virt, 1, 0);
    SDL_JoystickSetVirtualAxis(virt, 2, -32768);
    SDL_JoystickSetVirtualHat(virt, 0, SDL_HAT_RIGHT);
    SDL_JoystickSetVirtualButton(virt, 3, SDL_PRESSED);
    ASSERT_EQ(plat_joy_poll(joy), PLAT_INPUT_OK);
    JoyState s;
    ASSERT_EQ(plat_joy_state(joy, &s), PLAT_INPUT_OK);
    EXPECT_EQ(s.axis[0], 255);
    EXPECT_EQ(s.axis[1], 128);
    EXPECT_EQ(s.axis[2], 0);
    // The hat pushed right reads 9000. The gamepad has no second hat, so pov[1] stays centred.
    EXPECT_EQ(s.pov[0], 9000u);
    EXPECT_EQ(s.pov[1], JOY_POV_CENTRED);
    EXPECT_EQ(s.button[3], KEY_PRESSED);
    EXPECT_EQ(s.button[2], 0);
    plat_joy_rumble(joy, 10, 20);  // a virtual device has no motors; nothing breaks

    // After detaching and pumping, polling reports the stick as not acquired and it cannot be
    // acquired again.
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    pump();
    EXPECT_EQ(plat_joy_poll(joy), PLAT_INPUT_NOT_ACQUIRED) << "unplugged";
    EXPECT_FALSE(plat_joy_acquire(joy));
    plat_input_close();  // the service may go before its devices
    plat_joy_close(joy);
}

}  // namespace
