#pragma once
// Key bindings: which key, joystick button or stick direction gives each of
// the 14 actions, the defaults, and the settings text that keeps them.
#include "platform/plat_types.h"

struct JoystickDevice;

constexpr u32 INPUT_ACTIONS = 14;

// A device's 14 codes. Keyboard codes are scan codes 0..255; joystick codes
// 0..31 are buttons and 32..35 stick directions. Anything larger is
// unassigned.
struct BindingMap {
    u32 code[INPUT_ACTIONS];
};
static_assert(sizeof(BindingMap) == 56);

constexpr u32 BIND_UNASSIGNED = 0xFFFFFFFF;
constexpr u32 BIND_KEY_LAST = 255;
constexpr u32 BIND_BUTTON_LAST = 31;
constexpr u32 BIND_STICK_LEFT = 32;   // x below 64
constexpr u32 BIND_STICK_RIGHT = 33;  // x above 192
constexpr u32 BIND_STICK_UP = 34;     // y below 64
constexpr u32 BIND_STICK_DOWN = 35;   // y above 192
constexpr u32 BIND_JOY_LAST = 35;

// The pad bit each action sets.
extern const u16 kActionPadBits[INPUT_ACTIONS];

extern BindingMap gKeyboardMap;
extern BindingMap gKeyboardDefaults;
extern BindingMap gJoystickDefaults;

// Sets the defaults, then loads every device's bindings, saving those that
// do not load.
void input_init_bindings();
// Keyboard (null): the defaults. A joystick: finds its axes, takes the
// joystick defaults and binds its named buttons.
void input_set_default_bindings(JoystickDevice* joy);
// Binds an action; whichever action had the code gets the action's old one.
void input_bind_action(JoystickDevice* joy, u32 action, u32 code);
// Writes "InputDevice Keyboard" or "InputDevice <product> <n>"; false when
// the settings store refuses it.
bool input_save_bindings(JoystickDevice* joy);
// False when the value is missing or a field does not parse; the codes read
// before that field stay.
bool input_load_bindings(JoystickDevice* joy);

// The settings text of a device's bindings, and its reader; the loader and
// the saver use these, and so does the fuzz target. `text` holds at least
// INPUT_BINDING_TEXT_SIZE bytes.
constexpr u32 INPUT_BINDING_TEXT_SIZE = 128;
void input_format_bindings(const JoystickDevice* joy, const BindingMap& map, u8 group, char* text);
// Parses into `selectors` (four, joystick only; written only when all four
// parse), `map` (slot by slot) and `group` (127 when it does not parse);
// false at the first field before the group that does not parse.
bool input_parse_bindings(const char* text, bool joystick, BindingMap* map, u32* selectors, u8* group);
