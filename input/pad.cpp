// The virtual pad: the device records (or the next demo record) merged
// into one button word, a stick and camera-relative directions.
#include "input/pad.h"

#include "core/sat_convert.h"
#include "input/demo.h"
#include "input/input_devices.h"

#include <algorithm>
#include <cmath>
#include <iterator>

PadRecord* gPadRecords;
u32 gPadCount;

u32 gPadButtons;
u32 gPadPressed;
u32 gPadReleased;
u32 gPadPrevious;
u32 gMenuButtons;
u32 gMenuPressed;
u32 gMenuReleased;
u32 gMenuPrevious;
i32 gPadStickX;
i32 gPadStickY;
u16 gPadStickDirection;
i32 gPadStickMagnitude;
u32 gPadSourceState;
u16 gPadCameraYaw;
u32 gPadFeedback[3];
u32 gVibration;

namespace {

// Stick words are byte offsets from centre shifted left by 6.
constexpr i32 kStickFull = 127 << 6;   // 8128
constexpr i32 kStickFullNeg = -8192;   // what a digital down or right gives
// A digital direction counts as a full push: 181 is the magnitude of a
// diagonal at full length.
constexpr i32 kDigitalMagnitude = 181;
constexpr i32 kDirectionThreshold = 42;  // below it, the next device may still steer
constexpr u32 kPassedButtons = 0xFC00;   // 0x8000, 0x4000, 0x2000, 0x1000, 0x0800, 0x0400

// 4096ths of a turn; atan2 of (x, y) so that straight up is 0.
u16 stick_direction(i32 x, i32 y)
{
    return static_cast<u16>(sat_i32(std::atan2(static_cast<double>(x), static_cast<double>(y)) * 651.8986));
}

i32 stick_magnitude(i32 x, i32 y)
{
    double sum = static_cast<double>(x) * x + static_cast<double>(y) * y;
    return sat_i32(std::sqrt(sum / 4096.0) * 4096.0) >> 12;
}

void set_stick(i32 x, i32 y)
{
    gPadStickX = x;
    gPadStickY = y;
    gPadStickMagnitude = stick_magnitude(x, y);
    gPadStickDirection = stick_direction(x, y);
}

bool play_demo_record(u32* buttons)
{
    if (gDemoIndex >= gDemoCount || !gDemoRecords)
        return false;
    const DemoRecord& r = gDemoRecords[gDemoIndex++];
    gDemoLeft--;
    gPadCameraYaw = r.camera_yaw;
    set_stick(r.stick_x * 64, r.stick_y * 64);
    *buttons = r.buttons;
    // Something recorded marks the word with the select bit, OR-ed so that a
    // recorded select cannot carry into the next bit.
    if (r.buttons || r.stick_x || r.stick_y)
        *buttons |= PAD_SELECT;
    return true;
}

i32 stick_word(u8 axis)
{
    return std::clamp(128 - static_cast<i32>(axis), -128, 127) * 64;
}

void merge_record(const PadRecord& rec, u32* buttons)
{
    *buttons |= rec.buttons & (PAD_START | PAD_SELECT);
    if (gPadStickMagnitude < kDirectionThreshold) {
        if (rec.buttons & PAD_UP)
            gPadStickY = kStickFull;
        if (rec.buttons & PAD_DOWN)
            gPadStickY = kStickFullNeg;
        if (rec.buttons & PAD_LEFT)
            gPadStickX = kStickFull;
        if (rec.buttons & PAD_RIGHT)
            gPadStickX = kStickFullNeg;
        gPadStickDirection = stick_direction(gPadStickX, gPadStickY);
        *buttons |= rec.buttons & PAD_DIRECTIONS;
        if (rec.buttons & PAD_DIRECTIONS) {
            gPadSourceState = 2;
            gPadStickMagnitude = kDigitalMagnitude;
        }
    }
    if (rec.analog && gPadStickMagnitude < kDirectionThreshold) {
        if (rec.analog_x < 64)
            *buttons |= PAD_LEFT;
        if (rec.analog_x > 191)
            *buttons |= PAD_RIGHT;
        if (rec.analog_y < 64)
            *buttons |= PAD_UP;
        if (rec.analog_y > 191)
            *buttons |= PAD_DOWN;
        set_stick(stick_word(rec.analog_x), stick_word(rec.analog_y));
    }
    *buttons |= rec.buttons & kPassedButtons;
}

void update_feedback()
{
    for (u32 i = 0; i < gPadCount; i++) {
        u8* motor = gPadRecords[i].motor;
        motor[0] = gVibration ? static_cast<u8>(std::min<u32>(gPadFeedback[0], 255)) : 0;
        motor[1] = gVibration ? static_cast<u8>(std::min<u32>(gPadFeedback[1], 255)) : 0;
    }
    input_send_feedback();
}

}  // namespace

bool pad_init()
{
    return true;
}

void pad_reset()
{
    for (u32 i = 0; i < gPadCount && gPadRecords; i++)
        gPadRecords[i].group = 127;
    std::fill(std::begin(gPadFeedback), std::end(gPadFeedback), 0);
}

bool pad_merge(u16 camera_yaw)
{
    for (u32 i = 0; i < gPadCount && gPadRecords; i++)
        gPadRecords[i].group = 127;
    gPadSourceState = 3;
    gPadStickX = 0;
    gPadStickY = 0;
    gPadStickMagnitude = 0;
    gPadCameraYaw = camera_yaw;
    u32 buttons = 0;

    bool steered = true;
    if (gDemoPlaying) {
        steered = play_demo_record(&buttons);
    } else {
        for (u32 i = 0; i < gPadCount && gPadRecords; i++)
            merge_record(gPadRecords[i], &buttons);
    }
    gMenuButtons = buttons;
    gPadButtons = buttons;
    if (gPadRecords)
        update_feedback();
    return steered;
}

void input_update_edges()
{
    gPadPressed = gPadButtons & ~gPadPrevious;
    gPadReleased = gPadPrevious & ~gPadButtons;
    gPadPrevious = gPadButtons;
    gPadStickX = ~gPadStickX;
    gPadStickY = ~gPadStickY;
}

void input_update_raw_edges()
{
    gMenuPressed = gMenuButtons & ~gMenuPrevious;
    gMenuReleased = gMenuPrevious & ~gMenuButtons;
    gMenuPrevious = gMenuButtons;
}

void pad_clear_edges()
{
    gPadPrevious = 0;
    gMenuPrevious = 0;
}
