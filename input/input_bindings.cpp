// Key bindings: defaults, a joystick's axes and named buttons, rebinding,
// and the settings text ("InputDevice Keyboard", "InputDevice <product> <n>").
#include "input/input_bindings.h"

#include "core/reg_store.h"
#include "input/input_devices.h"
#include "input/pad.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// One distinct pad bit per action, indexed like the binding maps' codes.
const u16 kActionPadBits[INPUT_ACTIONS] = {
    0x0080, 0x0020, 0x0010, 0x0040, 0x0400, 0x0800, 0x8000, 0x4000, 0x1000, 0x0008, 0x0100, 0x0200, 0x2000, 0x0001,
};

// Entry i is action i's default key; action 9, which a joystick's start button takes below,
// defaults to P.
static const BindingMap kKeyboardDefaults = {{
    KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_A, KEY_S, KEY_SPACE, KEY_X, KEY_RETURN, KEY_P, KEY_PGUP, KEY_PGDN,
    KEY_Z, KEY_O,
}};
// The four stick directions come first, then joystick button numbers for the remaining actions.
static const BindingMap kJoystickDefaults = {{
    BIND_STICK_LEFT, BIND_STICK_RIGHT, BIND_STICK_UP, BIND_STICK_DOWN, 4, 5, 1, 0, 3, 8, 6, 7, 2, 9,
}};

// The keyboard's live map; map_of returns it whenever no joystick is given.
BindingMap gKeyboardMap;
BindingMap gKeyboardDefaults;
BindingMap gJoystickDefaults;

// Joystick text: four axis selectors, then the codes from this column.
constexpr u32 kSelectorText = 48;
static const char* const kSelectorLabels[AXIS_SELECTORS] = {"X1:", " Y1:", " X2:", " Y2:"};

static BindingMap* map_of(JoystickDevice* joy)
{
    return joy ? &joy->map : &gKeyboardMap;
}

static void value_name(const JoystickDevice* joy, char* out, u32 size)
{
    if (joy)
        std::snprintf(out, size, "InputDevice %s %s", joy->product_name, joy->instance_text);
    else
        std::snprintf(out, size, "InputDevice %s", gInput.keyboard_name);
}

// --- the settings text ---------------------------------------------------------

// `digits` hex digits at `at`, all of them inside the text; a field past the
// end does not parse.
static bool parse_hex(const char* text, std::size_t len, std::size_t at, u32 digits, u32* out)
{
    // A field that would run past the terminator fails, so a short text stops parsing instead of
    // being read beyond its end.
    if (at + digits > len)
        return false;
    u32 v = 0;
    for (u32 i = 0; i < digits; i++) {
        char c = text[at + i];
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        // Each digit shifts the value one nibble: "1F" gives 1 and then 31.
        v = v << 4 | static_cast<u32>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                  : std::toupper(c) - 'A' + 10);
    }
    *out = v;
    return true;
}

void input_format_bindings(const JoystickDevice* joy, const BindingMap& map, u8 group, char* text)
{
    // The text is the joystick's 48-character selector prefix (none for the keyboard), then four
    // hex digits per action, then two for the group.
    u32 at = 0;
    const u32 size = INPUT_BINDING_TEXT_SIZE;
    if (joy) {
        at += static_cast<u32>(std::snprintf(text, size, "X1:%08X Y1:%08X X2:%08X Y2:%08X ", joy->axis[AXIS_X1],
                                             joy->axis[AXIS_Y1], joy->axis[AXIS_X2], joy->axis[AXIS_Y2]));
    }
    // Unassigned and out-of-table codes are written as FFFF, which reads back
    // as unassigned.
    const u32 last = joy ? BIND_JOY_LAST : BIND_KEY_LAST;
    for (u32 code : map.code)
        at += static_cast<u32>(std::snprintf(text + at, size - at, "%04X", code <= last ? code : 0xFFFF));
    std::snprintf(text + at, size - at, "%02X", group);
}

