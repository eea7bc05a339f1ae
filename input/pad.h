#pragma once
// The virtual pad that play, menus and scripts read: one button word built
// from every device (or a demo recording), an analog stick, camera-relative
// direction bits, and the edges of the button words.
#include "platform/plat_types.h"

// One per device, keyboard first.
struct PadRecord {
    u16 buttons;
    u8 analog_x;  // 128 centred
    u8 analog_y;
    u8 analog;    // 1 when the device's stick reports analog values
    u8 group;     // saved with the bindings; 127 lets every button group pass
    u8 motor[2];  // vibration strengths (low, high) for the device
};
static_assert(sizeof(PadRecord) == 8);

// Pad bits.
constexpr u32 PAD_SELECT = 0x0001;
constexpr u32 PAD_START = 0x0008;
constexpr u32 PAD_UP = 0x0010;
constexpr u32 PAD_RIGHT = 0x0020;
constexpr u32 PAD_DOWN = 0x0040;
constexpr u32 PAD_LEFT = 0x0080;
constexpr u32 PAD_DIRECTIONS = 0x00F0;
// Camera-relative directions, set when the stick is pushed far enough.
constexpr u32 PAD_AHEAD = 0x10000;
constexpr u32 PAD_BEHIND = 0x20000;
constexpr u32 PAD_SIDE_A = 0x40000;
constexpr u32 PAD_SIDE_B = 0x80000;

extern PadRecord* gPadRecords;  // allocated by input_init
extern u32 gPadCount;

extern u32 gPadButtons;
extern u32 gPadPressed;
extern u32 gPadReleased;
extern u32 gPadPrevious;
// The raw button word (the menus build it from fixed keys) and its edges.
extern u32 gMenuButtons;
extern u32 gMenuPressed;
extern u32 gMenuReleased;
extern u32 gMenuPrevious;
// The stick: words -8192..8128 (published inverted by input_update_edges),
// direction in 4096ths of a turn, magnitude 0..181.
extern i32 gPadStickX;
extern i32 gPadStickY;
extern u16 gPadStickDirection;
extern i32 gPadStickMagnitude;
// 0 before the first update, then 3; 2 when a digital direction was pressed.
extern u32 gPadSourceState;
extern u16 gPadCameraYaw;
// Vibration requests: word 0 the low motor, word 1 the high motor (0..255).
extern u32 gPadFeedback[3];
// Non-zero when pad vibration is switched on in the options.
extern u32 gVibration;

bool pad_init();
// Every record's group byte = 127; the vibration requests are dropped.
void pad_reset();
// Fills the pad records from the held keys and the joysticks: mode 0 in
// play, 1 while paused (fixed keys give fixed bits), 2 without the keyboard
// bindings. In play, Return pages an open dialogue box instead of acting as
// the action bound to it.
void pad_read_records(i32 mode, bool dialogue_open);
// The raw word from fixed keys (menus); it becomes gPadButtons too.
void input_read_menu_keys();
// Merges the records (or the next demo record, whose camera heading then
// replaces `camera_yaw`) into the pad words. False when a demo has run out
// of records, so nothing steered this frame. The world adds the
// camera-relative bits (input_update, world/world_pad.h).
bool pad_merge(u16 camera_yaw);
void input_update_edges();
void input_update_raw_edges();
// Forgets the last frame's buttons: the next edges of both words start
// from none held.
void pad_clear_edges();
