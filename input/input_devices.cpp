// The input devices: start-up, acquisition, the per-frame read, names and
// shut-down. Counting held frames is input_held.cpp.
#include "input/input_devices.h"

#include "input/pad.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps the global input state: input_init opens the platform service, builds the joystick list,
// opens the keyboard, sizes the pad-record array at one record per device and loads the bindings.
// input_poll_devices then reads every device each frame, and input_release tears it all down.
// Joysticks live in gJoystickList as heap records whose list node is their first member, so a node
// pointer is the record pointer. A joystick with flags 0 can no longer be read, and
// JOY_FLAG_RELEASED marks one waiting to be acquired again, which the poll asks for through the
// posted message. A device's pad-record index is its list position plus one; the keyboard takes
// index 0.
InputBlock gInput;
ListHead gJoystickList;
i32 KeyHeldCounts[KEY_COUNT];

// Valid because link is JoystickDevice's first member; a null node gives null, which ends every
// loop over the list.
static JoystickDevice* joy_of(ListNode* node)
{
    return reinterpret_cast<JoystickDevice*>(node);
}

JoystickDevice* input_first_joystick()
{
    return joy_of(gJoystickList.first);
}

JoystickDevice* input_next_joystick(const JoystickDevice* j)
{
    return joy_of(j->link.next);
}

// Asks for the devices to be acquired again through the callback given to input_init; with no
// callback it does nothing.
static void post_reacquire()
{
    if (gInput.post)
        gInput.post(1);
}

// Platform types that are not listed count as traditional, and a throttle sets the rudder bit.
static u32 kind_bit(PlatJoyType type)
{
    switch (type) {
    case PLAT_JOY_GAMEPAD:
        return JOY_KIND_GAMEPAD;
    case PLAT_JOY_FLIGHT_STICK:
        return JOY_KIND_FLIGHT_STICK;
    case PLAT_JOY_THROTTLE:
        return JOY_KIND_RUDDER;
    case PLAT_JOY_OTHER:
        return JOY_KIND_OTHER;
    default:
        return JOY_KIND_TRADITIONAL;
    }
}

// A joystick that can no longer be read reads centred with nothing held.
static void joy_kill(JoystickDevice* j)
{
    j->flags = 0;
    j->state = {};
    j->analog_x = 128;
    j->analog_y = 128;
    std::memset(j->button_counts, 0, sizeof j->button_counts);
}

// Opens at most 16 reported joysticks and appends each in enumeration order, which fixes its
// pad-record index. The instance number is the low four bits of data1 in the instance GUID: data1
// 0x23 gives number 3, text "4" and numbered true. Acquisition runs in a second pass. A joystick
// that fails it stays in the list, closed and killed, so it still has a pad record.
static void enumerate_joysticks()
{
    PlatJoyInfo infos[16];
    i32 n = plat_joy_enum(infos, 16);
    for (i32 i = 0; i < n; i++) {
        PlatJoy* device = plat_joy_open(infos[i].instance);
        if (!device)
            continue;
        JoystickDevice* j = new JoystickDevice{};
        j->device = device;
        for (u32& a : j->axis)
            a = BIND_UNASSIGNED;
        j->analog_x = 128;
        j->analog_y = 128;
        list_append(&gJoystickList, &j->link);
        u32 number = infos[i].instance.data1 & 15;
        std::snprintf(j->instance_text, sizeof j->instance_text, "%u", number + 1);
        j->numbered = number != 0;
        std::snprintf(j->product_name, sizeof j->product_name, "%s", infos[i].name);
        j->instance_guid = infos[i].instance;
        j->product_guid = infos[i].product;
        j->flags = kind_bit(infos[i].type);
        gInput.joystick_kinds |= j->flags;
    }
    for (JoystickDevice* j = input_first_joystick(); j; j = input_next_joystick(j)) {
        if (!plat_joy_acquire(j->device)) {
            plat_joy_close(j->device);
            j->device = nullptr;
            joy_kill(j);
        }
    }
}

