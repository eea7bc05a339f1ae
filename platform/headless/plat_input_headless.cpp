// Headless input: keyboard and joysticks whose state tests script.
#include "platform/headless/headless_input.h"

#include "platform/plat_failure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Slots are handed out in plug order and not reused until reset. Unplugging only detaches a slot.
constexpr i32 kSlots = 16;

// The scripted state of one plugged device, read through the PlatJoy handles that name its slot.
struct HeadlessJoy {
    bool used;
    bool attached;
    bool fail_open;
    bool fail_acquire;
    u32 generation;  // bumped by headless_joy_lose
    PlatJoyInfo info;
    u32 axes;
    u32 buttons;
    // Raw axis values, scaled through the handle's range only when state is read.
    i32 raw[JOY_MAX_AXES];
    // Each hat starts centred at plug and is then set in hundredths by the script.
    u32 pov[JOY_MAX_POVS];
    u8 button[JOY_MAX_BUTTONS];
    // The last low and high motor values sent by plat_joy_rumble, read back by the test.
    u8 rumble[2];
};

// Present governs both opening and enumeration. Lost is set only while acquired, and only acquire
// clears it.
struct Keyboard {
    bool present;
    bool fail_enum;
    bool open;
    bool acquired;
    bool lost;
    u8 keys[KEY_COUNT];
};

bool sFailOpen;
Keyboard sKbd;
HeadlessJoy sJoy[kSlots];
// How many slots have been plugged since reset, which is also the next slot to use.
i32 sPlugged;

HeadlessJoy* joy_at(i32 slot)
{
    // Slots outside the range or never plugged give null, so scripting them does nothing; an
    // unplugged slot is still returned.
    return slot >= 0 && slot < kSlots && sJoy[slot].used ? &sJoy[slot] : nullptr;
}

}  // namespace

// A handle names its slot and keeps the generation seen at its last acquire; a later bump of the
// slot's generation shows up as a loss at the next poll.
struct PlatJoy {
    i32 slot;
    bool acquired;
    u32 generation;
    PlatJoyRange range;
};

// --- scripting ----------------------------------------------------------------

void headless_input_reset()
{
    sFailOpen = false;
    sKbd = {};
    // After reset the keyboard is present, but it is neither open nor acquired.
    sKbd.present = true;
    for (HeadlessJoy& j : sJoy)
        j = {};
    sPlugged = 0;
}

void headless_input_fail_open(bool failing) { sFailOpen = failing; }
void headless_kbd_set_present(bool present) { sKbd.present = present; }
void headless_kbd_fail_enum(bool failing) { sKbd.fail_enum = failing; }

void headless_key(u32 code, bool down)
{
    if (code < KEY_COUNT)
        sKbd.keys[code] = down ? KEY_PRESSED : 0;
}

void headless_keys_release_all() { std::memset(sKbd.keys, 0, sizeof sKbd.keys); }

void headless_kbd_lose()
{
    if (sKbd.acquired)
        sKbd.lost = true;
}

i32 headless_joy_plug(const char* name, PlatJoyType type, u32 axes, u32 buttons)
{
    // Gives -1 once all 16 slots have been used; unplugging frees none.
    if (sPlugged >= kSlots)
        return -1;
    i32 slot = sPlugged++;
    HeadlessJoy& j = sJoy[slot];
    j = {};
    j.used = true;
    j.attached = true;
    std::snprintf(j.info.name, sizeof j.info.name, "%s", name);
    j.info.type = type;
    // The slot is added to the product GUID so that each plugged device reports a different one.
    j.info.product = {0x00C0FFEEu + static_cast<u32>(slot), 0, 0, {'H', 'E', 'A', 'D', 'L', 'E', 'S', 'S'}};
    // Counts are clamped to the state's array sizes, so reads never run past them.
    j.axes = std::min(axes, JOY_MAX_AXES);
    j.buttons = std::min(buttons, JOY_MAX_BUTTONS);
    std::fill(std::begin(j.pov), std::end(j.pov), JOY_POV_CENTRED);
    return slot;
}

void headless_joy_unplug(i32 slot)
{
    if (HeadlessJoy* j = joy_at(slot))
        j->attached = false;
}

void headless_joy_axis(i32 slot, u32 axis, i32 raw)
{
    if (HeadlessJoy* j = joy_at(slot); j && axis < JOY_MAX_AXES)
        j->raw[axis] = raw;
}

void headless_joy_button(i32 slot, u32 button, bool down)
{
    if (HeadlessJoy* j = joy_at(slot); j && button < JOY_MAX_BUTTONS)
        j->button[button] = down ? KEY_PRESSED : 0;
}

void headless_joy_pov(i32 slot, u32 pov, u32 hundredths)
{
    if (HeadlessJoy* j = joy_at(slot); j && pov < JOY_MAX_POVS)
        j->pov[pov] = hundredths;
}

void headless_joy_lose(i32 slot)
{
    if (HeadlessJoy* j = joy_at(slot))
        j->generation++;
}

void headless_joy_fail_open(i32 slot, bool failing)
{
    if (HeadlessJoy* j = joy_at(slot))
        j->fail_open = failing;
}

void headless_joy_fail_acquire(i32 slot, bool failing)
{
    if (HeadlessJoy* j = joy_at(slot))
        j->fail_acquire = failing;
}

u8 headless_joy_rumble(i32 slot, u32 motor)
{
    HeadlessJoy* j = joy_at(slot);
    return j && motor < 2 ? j->rumble[motor] : 0;
}

// --- keyboard -------------------------------------------------------------------

bool plat_input_open()
{
    if (sFailOpen)
        plat_failure_note("headless input", "injected failure");
    return !sFailOpen;
}
void plat_input_close() {}

