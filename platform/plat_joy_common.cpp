// What both back ends do alike with a joystick: axis scaling and the object
// list. The scaling is our own reading of how a system input layer applies
// a range and a dead zone: linear over the raw travel, the centre inside the
// dead zone, and outside it a fresh linear ramp from the zone's edge, so
// that full deflection still reaches the ends of the range.
#include "platform/plat_input.h"

#include <algorithm>
#include <cstdio>

void plat_joy_range_init(PlatJoyRange* range)
{
    for (u32 i = 0; i < JOY_MAX_AXES; i++) {
        range->min[i] = -32768;
        range->max[i] = 32767;
    }
    range->deadzone = 0;
}

void plat_joy_range_set(PlatJoyRange* range, u32 offset, i32 min, i32 max)
{
    if (offset < JOY_OFFSET_AXIS_END && offset % 4 == 0) {
        range->min[offset / 4] = min;
        range->max[offset / 4] = max;
    }
}

i32 plat_joy_scale(const PlatJoyRange& range, u32 axis, i32 raw)
{
    if (axis >= JOY_MAX_AXES)
        return 0;
    const i64 lo = range.min[axis];
    const i64 hi = range.max[axis];
    // The centre rounds up, so 0..255 centres on 128 as the engine expects.
    const i64 centre = lo + (hi - lo + 1) / 2;
    const i64 zone = static_cast<i64>(std::min<u32>(range.deadzone, 10000)) * 32768 / 10000;
    const i64 v = std::clamp<i64>(raw, -32768, 32767);
    if (v > zone && zone < 32767)
        return static_cast<i32>(centre + (v - zone) * (hi - centre) / (32767 - zone));
    if (v < -zone)
        return static_cast<i32>(centre - (-v - zone) * (centre - lo) / (32768 - zone));
    return static_cast<i32>(centre);
}

void plat_joy_store_axis(JoyState* state, u32 axis, i32 value)
{
    if (axis < 6)
        state->axis[axis] = value;
    else if (axis < JOY_MAX_AXES)
        state->slider[axis - 6] = value;
}

i32 plat_joy_list_objects(u32 axes, u32 buttons, PlatJoyButtonNamer button_name, void* ctx, PlatJoyObject* out,
                          i32 max)
{
    static const struct {
        PlatJoyObjectKind kind;
        const char* name;
    } kAxes[JOY_MAX_AXES] = {
        {JOY_OBJ_X_AXIS, "X Axis"},      {JOY_OBJ_Y_AXIS, "Y Axis"},      {JOY_OBJ_Z_AXIS, "Z Axis"},
        {JOY_OBJ_RX_AXIS, "X Rotation"}, {JOY_OBJ_RY_AXIS, "Y Rotation"}, {JOY_OBJ_RZ_AXIS, "Z Rotation"},
        {JOY_OBJ_SLIDER, "Slider 1"},    {JOY_OBJ_SLIDER, "Slider 2"},
    };
    i32 n = 0;
    for (u32 i = 0; i < std::min(axes, JOY_MAX_AXES) && n < max; i++, n++) {
        out[n].kind = kAxes[i].kind;
        out[n].offset = i * 4;
        std::snprintf(out[n].name, sizeof out[n].name, "%s", kAxes[i].name);
    }
    for (u32 i = 0; i < std::min(buttons, JOY_MAX_BUTTONS) && n < max; i++, n++) {
        out[n].kind = JOY_OBJ_BUTTON;
        out[n].offset = JOY_OFFSET_BUTTONS + i;
        if (!button_name || !button_name(ctx, i, out[n].name, sizeof out[n].name))
            std::snprintf(out[n].name, sizeof out[n].name, "Button %u", i);
    }
    return n;
}