bool input_parse_bindings(const char* text, bool joystick, BindingMap* map, u32* selectors, u8* group)
{
    const std::size_t len = std::strlen(text);
    std::size_t at = 0;
    if (joystick) {
        u32 sel[AXIS_SELECTORS];
        for (u32 i = 0; i < AXIS_SELECTORS; i++) {
            const char* label = kSelectorLabels[i];
            std::size_t label_len = std::strlen(label);
            // Each label must match exactly in its place; the selectors are copied out only after
            // all four parse, so a bad prefix leaves the axes as they were.
            if (at + label_len > len || std::memcmp(text + at, label, label_len) != 0)
                return false;
            if (!parse_hex(text, len, at + label_len, 8, &sel[i]))
                return false;
            at += label_len + 8;
        }
        std::memcpy(selectors, sel, sizeof sel);
        at = kSelectorText;
    }
    // Codes are stored as they parse, so a failure partway leaves the codes already read in the
    // map.
    for (u32 i = 0; i < INPUT_ACTIONS; i++, at += 4) {
        if (!parse_hex(text, len, at, 4, &map->code[i]))
            return false;
    }
    u32 g;
    *group = parse_hex(text, len, at, 2, &g) ? static_cast<u8>(g) : 127;
    return true;
}

bool input_save_bindings(JoystickDevice* joy)
{
    char name[160];
    char text[INPUT_BINDING_TEXT_SIZE];
    const PadRecord* rec = input_pad_record(joy);
    value_name(joy, name, sizeof name);
    // Without a pad record, the group written is 127.
    input_format_bindings(joy, *map_of(joy), rec ? rec->group : 127, text);
    return reg_set_string(name, text);
}

bool input_load_bindings(JoystickDevice* joy)
{
    char name[160];
    value_name(joy, name, sizeof name);
    const char* text = reg_get_string(name, nullptr);
    if (!text)
        return false;
    u8 group = 127;
    bool ok = input_parse_bindings(text, joy != nullptr, map_of(joy), joy ? joy->axis : nullptr, &group);
    // The group reaches the pad record only when the whole text parsed and a record exists.
    if (PadRecord* rec = input_pad_record(joy); ok && rec)
        rec->group = group;
    return ok;
}

// --- defaults and rebinding -------------------------------------------------------

static bool assign(u32* first, u32* second, u32 offset, bool inverted)
{
    u32 selector = offset | (inverted ? AXIS_INVERTED : 0);
    // The first slot is filled before the second; with both taken the axis is dropped and false is
    // returned.
    if (*first == BIND_UNASSIGNED)
        *first = selector;
    else if (*second == BIND_UNASSIGNED)
        *second = selector;
    else
        return false;
    return true;
}

// X and Y by type; then axes whose names start with X or U (Y or V), U and
// V running the other way; then any axes for whatever of X1 and Y1 is left.
static void assign_axes(JoystickDevice* joy, const PlatJoyObject* objects, i32 n)
{
    u32* a = joy->axis;
    // All four selectors start unassigned, so a device with no objects ends up with none.
    for (u32 i = 0; i < AXIS_SELECTORS; i++)
        a[i] = BIND_UNASSIGNED;
    for (i32 i = 0; i < n; i++) {
        if (objects[i].kind == JOY_OBJ_X_AXIS)
            assign(&a[AXIS_X1], &a[AXIS_X2], objects[i].offset, false);
        else if (objects[i].kind == JOY_OBJ_Y_AXIS)
            assign(&a[AXIS_Y1], &a[AXIS_Y2], objects[i].offset, false);
    }
    bool any_free = false;
    for (u32 i = 0; i < AXIS_SELECTORS; i++)
        any_free = any_free || a[i] == BIND_UNASSIGNED;
    // Name-based matching runs only when the typed axes left a selector free.
    if (any_free) {
        for (i32 i = 0; i < n; i++) {
            if (objects[i].kind == JOY_OBJ_BUTTON)
                continue;
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(objects[i].name[0])));
            // Objects already placed by type are skipped here; names starting with U or V set the
            // inverted bit.
            if ((letter == 'X' || letter == 'U') && objects[i].kind != JOY_OBJ_X_AXIS)
                assign(&a[AXIS_X1], &a[AXIS_X2], objects[i].offset, letter == 'U');
            else if ((letter == 'Y' || letter == 'V') && objects[i].kind != JOY_OBJ_Y_AXIS)
                assign(&a[AXIS_Y1], &a[AXIS_Y2], objects[i].offset, letter == 'V');
        }
    }
    // As a last resort, any non-button object goes to X1 and then Y1 until both are set.
    for (i32 i = 0; i < n && (a[AXIS_X1] == BIND_UNASSIGNED || a[AXIS_Y1] == BIND_UNASSIGNED); i++) {
        if (objects[i].kind != JOY_OBJ_BUTTON)
            assign(&a[AXIS_X1], &a[AXIS_Y1], objects[i].offset, false);
    }
}