// gPadCount is one plus the listed joysticks, including those killed at acquisition; two joysticks
// give three records. Held counts and latches are cleared before the bindings load, because
// loading fills the joystick maps that reading uses.
bool input_init(InputPostFn post)
{
    if (gInput.started)
        input_release();
    gInput = {};
    gInput.post = post;
    if (!plat_input_open())
        return false;
    gInput.started = true;
    enumerate_joysticks();

    if (!plat_kbd_open())
        return false;
    gInput.keyboard = true;
    plat_kbd_acquire();
    if (plat_kbd_enum())
        std::snprintf(gInput.keyboard_name, sizeof gInput.keyboard_name, "Keyboard");

    std::free(gPadRecords);
    gPadCount = 1;
    for (JoystickDevice* j = input_first_joystick(); j; j = input_next_joystick(j))
        gPadCount++;
    gPadRecords = static_cast<PadRecord*>(std::calloc(gPadCount, sizeof(PadRecord)));
    if (!gPadRecords) {
        gPadCount = 0;
        return false;
    }
    std::memset(KeyHeldCounts, 0, sizeof KeyHeldCounts);
    input_reset_latches();
    input_init_bindings();
    return true;
}

// Only joysticks marked released are acquired again. A failed attempt keeps the flag, so the next
// poll posts again. Dead joysticks (flags 0) are never touched.
void input_set_acquired(i32 release)
{
    if (release == 0) {
        if (gInput.keyboard)
            plat_kbd_acquire();
        for (JoystickDevice* j = input_first_joystick(); j; j = input_next_joystick(j)) {
            if ((j->flags & JOY_FLAG_RELEASED) && plat_joy_acquire(j->device))
                j->flags &= ~JOY_FLAG_RELEASED;
        }
    } else {
        if (gInput.keyboard)
            plat_kbd_unacquire();
        for (JoystickDevice* j = input_first_joystick(); j; j = input_next_joystick(j)) {
            if (j->flags != 0 && !(j->flags & JOY_FLAG_RELEASED)) {
                plat_joy_unacquire(j->device);
                j->flags |= JOY_FLAG_RELEASED;
            }
        }
    }
}

// A lost keyboard posts a reacquire and returns false before any joystick is read. A poll that
// reports no effect still reads the state.
bool input_poll_devices(u8* keys, u8* joy_state)
{
    if (!gInput.keyboard)
        return false;
    PlatInputResult r = plat_kbd_state(keys);
    if (r == PLAT_INPUT_LOST)
        post_reacquire();
    if (r != PLAT_INPUT_OK)
        return false;
    std::memcpy(gInput.keys, keys, KEY_COUNT);

    for (JoystickDevice* j = input_first_joystick(); j; j = input_next_joystick(j)) {
        if (j->flags == 0)
            continue;
        if (j->flags & JOY_FLAG_RELEASED) {
            post_reacquire();
            continue;
        }
        r = plat_joy_poll(j->device);
        if (r == PLAT_INPUT_OK || r == PLAT_INPUT_NO_EFFECT)
            r = plat_joy_state(j->device, &j->state);
        if (r == PLAT_INPUT_LOST) {
            j->flags |= JOY_FLAG_RELEASED;
            post_reacquire();
        } else if (r != PLAT_INPUT_OK) {
            // Unplugged, or a read that failed: the joystick is gone for good.
            joy_kill(j);
        }
    }
    return true;
}

// Does nothing for the keyboard (null) or a closed joystick. Every object that is not a button
// gets the range, then the device gets the deadzone.
void input_set_axis_range(JoystickDevice* joy, i32 min, i32 max, u32 deadzone)
{
    if (!joy || !joy->device)
        return;
    PlatJoyObject objects[JOY_MAX_OBJECTS];
    i32 n = plat_joy_objects(joy->device, objects, JOY_MAX_OBJECTS);
    for (i32 i = 0; i < n; i++) {
        if (objects[i].kind != JOY_OBJ_BUTTON)
            plat_joy_set_range(joy->device, objects[i].offset, min, max);
    }
    plat_joy_set_deadzone(joy->device, deadzone);
}

