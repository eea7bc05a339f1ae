// Counting held frames: keys, joystick analog values and buttons, and the
// one-shot keys that menus step with.
#include "input/input_devices.h"

#include <algorithm>
#include <cstdlib>

// A latched key reads 1 on the first frame of a press and 0 while it stays
// down: the latch keeps the previous count, and a count that follows a
// non-zero one is dropped.
struct KeyLatch {
    u32 code;
    i32 previous;
};

static KeyLatch sEscapeLatch = {KEY_ESCAPE, 0};
static KeyLatch sMenuLatches[] = {
    {KEY_RETURN, 0}, {KEY_DOWN, 0}, {KEY_UP, 0}, {KEY_LEFT, 0}, {KEY_RIGHT, 0},
};

void input_reset_latches()
{
    sEscapeLatch.previous = 0;
    for (KeyLatch& l : sMenuLatches)
        l.previous = 0;
}

static void latch(KeyLatch& l)
{
    i32& count = KeyHeldCounts[l.code];
    if (l.previous != 0) {
        l.previous = count;
        count = 0;
    } else {
        l.previous = count;
    }
}

static i32 axis_or(const JoyState& state, u32 selector, i32 fallback)
{
    i32 v;
    return input_axis_value(state, selector, &v) ? v : fallback;
}

static void update_analog(JoystickDevice* j)
{
    i32 v;
    if (!input_axis_value(j->state, j->axis[AXIS_X1], &v) || !input_axis_value(j->state, j->axis[AXIS_Y1], &v)) {
        j->analog_x = 128;
        j->analog_y = 128;
        return;
    }
    // 64-bit sums: before a range is set the axes read raw.
    auto primary = [&](u32 sel) -> i64 {
        i64 a = axis_or(j->state, sel, 128);
        return (sel & AXIS_INVERTED) ? 255 - a : a;
    };
    auto secondary = [&](u32 sel) -> i64 {
        i64 a = axis_or(j->state, sel, 128);
        return (sel & AXIS_INVERTED) ? 128 - a : a - 128;
    };
    i64 x = primary(j->axis[AXIS_X1]);
    i64 y = primary(j->axis[AXIS_Y1]);
    if (input_axis_value(j->state, j->axis[AXIS_X2], &v) && input_axis_value(j->state, j->axis[AXIS_Y2], &v)) {
        x += secondary(j->axis[AXIS_X2]);
        y += secondary(j->axis[AXIS_Y2]);
    }
    j->analog_x = static_cast<i32>(std::clamp<i64>(x, 0, 255));
    j->analog_y = static_cast<i32>(std::clamp<i64>(y, 0, 255));
}

// A digital pad jumps between the extremes: three stored samples far apart
// from each other. A stick moved by hand leaves samples close together.
static void update_flick(JoystickDevice* j)
{
    i32 s = j->analog_x + j->analog_y;
    i32 i = j->flick_newest;
    i32 before = (i + 2) % 3;
    if (std::abs(s - (j->flick_x[i] + j->flick_y[i])) > 6 &&
        std::abs(s - (j->flick_x[before] + j->flick_y[before])) > 6) {
        i = (i + 1) % 3;
        j->flick_newest = i;
        j->flick_x[i] = j->analog_x;
        j->flick_y[i] = j->analog_y;
    }
    i32 s0 = j->flick_x[0] + j->flick_y[0];
    i32 s1 = j->flick_x[1] + j->flick_y[1];
    i32 s2 = j->flick_x[2] + j->flick_y[2];
    if (std::abs(s0 - s1) > 96 && std::abs(s1 - s2) > 96 && std::abs(s0 - s2) > 96)
        j->flags &= ~JOY_FLAG_ANALOG;
    else
        j->flags |= JOY_FLAG_ANALOG;
}

static bool button_held(const JoystickDevice* j, u32 code)
{
    return code <= BIND_BUTTON_LAST && j->button_counts[code] > 0;
}

void input_update_held(const u8* keys, const u8* joy_state, bool menus)
{
    bool alt = (keys[KEY_LALT] & KEY_PRESSED) || (keys[KEY_RALT] & KEY_PRESSED);
    bool any_down = false;
    for (u32 c = 0; c < KEY_COUNT; c++) {
        bool down = keys[c] & KEY_PRESSED;
        any_down = any_down || down;
        KeyHeldCounts[c] = down && !alt ? KeyHeldCounts[c] + 1 : 0;
    }
    latch(sEscapeLatch);
    // While a key is down the keyboard rules: joysticks wait, and Return and
    // the arrows count up as long as they are held.
    if (any_down)
        return;

    for (JoystickDevice* j = input_first_joystick(); j; j = input_next_joystick(j)) {
        if (j->flags == 0 || (j->flags & JOY_FLAG_RELEASED))
            continue;
        update_analog(j);
        update_flick(j);
        for (u32 b = 0; b < JOY_MAX_BUTTONS; b++)
            j->button_counts[b] = j->state.button[b] ? j->button_counts[b] + 1 : 0;
        if (menus) {
            if (button_held(j, j->map.code[7]))
                KeyHeldCounts[KEY_RETURN]++;
            if (button_held(j, j->map.code[6]))
                KeyHeldCounts[KEY_ESCAPE]++;
            if (j->analog_y < 64)
                KeyHeldCounts[KEY_UP]++;
            if (j->analog_y > 191)
                KeyHeldCounts[KEY_DOWN]++;
            if (j->analog_x > 191)
                KeyHeldCounts[KEY_RIGHT]++;
            if (j->analog_x < 64)
                KeyHeldCounts[KEY_LEFT]++;
        }
    }
    for (KeyLatch& l : sMenuLatches)
        latch(l);
}