static bool starts_with(const char* name, const char* prefix)
{
    // The prefixes are lower case and the name is lowered, so matching ignores the name's case; a
    // name shorter than the prefix fails at its terminator.
    for (; *prefix; name++, prefix++) {
        if (std::tolower(static_cast<unsigned char>(*name)) != *prefix)
            return false;
    }
    return true;
}

static void bind_named_buttons(JoystickDevice* joy, const PlatJoyObject* objects, i32 n)
{
    static const struct {
        const char* prefix;
        u32 action;
    } kNamed[] = {{"start", 9}, {"select", 13}, {"shift", 13}, {"button l", 4}, {"button r", 5}};
    for (i32 i = 0; i < n; i++) {
        if (objects[i].kind != JOY_OBJ_BUTTON)
            continue;
        for (const auto& named : kNamed) {
            if (starts_with(objects[i].name, named.prefix)) {
                // The button's number is its offset past the first button; input_bind_action swaps
                // it with any action that already holds it.
                input_bind_action(joy, named.action, objects[i].offset - JOY_OFFSET_BUTTONS);
                break;
            }
        }
    }
}

void input_set_default_bindings(JoystickDevice* joy)
{
    if (!joy) {
        gKeyboardMap = gKeyboardDefaults;
        return;
    }
    PlatJoyObject objects[JOY_MAX_OBJECTS];
    // With no device there are no objects, so the axes end up unassigned and the map is left as
    // the plain defaults.
    i32 n = joy->device ? plat_joy_objects(joy->device, objects, JOY_MAX_OBJECTS) : 0;
    assign_axes(joy, objects, n);
    // The defaults go in before the named buttons so that those can override them.
    joy->map = gJoystickDefaults;
    bind_named_buttons(joy, objects, n);
}

void input_bind_action(JoystickDevice* joy, u32 action, u32 code)
{
    if (action >= INPUT_ACTIONS)
        return;
    BindingMap* map = map_of(joy);
    u32 old = map->code[action];
    // Any action already holding the new code takes this action's old code: binding action 4 to
    // code 5 while action 5 holds 5 gives action 5 the code 4.
    for (u32& c : map->code) {
        if (c == code)
            c = old;
    }
    map->code[action] = code;
}

void input_init_bindings()
{
    gKeyboardDefaults = kKeyboardDefaults;
    input_set_default_bindings(nullptr);
    // When no stored text exists or it fails to parse, the map as it then stands is written back
    // as the stored value.
    if (!input_load_bindings(nullptr))
        input_save_bindings(nullptr);

    // This must precede the loop, because input_set_default_bindings copies it into each
    // joystick's map.
    gJoystickDefaults = kJoystickDefaults;
    for (JoystickDevice* j = input_first_joystick(); j; j = input_next_joystick(j)) {
        input_set_default_bindings(j);
        if (!input_load_bindings(j))
            input_save_bindings(j);
        // Each joystick's axis range is set after its bindings, whether they were loaded or
        // defaulted.
        input_set_axis_range(j, 0, 255, 1000);
    }
}
