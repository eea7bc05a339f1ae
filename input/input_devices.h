#pragma once
// The input devices: the keyboard and every attached joystick, read once a
// frame, and how many frames each key and joystick button has been held.
#include "core/list.h"
#include "input/input_bindings.h"
#include "platform/plat_input.h"

// Joystick flags: 0 means the device is unusable; otherwise one kind bit.
constexpr u32 JOY_KIND_TRADITIONAL = 1;
constexpr u32 JOY_KIND_GAMEPAD = 2;
constexpr u32 JOY_KIND_FLIGHT_STICK = 8;
constexpr u32 JOY_KIND_OTHER = 16;
constexpr u32 JOY_KIND_RUDDER = 32;
constexpr u32 JOY_FLAG_ANALOG = 1u << 30;    // the flick detector saw an analog stick
constexpr u32 JOY_FLAG_RELEASED = 1u << 31;  // waiting to be acquired again

// Axis selectors: the axis' byte offset in JoyState, inverted, or none.
constexpr u32 AXIS_OFFSET_MASK = 0x0FFFFFFF;
constexpr u32 AXIS_INVERTED = 1u << 30;
constexpr u32 AXIS_UNASSIGNED = 1u << 31;
enum AxisSelector : u32 { AXIS_X1, AXIS_Y1, AXIS_X2, AXIS_Y2, AXIS_SELECTORS };

struct JoystickDevice {
    ListNode link;  // first, so a list node is its record
    PlatJoy* device;
    JoyState state;  // of the last poll
    u32 axis[AXIS_SELECTORS];
    u32 button_counts[JOY_MAX_BUTTONS];
    BindingMap map;
    u32 flags;
    i32 analog_x;  // 0..255, 128 centred
    i32 analog_y;
    char instance_text[12];
    char product_name[JOY_NAME_SIZE];
    Guid instance_guid;
    Guid product_guid;
    bool numbered;  // the instance number is not the first
    i32 flick_x[3];
    i32 flick_y[3];
    i32 flick_newest;
};

// Where lost input asks to be acquired again: the game window's message
// (its argument 1), handled on a later pass of the main loop.
using InputPostFn = void (*)(u32 wparam);

struct InputBlock {
    InputPostFn post;
    bool started;      // the input service is open
    bool keyboard;     // the keyboard device exists
    u32 joystick_kinds;
    char keyboard_name[16];
    u8 keys[KEY_COUNT];  // the keyboard state of the last poll
};

extern InputBlock gInput;
extern ListHead gJoystickList;
// Frames each key has been held, 0 while up. A reader may store a negative
// value to hold off the next positive count.
extern i32 KeyHeldCounts[KEY_COUNT];

// The joystick list in order.
JoystickDevice* input_first_joystick();
JoystickDevice* input_next_joystick(const JoystickDevice* joy);

// What input_find_pressed_device reports for the keyboard.
inline JoystickDevice* const kPressedKeyboard = reinterpret_cast<JoystickDevice*>(~uintptr_t{0});

// True when the input service and the keyboard started (joysticks are optional).
bool input_init(InputPostFn post);
// 0 acquires every device, 1 releases them (deactivation).
void input_set_acquired(i32 release);
// Reads the keyboard's 256 bytes into `keys` and each joystick into its
// record (`joy_state` is not written); false when the keyboard read fails.
bool input_poll_devices(u8* keys, u8* joy_state);
// Counts held frames of every key and joystick button; `joy_state` is not
// read. In the menus (every mode but play) joystick buttons and the stick
// also count as Return, Escape and the arrow keys.
void input_update_held(const u8* keys, const u8* joy_state, bool menus);
// Forgets the one-shot keys' previous counts (start-up).
void input_reset_latches();
void input_set_axis_range(JoystickDevice* joy, i32 min, i32 max, u32 deadzone);
// The key's display name, at most size - 1 characters ("" for no key).
void input_key_name(u32 code, char* out, u32 size);
// "BUTTON n", n counted from 1.
void input_button_name(u32 index, char* out, u32 size);
// kPressedKeyboard when a key is down (neither Alt held), else the first
// joystick with a button down, else null.
JoystickDevice* input_find_pressed_device();
// Without a joystick: the lowest scan code down (neither Alt held). With
// one: the first button down on the first joystick that has one. -1 for none.
i32 input_find_pressed_index(const JoystickDevice* joy);
void input_release();

// The axis of `state` that a selector names; false when the selector is
// unassigned or its offset is not one of the eight axes (it comes from the
// settings text).
bool input_axis_value(const JoyState& state, u32 selector, i32* value);
// The pad record of a device (keyboard null), or null when it has none.
struct PadRecord;
PadRecord* input_pad_record(const JoystickDevice* joy);
// Sends each joystick's pad-record motor bytes to it.
void input_send_feedback();
