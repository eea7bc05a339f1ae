/*
 * Tests the input helpers that need no SDL. They cover axis scaling by range and dead zone, the
 * object list built from axis and button counts, and joysticks plugged into and unplugged from the
 * headless back end.
 */
#include "platform/headless/headless_input.h"
#include "platform/plat_input.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JoyScale, RangeAndDeadZone)
{
    PlatJoyRange r;
    plat_joy_range_init(&r);
    // Until a range is set, the raw value passes through unchanged.
    EXPECT_EQ(plat_joy_scale(r, 0, -32768), -32768) << "raw until a range is set";
    EXPECT_EQ(plat_joy_scale(r, 0, 1234), 1234);
    plat_joy_range_set(&r, 0, 0, 255);
    r.deadzone = 1000;  // 3276 raw units either side of the centre
    const struct {
        i32 raw;
        i32 value;
    } cases[] = {
        {-32768, 0}, {-19000, 60}, {-3277, 128}, {-3276, 128}, {0, 128}, {3276, 128}, {3277, 128},
        {3500, 128}, {18022, 191}, {32767, 255}, {-100000, 0}, {100000, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat_joy_scale(r, 0, c.raw), c.value) << c.raw;
    r.deadzone = 10000;
    // A dead zone this wide covers the whole travel, so both extremes read the centre, 128.
    EXPECT_EQ(plat_joy_scale(r, 0, 32767), 128) << "a dead zone over the whole travel";
    r.deadzone = 20000;
    EXPECT_EQ(plat_joy_scale(r, 0, -32768), 128);
    EXPECT_EQ(plat_joy_scale(r, 9, 100), 0) << "no such axis";
    plat_joy_range_set(&r, 2, 0, 9);  // not an axis offset: ignored
    plat_joy_range_set(&r, JOY_OFFSET_BUTTONS, 0, 9);
    // Neither call above changed axis 0's range.
    EXPECT_EQ(r.max[0], 255);
}

TEST(JoyObjects, AxesThenButtonsWithNames)
{
    PlatJoyObject o[JOY_MAX_OBJECTS];
    // Asking for 9 axes and 40 buttons caps the list at 8 and 32. The slider, at index 7, sits at
    // 7 * 4 = 28.
    i32 n = plat_joy_list_objects(9, 40, nullptr, nullptr, o, JOY_MAX_OBJECTS);
    ASSERT_EQ(n, 8 + 32) << "at most eight axes and 32 buttons";
    EXPECT_STREQ(o[3].name, "X Rotation");
    EXPECT_EQ(o[7].kind, JOY_OBJ_SLIDER);
    EXPECT_EQ(o[7].offset, 28u);
    EXPECT_EQ(o[8].offset, JOY_OFFSET_BUTTONS);
    EXPECT_STREQ(o[8].name, "Button 0");
    // With room for 3, only 3 objects are written, despite 4 being asked for.
    EXPECT_EQ(plat_joy_list_objects(2, 2, nullptr, nullptr, o, 3), 3) << "bounded by the caller's room";
}

TEST(HeadlessInput, PlugReadUnplug)
{
    headless_input_reset();
    i32 a = headless_joy_plug("A", PLAT_JOY_GAMEPAD, 2, 12);
    i32 b = headless_joy_plug("B", PLAT_JOY_UNKNOWN, 2, 2);
    // A is unplugged before enumeration, so B is listed alone at place 0, though it was plugged
    // second.
    headless_joy_unplug(a);
    PlatJoyInfo info[4];
    ASSERT_EQ(plat_joy_enum(info, 4), 1);
    EXPECT_STREQ(info[0].name, "B");
    EXPECT_EQ(info[0].instance.data1, 0u) << "places in the enumeration";

    PlatJoy* joy = plat_joy_open(info[0].instance);
    ASSERT_NE(joy, nullptr);
    ASSERT_TRUE(plat_joy_acquire(joy));
    headless_joy_button(b, 1, true);
    headless_joy_axis(b, 0, 32767);
    JoyState s;
    ASSERT_EQ(plat_joy_state(joy, &s), PLAT_INPUT_OK);
    EXPECT_EQ(s.button[1], KEY_PRESSED);
    // No range was set, so the axis reads the raw value.
    EXPECT_EQ(s.axis[0], 32767);
    EXPECT_EQ(s.pov[0], JOY_POV_CENTRED);
    headless_joy_unplug(b);
    // Once unplugged, polling reports the stick as not acquired.
    EXPECT_EQ(plat_joy_poll(joy), PLAT_INPUT_NOT_ACQUIRED);
    plat_joy_close(joy);
}

}  // namespace
