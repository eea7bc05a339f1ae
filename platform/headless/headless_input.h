#pragma once
// Scripting the headless input devices: tests press keys, plug joysticks in
// and out, move their axes and make devices fail, frame by frame.
#include "platform/plat_input.h"

// No joysticks, the service and the keyboard working, every key up.
void headless_input_reset();
void headless_input_fail_open(bool failing);
void headless_kbd_set_present(bool present);
void headless_kbd_fail_enum(bool failing);
void headless_key(u32 code, bool down);
void headless_keys_release_all();
// The keyboard loses its acquisition: reads give LOST until it is acquired again.
void headless_kbd_lose();

// Plugs a joystick in; returns its slot (slots are not reused), -1 when full.
// A gamepad's buttons 7, 6, 4 and 5 are named as start, select, left and
// right shoulder, the way a controller mapping names them.
i32 headless_joy_plug(const char* name, PlatJoyType type, u32 axes, u32 buttons);
void headless_joy_unplug(i32 slot);
// Raw axis values -32768..32767, by axis index (0 X .. 5 Z rotation, 6 and 7 sliders).
void headless_joy_axis(i32 slot, u32 axis, i32 raw);
void headless_joy_button(i32 slot, u32 button, bool down);
void headless_joy_pov(i32 slot, u32 pov, u32 hundredths);
// Open handles of the device lose acquisition: polls give LOST until acquired again.
void headless_joy_lose(i32 slot);
void headless_joy_fail_open(i32 slot, bool failing);
void headless_joy_fail_acquire(i32 slot, bool failing);
// The last motor strengths sent to the device (motor 0 low, 1 high).
u8 headless_joy_rumble(i32 slot, u32 motor);