// For one-character names and OEM keys the layout text is tried first; when it fails, the object
// name is used.
void input_key_name(u32 code, char* out, u32 size)
{
    if (size == 0)
        return;
    const char* name = plat_key_object_name(code);
    if (!name) {
        out[0] = '\0';
        return;
    }
    // Letters, digits, punctuation and "OEM" keys move with the layout.
    bool layout_key = std::strlen(name) == 1 || std::strncmp(name, "OEM", 3) == 0;
    if (layout_key && plat_key_name_text(code, out, size))
        return;
    std::snprintf(out, size, "%s", name);
}

void input_button_name(u32 index, char* out, u32 size)
{
    std::snprintf(out, size, "BUTTON %u", index + 1);
}

static bool alt_down(const u8* keys)
{
    return (keys[KEY_LALT] & KEY_PRESSED) || (keys[KEY_RALT] & KEY_PRESSED);
}

// While either Alt is held no key counts as down, so an Alt combination is never picked up.
static i32 first_key_down()
{
    if (alt_down(gInput.keys))
        return -1;
    for (u32 c = 0; c < KEY_COUNT; c++) {
        if (gInput.keys[c] & KEY_PRESSED)
            return static_cast<i32>(c);
    }
    return -1;
}

static i32 first_button_down(const JoystickDevice* j)
{
    for (u32 b = 0; b < JOY_MAX_BUTTONS; b++) {
        if (j->state.button[b])
            return static_cast<i32>(b);
    }
    return -1;
}

JoystickDevice* input_find_pressed_device()
{
    if (first_key_down() >= 0)
        return kPressedKeyboard;
    for (JoystickDevice* j = input_first_joystick(); j; j = input_next_joystick(j)) {
        if (first_button_down(j) >= 0)
            return j;
    }
    return nullptr;
}

i32 input_find_pressed_index(const JoystickDevice* joy)
{
    if (!joy)
        return first_key_down();
    for (JoystickDevice* j = input_first_joystick(); j; j = input_next_joystick(j)) {
        if (i32 b = first_button_down(j); b >= 0)
            return b;
    }
    return -1;
}

// The loop always takes the list head, unlinks it and deletes it until the list is empty. Only
// live joysticks that are not released are unacquired before they are closed.
void input_release()
{
    // The service goes first, as on the original system; the platform keeps
    // the device handles safe to close after it.
    if (gInput.started)
        plat_input_close();
    gInput.started = false;
    if (gInput.keyboard) {
        plat_kbd_unacquire();
        plat_kbd_close();
        gInput.keyboard = false;
    }
    while (JoystickDevice* j = joy_of(gJoystickList.first)) {
        if (j->device) {
            if (j->flags != 0 && !(j->flags & JOY_FLAG_RELEASED))
                plat_joy_unacquire(j->device);
            plat_joy_close(j->device);
        }
        list_unlink(&gJoystickList, &j->link);
        delete j;
    }
}

// Offsets step by four bytes: indices 0..5 read state.axis, and 6 and 7 read state.slider, so
// offset 28 gives slider[1]. The inverted bit is left to the caller.
bool input_axis_value(const JoyState& state, u32 selector, i32* value)
{
    if (selector & AXIS_UNASSIGNED)
        return false;
    u32 offset = selector & AXIS_OFFSET_MASK;
    if (offset >= JOY_OFFSET_AXIS_END || offset % 4 != 0)
        return false;
    u32 i = offset / 4;
    *value = i < 6 ? state.axis[i] : state.slider[i - 6];
    return true;
}

// Walks the list to find the position. A joystick that is not listed runs past gPadCount and gets
// null.
PadRecord* input_pad_record(const JoystickDevice* joy)
{
    u32 index = 0;
    if (joy) {
        index = 1;
        for (ListNode* n = gJoystickList.first; n && joy_of(n) != joy; n = n->next)
            index++;
    }
    return gPadRecords && index < gPadCount ? &gPadRecords[index] : nullptr;
}

// Skips records that are missing and joysticks that are closed, dead or released.
void input_send_feedback()
{
    for (JoystickDevice* j = input_first_joystick(); j; j = input_next_joystick(j)) {
        const PadRecord* rec = input_pad_record(j);
        if (rec && j->device && j->flags != 0 && !(j->flags & JOY_FLAG_RELEASED))
            plat_joy_rumble(j->device, rec->motor[0], rec->motor[1]);
    }
}
