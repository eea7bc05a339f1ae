// From held keys and buttons to the pad records, once per frame of play;
// and the fixed menu keys.
#include "input/input_devices.h"
#include "input/pad.h"

namespace {

// Turns held counts into pad records each frame. pad_read_records writes record 0 from the
// keyboard bindings and the fixed keys, then one record per listed joystick in list order.
// input_read_menu_keys builds the menu word straight from a fixed key table. Both read
// KeyHeldCounts and each joystick's button_counts and analog values, so input_update_held has to
// run earlier in the frame, and pad_merge reads the records afterwards.
struct FixedKey {
    u32 code;
    u16 bit;
};

// The keys that keep their meaning whatever the bindings say.
constexpr u32 kFixedKeys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_RETURN, KEY_ESCAPE};

// While paused, on the first frame of a press.
constexpr FixedKey kPausedKeys[] = {
    {KEY_UP, 0x0010},     {KEY_DOWN, 0x0040},   {KEY_LEFT, 0x0080},      {KEY_RIGHT, 0x0020},
    {KEY_RETURN, 0x4000}, {KEY_ESCAPE, 0x1000}, {KEY_BACKSPACE, 0x1000},
};

// Menus, while held.
constexpr FixedKey kMenuKeys[] = {
    {KEY_UP, 0x0010},    {KEY_DOWN, 0x0040},      {KEY_LEFT, 0x0080}, {KEY_RIGHT, 0x0020},
    {KEY_RETURN, 0x4000}, {KEY_SPACE, 0x8000},    {KEY_C, 0x2000},    {KEY_TAB, 0x0008},
    {KEY_BACKSLASH, 0x0001}, {KEY_A, 0x0400},     {KEY_S, 0x0800},    {KEY_ESCAPE, 0x1000},
};

bool is_fixed_key(u32 code)
{
    for (u32 k : kFixedKeys) {
        if (k == code)
            return true;
    }
    return false;
}

bool key_held(u32 code)
{
    return code <= BIND_KEY_LAST && KeyHeldCounts[code] > 0;
}

// Mode 2 skips the bindings. Mode 1 skips bound fixed keys and sets their paused bits only on a
// count of exactly 1, the first frame. In play a held Escape gives PAD_START; otherwise a
// first-frame Return with a dialogue open adds 0x8000 and drops the 0x4000 bit when action 7 is
// bound to Return.
u16 keyboard_buttons(i32 mode, bool dialogue_open)
{
    u16 buttons = 0;
    if (mode != 2) {
        for (u32 a = 0; a < INPUT_ACTIONS; a++) {
            u32 code = gKeyboardMap.code[a];
            if (mode == 1 && is_fixed_key(code))
                continue;
            if (key_held(code))
                buttons |= kActionPadBits[a];
        }
    }
    if (mode == 1) {
        for (const FixedKey& k : kPausedKeys) {
            if (KeyHeldCounts[k.code] == 1)
                buttons |= k.bit;
        }
    }
    if (mode == 0) {
        if (KeyHeldCounts[KEY_ESCAPE] != 0) {
            buttons |= PAD_START;
        } else if (dialogue_open && KeyHeldCounts[KEY_RETURN] == 1) {
            // Return pages the dialogue box; it must not also act as the
            // action bound to it.
            buttons |= 0x8000;
            if (gKeyboardMap.code[7] == KEY_RETURN)
                buttons &= ~0x4000;
        }
    }
    return buttons;
}

// Buttons count whenever they are held. The four stick codes count only when the stick is not
// analog, so an analog value of 40 on x sets the left binding only on a digital pad.
bool joystick_code_held(const JoystickDevice* j, u32 code, bool analog)
{
    if (code <= BIND_BUTTON_LAST)
        return j->button_counts[code] > 0;
    if (analog)
        return false;
    switch (code) {
    case BIND_STICK_LEFT:
        return j->analog_x < 64;
    case BIND_STICK_RIGHT:
        return j->analog_x > 192;
    case BIND_STICK_UP:
        return j->analog_y < 64;
    case BIND_STICK_DOWN:
        return j->analog_y > 192;
    default:
        return false;
    }
}

void read_joystick(const JoystickDevice* j, PadRecord* rec)
{
    rec->buttons = 0;
    if (j->flags == 0 || (j->flags & JOY_FLAG_RELEASED)) {
        rec->analog_x = 128;
        rec->analog_y = 128;
        rec->analog = 0;
        return;
    }
    rec->analog_x = static_cast<u8>(j->analog_x);
    rec->analog_y = static_cast<u8>(j->analog_y);
    rec->analog = (j->flags & JOY_FLAG_ANALOG) ? 1 : 0;
    for (u32 a = 0; a < INPUT_ACTIONS; a++) {
        if (joystick_code_held(j, j->map.code[a], rec->analog))
            rec->buttons |= kActionPadBits[a];
    }
}

}  // namespace

// Joysticks past gPadCount - 1 get no record.
void pad_read_records(i32 mode, bool dialogue_open)
{
    if (!gPadRecords)
        return;
    gPadRecords[0].buttons = keyboard_buttons(mode, dialogue_open);
    u32 index = 1;
    for (const JoystickDevice* j = input_first_joystick(); j && index < gPadCount; j = input_next_joystick(j))
        read_joystick(j, &gPadRecords[index++]);
}

// The edges are taken against gMenuPrevious, which only input_update_raw_edges and pad_clear_edges
// change.
void input_read_menu_keys()
{
    u32 raw = 0;
    for (const FixedKey& k : kMenuKeys) {
        if (KeyHeldCounts[k.code] > 0)
            raw |= k.bit;
    }
    gMenuButtons = raw;
    gPadButtons = raw;
    gMenuPressed = raw & ~gMenuPrevious;
    gMenuReleased = gMenuPrevious & ~raw;
}