bool plat_kbd_open()
{
    sKbd.open = sKbd.present;
    return sKbd.open;
}

void plat_kbd_close()
{
    sKbd.open = false;
    sKbd.acquired = false;
}

bool plat_kbd_acquire()
{
    if (!sKbd.open)
        return false;
    sKbd.acquired = true;
    sKbd.lost = false;
    return true;
}

void plat_kbd_unacquire() { sKbd.acquired = false; }

PlatInputResult plat_kbd_state(u8* keys)
{
    // Lost is checked before acquisition and unacquire does not clear it, so after a loss every
    // read reports lost until the next acquire.
    if (sKbd.lost)
        return PLAT_INPUT_LOST;
    if (!sKbd.open || !sKbd.acquired)
        return PLAT_INPUT_NOT_ACQUIRED;
    std::memcpy(keys, sKbd.keys, KEY_COUNT);
    return PLAT_INPUT_OK;
}

bool plat_kbd_enum() { return sKbd.present && !sKbd.fail_enum; }

bool plat_key_name_text(u32 code, char* out, u32 size)
{
    const char* name = plat_key_object_name(code);
    if (!name || size == 0)
        return false;
    std::snprintf(out, size, "%s", name);
    return true;
}

// --- joysticks ------------------------------------------------------------------

i32 plat_joy_enum(PlatJoyInfo* out, i32 max)
{
    i32 n = 0;
    for (i32 s = 0; s < sPlugged && n < max; s++) {
        if (!sJoy[s].attached)
            continue;
        out[n] = sJoy[s].info;
        // The instance GUID carries only the position among attached devices, and plat_joy_open
        // counts the same way. With slots 0, 1 and 2 plugged and slot 1 unplugged, slot 2 is
        // listed as instance 1.
        out[n].instance = {static_cast<u32>(n), 0, 0, {}};
        n++;
    }
    return n;
}

PlatJoy* plat_joy_open(const Guid& instance)
{
    u32 index = 0;
    for (i32 s = 0; s < sPlugged; s++) {
        if (!sJoy[s].attached)
            continue;
        if (index++ != instance.data1)
            continue;
        if (sJoy[s].fail_open)
            return nullptr;
        // A new handle starts unacquired, with the default range and the slot's current
        // generation.
        PlatJoy* joy = new PlatJoy{s, false, sJoy[s].generation, {}};
        plat_joy_range_init(&joy->range);
        return joy;
    }
    return nullptr;
}

void plat_joy_close(PlatJoy* joy) { delete joy; }

static bool gamepad_button_name(void* ctx, u32 button, char* out, u32 size)
{
    // Buttons 0 to 3 and any past 7 have no name here, and the call returns false for them.
    static const char* const kNames[] = {nullptr, nullptr, nullptr, nullptr, "Button L", "Button R", "Select", "Start"};
    if (button >= std::size(kNames) || !kNames[button])
        return false;
    std::snprintf(out, size, "%s", kNames[button]);
    return true;
}

i32 plat_joy_objects(PlatJoy* joy, PlatJoyObject* out, i32 max)
{
    // The handle's slot indexes the array directly, so after a reset it reads whatever that slot
    // then holds.
    const HeadlessJoy& j = sJoy[joy->slot];
    bool pad = j.info.type == PLAT_JOY_GAMEPAD;
    return plat_joy_list_objects(j.axes, j.buttons, pad ? gamepad_button_name : nullptr, nullptr, out, max);
}

bool plat_joy_acquire(PlatJoy* joy)
{
    const HeadlessJoy& j = sJoy[joy->slot];
    if (!j.attached || j.fail_acquire)
        return false;
    joy->acquired = true;
    joy->generation = j.generation;
    return true;
}

void plat_joy_unacquire(PlatJoy* joy) { joy->acquired = false; }

PlatInputResult plat_joy_poll(PlatJoy* joy)
{
    const HeadlessJoy& j = sJoy[joy->slot];
    if (!j.attached)
        return PLAT_INPUT_NOT_ACQUIRED;
    // A loss is reported once: acquisition is dropped, so later polls say not acquired until the
    // next acquire.
    if (joy->acquired && joy->generation != j.generation) {
        joy->acquired = false;
        return PLAT_INPUT_LOST;
    }
    return joy->acquired ? PLAT_INPUT_OK : PLAT_INPUT_NOT_ACQUIRED;
}

PlatInputResult plat_joy_state(PlatJoy* joy, JoyState* out)
{
    PlatInputResult r = plat_joy_poll(joy);
    if (r != PLAT_INPUT_OK)
        return r;
    const HeadlessJoy& j = sJoy[joy->slot];
    *out = {};
    for (u32 a = 0; a < j.axes; a++)
        plat_joy_store_axis(out, a, plat_joy_scale(joy->range, a, j.raw[a]));
    std::copy(std::begin(j.pov), std::end(j.pov), out->pov);
    std::copy(j.button, j.button + j.buttons, out->button);
    return PLAT_INPUT_OK;
}

void plat_joy_set_range(PlatJoy* joy, u32 offset, i32 min, i32 max)
{
    plat_joy_range_set(&joy->range, offset, min, max);
}

// Stored only; plat_joy_scale applies it when state is read.
void plat_joy_set_deadzone(PlatJoy* joy, u32 ten_thousandths) { joy->range.deadzone = ten_thousandths; }

void plat_joy_rumble(PlatJoy* joy, u8 low, u8 high)
{
    HeadlessJoy& j = sJoy[joy->slot];
    j.rumble[0] = low;
    j.rumble[1] = high;
}
