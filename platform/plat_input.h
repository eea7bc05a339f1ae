#pragma once
// The input devices. The keyboard is 256 key bytes indexed by scan code;
// joysticks are read raw into an 80-byte state, so that the engine's own
// ranges, dead zone and bindings apply. Back ends: SDL and headless.
#include "platform/plat_guid.h"
#include "platform/plat_types.h"

// What a device read reports. Lost input comes back after an acquire; a
// device that is not acquired when polled has gone for good (unplugged).
enum PlatInputResult : i32 {
    PLAT_INPUT_OK,
    PLAT_INPUT_NO_EFFECT,  // the poll had nothing to do; the state is still readable
    PLAT_INPUT_LOST,
    PLAT_INPUT_NOT_ACQUIRED,
    PLAT_INPUT_ERROR,
};

// --- keyboard ----------------------------------------------------------------

// Scan codes (PC set 1; extended keys carry bit 0x80). Only those the engine
// names; the rest are numbers in the key tables.
enum KeyCode : u32 {
    KEY_ESCAPE = 1,
    KEY_BACKSPACE = 14,
    KEY_TAB = 15,
    KEY_O = 24,
    KEY_P = 25,
    KEY_RETURN = 28,
    KEY_A = 30,
    KEY_S = 31,
    KEY_BACKSLASH = 43,
    KEY_Z = 44,
    KEY_X = 45,
    KEY_C = 46,
    KEY_LALT = 56,
    KEY_SPACE = 57,
    KEY_F4 = 62,
    KEY_F6 = 64,
    KEY_F7 = 65,
    KEY_RALT = 184,
    KEY_UP = 200,
    KEY_PGUP = 201,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
    KEY_DOWN = 208,
    KEY_PGDN = 209,
};
constexpr u32 KEY_COUNT = 256;
constexpr u8 KEY_PRESSED = 0x80;  // a key byte with this bit is down

// Starts the input service; false when it cannot start.
bool plat_input_open();
void plat_input_close();

// The system keyboard; false when there is none.
bool plat_kbd_open();
void plat_kbd_close();
bool plat_kbd_acquire();
void plat_kbd_unacquire();
// The 256 key bytes; NOT_ACQUIRED while unacquired.
PlatInputResult plat_kbd_state(u8* keys);
// True when the attached keyboards can be listed (for the keyboard's name).
bool plat_kbd_enum();
// The key's own name ("Escape", "Up", "A", "OEM 102"); null for a code with
// no key. Single characters and "OEM" names are layout-dependent: the system
// name (plat_key_name_text) is the one to show for those.
const char* plat_key_object_name(u32 code);
// The system's name of the key under the current layout, at most size - 1
// characters; false when the system has none.
bool plat_key_name_text(u32 code, char* out, u32 size);

// --- joysticks -----------------------------------------------------------------

// A joystick's state as the engine reads it, 80 bytes.
struct JoyState {
    i32 axis[6];      // X, Y, Z, X rotation, Y rotation, Z rotation
    i32 slider[2];
    u32 pov[4];       // hundredths of a degree clockwise from up, JOY_POV_CENTRED when centred
    u8 button[32];    // KEY_PRESSED while down
};
static_assert(sizeof(JoyState) == 80);
// Byte offsets of the objects inside JoyState; axes and sliders are 0, 4 .. 28.
constexpr u32 JOY_OFFSET_AXIS_END = 32;
constexpr u32 JOY_OFFSET_BUTTONS = 48;
constexpr u32 JOY_POV_CENTRED = 0xFFFFFFFF;
constexpr u32 JOY_MAX_AXES = 8;     // six axes and two sliders
constexpr u32 JOY_MAX_BUTTONS = 32;
constexpr u32 JOY_MAX_POVS = 4;

// The device's sub-type as the system reports it.
enum PlatJoyType : u32 {
    PLAT_JOY_UNKNOWN,
    PLAT_JOY_GAMEPAD,
    PLAT_JOY_FLIGHT_STICK,
    PLAT_JOY_THROTTLE,
    PLAT_JOY_OTHER,  // wheels, dance mats, guitars and the like
};

constexpr u32 JOY_NAME_SIZE = 80;  // product names, at most 79 characters

struct PlatJoyInfo {
    Guid instance;  // data1 is the device's place in the enumeration
    Guid product;
    char name[JOY_NAME_SIZE];
    PlatJoyType type;
};

// The attached joysticks in order, at most `max`; returns how many.
i32 plat_joy_enum(PlatJoyInfo* out, i32 max);

enum PlatJoyObjectKind : u32 {
    JOY_OBJ_X_AXIS,
    JOY_OBJ_Y_AXIS,
    JOY_OBJ_Z_AXIS,
    JOY_OBJ_RX_AXIS,
    JOY_OBJ_RY_AXIS,
    JOY_OBJ_RZ_AXIS,
    JOY_OBJ_SLIDER,
    JOY_OBJ_BUTTON,
};

struct PlatJoyObject {
    PlatJoyObjectKind kind;
    u32 offset;  // inside JoyState
    char name[32];
};
constexpr u32 JOY_MAX_OBJECTS = JOY_MAX_AXES + JOY_MAX_BUTTONS;

struct PlatJoy;  // an open joystick

// Opens the joystick of an enumeration record; null when it cannot.
PlatJoy* plat_joy_open(const Guid& instance);
void plat_joy_close(PlatJoy* joy);
// The device's axes (in offset order) and then its buttons; returns how many.
i32 plat_joy_objects(PlatJoy* joy, PlatJoyObject* out, i32 max);
bool plat_joy_acquire(PlatJoy* joy);
void plat_joy_unacquire(PlatJoy* joy);
PlatInputResult plat_joy_poll(PlatJoy* joy);
PlatInputResult plat_joy_state(PlatJoy* joy, JoyState* out);
// The value range of the axis at `offset`, and the dead zone of the whole
// device in 1/10000 of each axis' travel. Until set, axes read raw
// (-32768..32767) with no dead zone.
void plat_joy_set_range(PlatJoy* joy, u32 offset, i32 min, i32 max);
void plat_joy_set_deadzone(PlatJoy* joy, u32 ten_thousandths);
// Motor strengths 0..255; ignored by a device without motors.
void plat_joy_rumble(PlatJoy* joy, u8 low, u8 high);

// --- shared by the back ends -----------------------------------------------------

struct PlatJoyRange {
    i32 min[JOY_MAX_AXES];
    i32 max[JOY_MAX_AXES];
    u32 deadzone;
};
void plat_joy_range_init(PlatJoyRange* range);
// Sets the range of the axis at a byte offset; other offsets are ignored.
void plat_joy_range_set(PlatJoyRange* range, u32 offset, i32 min, i32 max);
// Scales a raw axis value (-32768..32767) into the axis' range.
i32 plat_joy_scale(const PlatJoyRange& range, u32 axis, i32 raw);
// Axis index 0..5 is an axis, 6 and 7 the sliders.
void plat_joy_store_axis(JoyState* state, u32 axis, i32 value);
// The object list of a device with `axes` axes and `buttons` buttons.
// `button_name` may give a button its own name (true) or leave it numbered.
using PlatJoyButtonNamer = bool (*)(void* ctx, u32 button, char* out, u32 size);
i32 plat_joy_list_objects(u32 axes, u32 buttons, PlatJoyButtonNamer button_name, void* ctx, PlatJoyObject* out,
                          i32 max);
