// SDL input: the keyboard from key events (the pump routes them here), and
// joysticks through SDL's raw joystick API; game-controller mappings serve
// only to name the start, select and shoulder buttons.
#include "platform/sdl/plat_input_sdl.h"

#include "platform/plat_failure.h"
#include "platform/plat_input.h"
#include "platform/sdl/plat_sdl_failure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Pairs an SDL scancode with the engine's one-byte key code. The engine code is used directly as
// an index into Keyboard::keys when events arrive.
struct ScancodeKey {
    SDL_Scancode scancode;
    u8 code;
};

// Searched linearly in both directions, and the first match wins. The codes leave gaps (0x54,
// 0x55, 0x59 to 0x63 and others), and such codes map to no scancode. For example, 0x1C pairs with
// SDL_SCANCODE_RETURN both ways.
constexpr ScancodeKey kScancodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_KP_EQUALS, 0x8D}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
};

// Returns 0 for a scancode missing from the table. 0 is not a table code, so callers take it as
// "no key", and the key event handler drops such events.
u8 code_of(SDL_Scancode sc)
{
    for (const ScancodeKey& k : kScancodes) {
        if (k.scancode == sc)
            return k.code;
    }
    return 0;
}

// The inverse lookup. Code 0, or a gap in the table, gives SDL_SCANCODE_UNKNOWN, which
// plat_key_name_text answers with false.
SDL_Scancode scancode_of(u32 code)
{
    for (const ScancodeKey& k : kScancodes) {
        if (k.code == code)
            return k.scancode;
    }
    return SDL_SCANCODE_UNKNOWN;
}

// open is true only when SDL's event subsystem was already running at plat_kbd_open. acquired
// gates plat_kbd_state. keys holds KEY_PRESSED or 0 per engine code and is written by events
// whether or not the keyboard is acquired.
struct Keyboard {
    bool open;
    bool acquired;
    u8 keys[KEY_COUNT];
};

// sOpen is true between a successful plat_input_open and plat_input_close. Enumerating and opening
// joysticks refuse while it is false.
bool sOpen;
Keyboard sKbd;

// Rumble effects are refreshed before SDL's duration runs out.
constexpr u32 kRumbleMs = 1000;
// Each rumble asks SDL for kRumbleMs. Resending a running rumble once kRumbleRefreshMs has passed
// renews it with half its duration still to go.
constexpr u32 kRumbleRefreshMs = 500;

}  // namespace

// One open device, allocated by plat_joy_open and freed only by plat_joy_close, and linked into
// sJoys through next. Once removed is set it is never cleared, and every entry point that touches
// the handles checks it first. rumble keeps the last strengths sent, so repeats can be skipped.
struct PlatJoy {
    SDL_Joystick* joy;
    SDL_GameController* pad;  // set when SDL has a controller mapping for the device
    SDL_JoystickID id;
    bool acquired;
    bool removed;
    PlatJoyRange range;
    u8 rumble[2];
    u32 rumble_sent_at;
    PlatJoy* next;
};

// Exposes the table lookup to the rest of the SDL back end. Unmapped scancodes give 0.
u8 plat_sdl_key_code(SDL_Scancode scancode)
{
    return code_of(scancode);
}

static PlatJoy* sJoys;  // the open joysticks, so that a removal finds its handle

// Called by the pump for each SDL event. The keyboard state changes only here, so plat_kbd_state
// reports what the last pump delivered.
void plat_input_sdl_event(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Scancodes outside the table leave the key state untouched.
        if (u8 code = code_of(e.key.keysym.scancode))
            sKbd.keys[code] = e.type == SDL_KEYDOWN ? KEY_PRESSED : 0;
        break;
    case SDL_WINDOWEVENT:
        // Key releases that happen elsewhere never arrive.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            std::memset(sKbd.keys, 0, sizeof sKbd.keys);
        break;
    // Only flags the device. Its handles stay open until plat_joy_close or plat_input_close, and
    // the next poll or state read reports it as not acquired.
    case SDL_JOYDEVICEREMOVED:
        for (PlatJoy* j = sJoys; j; j = j->next) {
            if (j->id == e.jdevice.which)
                j->removed = true;
        }
        break;
    default:
        // A joystick plugged in later is found by the next enumeration.
        break;
    }
}

// --- keyboard -------------------------------------------------------------------

bool plat_input_open()
{
    // Joysticks keep reading while the window is in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The joystick and game-controller subsystems start together, because the controller mappings
    // are read through the second.
    sOpen = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    return sOpen || plat_sdl_failed("SDL joystick");
}

// The struct survives: handles are nulled and removed is set. Later calls on it then return 0 or
// PLAT_INPUT_NOT_ACQUIRED and never reach a closed handle.
static void close_device(PlatJoy* joy)
{
    if (joy->pad)
        SDL_GameControllerClose(joy->pad);
    if (joy->joy)
        SDL_JoystickClose(joy->joy);
    joy->pad = nullptr;
    joy->joy = nullptr;
    joy->removed = true;
}

// The engine may close the service before its joysticks; their handles then
// stay valid and read as unplugged.
void plat_input_close()
{
    // Closes every device but keeps the list and the structs. plat_joy_close still unlinks and
    // deletes each one later.
    for (PlatJoy* j = sJoys; j; j = j->next)
        close_device(j);
    if (sOpen)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    sOpen = false;
}

bool plat_kbd_open()
{
    // Resetting the whole struct also drops any keys still marked down and any acquisition.
    sKbd = {};
    sKbd.open = SDL_WasInit(SDL_INIT_EVENTS) != 0;
    if (!sKbd.open)
        plat_failure_note("SDL keyboard", "the event subsystem is not started");
    return sKbd.open;
}

void plat_kbd_close() { sKbd = {}; }

bool plat_kbd_acquire()
{
    // Acquiring fails, and stays unacquired, when the keyboard did not open.
    sKbd.acquired = sKbd.open;
    return sKbd.acquired;
}

void plat_kbd_unacquire() { sKbd.acquired = false; }

PlatInputResult plat_kbd_state(u8* keys)
{
    if (!sKbd.acquired)
        return PLAT_INPUT_NOT_ACQUIRED;
    // Copies exactly KEY_COUNT bytes, so the caller's buffer must hold that many.
    std::memcpy(keys, sKbd.keys, KEY_COUNT);
    return PLAT_INPUT_OK;
}

bool plat_kbd_enum() { return sKbd.open; }

bool plat_key_name_text(u32 code, char* out, u32 size)
{
    SDL_Scancode sc = scancode_of(code);
    if (sc == SDL_SCANCODE_UNKNOWN || size == 0)
        return false;
    // The key's name under the layout; without a video subsystem there is
    // no layout, and the key's position name stands in.
    const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(sc));
    // An empty name counts as none, just like a null one, before falling back to the scancode's
    // name.
    if (!name || !*name)
        name = SDL_GetScancodeName(sc);
    if (!name || !*name)
        return false;
    std::snprintf(out, size, "%s", name);
    return true;
}

// --- joysticks ------------------------------------------------------------------

static PlatJoyType type_of(SDL_JoystickType t)
{
    switch (t) {
    case SDL_JOYSTICK_TYPE_UNKNOWN:
        return PLAT_JOY_UNKNOWN;
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
        return PLAT_JOY_GAMEPAD;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
        return PLAT_JOY_FLIGHT_STICK;
    case SDL_JOYSTICK_TYPE_THROTTLE:
        return PLAT_JOY_THROTTLE;
    default:
        return PLAT_JOY_OTHER;
    }
}

// SDL's GUID is 16 bytes; the fields are read little-endian.
static Guid guid_of(const SDL_JoystickGUID& g)
{
    const u8* b = g.data;
    Guid out{};
    // The fields are read little-endian: bytes 01 02 03 04 give 0x04030201. b[3] is widened to u32
    // first, so a top byte of 0x80 or more is not shifted into an int's sign bit.
    out.data1 = static_cast<u32>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<u32>(b[3]) << 24);
    out.data2 = static_cast<u16>(b[4] | b[5] << 8);
    out.data3 = static_cast<u16>(b[6] | b[7] << 8);
    std::memcpy(out.data4, b + 8, 8);
    return out;
}

i32 plat_joy_enum(PlatJoyInfo* out, i32 max)
{
    if (!sOpen)
        return 0;
    i32 n = 0;
    // i and n advance together, so entry n describes device index n, and max caps the count. The
    // index is stored in instance.data1, which plat_joy_open reads back.
    for (i32 i = 0; i < SDL_NumJoysticks() && n < max; i++, n++) {
        out[n] = {};
        out[n].instance.data1 = static_cast<u32>(i);
        out[n].product = guid_of(SDL_JoystickGetDeviceGUID(i));
        const char* name = SDL_JoystickNameForIndex(i);
        std::snprintf(out[n].name, sizeof out[n].name, "%s", name ? name : "");
        out[n].type = type_of(SDL_JoystickGetDeviceType(i));
    }
    return n;
}

PlatJoy* plat_joy_open(const Guid& instance)
{
    // The GUID carries only the device index, as written by plat_joy_enum. An index at or beyond
    // the current device count is refused.
    i32 index = static_cast<i32>(instance.data1);
    if (!sOpen || index >= SDL_NumJoysticks())
        return nullptr;
    SDL_Joystick* sj = SDL_JoystickOpen(index);
    if (!sj)
        return nullptr;
    PlatJoy* joy = new PlatJoy{};
    joy->joy = sj;
    // The controller handle is opened only when SDL has a mapping. It serves only to name buttons
    // in plat_joy_objects.
    joy->pad = SDL_IsGameController(index) ? SDL_GameControllerOpen(index) : nullptr;
    joy->id = SDL_JoystickInstanceID(sj);
    plat_joy_range_init(&joy->range);
    // Pushed on the front of sJoys, where removal events and plat_input_close find it.
    joy->next = sJoys;
    sJoys = joy;
    return joy;
}

void plat_joy_close(PlatJoy* joy)
{
    if (!joy)
        return;
    // The pointer-to-pointer walk unlinks the head like any other node. A device not found in the
    // list, for example after plat_input_close, is still closed and deleted.
    for (PlatJoy** p = &sJoys; *p; p = &(*p)->next) {
        if (*p == joy) {
            *p = joy->next;
            break;
        }
    }
    close_device(joy);
    delete joy;
}

// The controller mapping tells which raw buttons are start, select (back)
// and the shoulders; the bindings bind those by name.
static bool controller_button_name(void* ctx, u32 button, char* out, u32 size)
{
    static const struct {
        SDL_GameControllerButton button;
        const char* name;
    } kNamed[] = {
        {SDL_CONTROLLER_BUTTON_START, "Start"},
        {SDL_CONTROLLER_BUTTON_BACK, "Select"},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "Button L"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "Button R"},
    };
    SDL_GameController* pad = static_cast<SDL_GameController*>(ctx);
    for (const auto& n : kNamed) {
        SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForButton(pad, n.button);
        // Only mappings to raw buttons count. A start or shoulder mapped to an axis or hat gets no
        // name here.
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_BUTTON && static_cast<u32>(bind.value.button) == button) {
            std::snprintf(out, size, "%s", n.name);
            return true;
        }
    }
    return false;
}

i32 plat_joy_objects(PlatJoy* joy, PlatJoyObject* out, i32 max)
{
    if (joy->removed)
        return 0;
    u32 axes = static_cast<u32>(std::max(SDL_JoystickNumAxes(joy->joy), 0));
    u32 buttons = static_cast<u32>(std::max(SDL_JoystickNumButtons(joy->joy), 0));
    // Names are offered only when a controller mapping exists. Otherwise the shared lister gets a
    // null callback.
    return plat_joy_list_objects(axes, buttons, joy->pad ? controller_button_name : nullptr, joy->pad, out, max);
}

bool plat_joy_acquire(PlatJoy* joy)
{
    // A device that SDL reports detached cannot be acquired, even before a poll has marked it
    // removed.
    if (joy->removed || !SDL_JoystickGetAttached(joy->joy))
        return false;
    joy->acquired = true;
    return true;
}

void plat_joy_unacquire(PlatJoy* joy) { joy->acquired = false; }

PlatInputResult plat_joy_poll(PlatJoy* joy)
{
    // A detach seen here is permanent: removed is set and no later call reopens the device.
    if (joy->removed || !SDL_JoystickGetAttached(joy->joy)) {
        joy->removed = true;
        return PLAT_INPUT_NOT_ACQUIRED;
    }
    if (!joy->acquired)
        return PLAT_INPUT_NOT_ACQUIRED;
    // SDL_JoystickUpdate refreshes the state of all open joysticks, which plat_joy_state then
    // reads.
    SDL_JoystickUpdate();
    return PLAT_INPUT_OK;
}

static u32 pov_of(u8 hat)
{
    // Hat positions become hundredths of a degree, clockwise from up: SDL_HAT_RIGHTDOWN gives
    // 13500, meaning 135 degrees. SDL_HAT_CENTERED and any unlisted value read as centred.
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return JOY_POV_CENTRED;
    }
}

PlatInputResult plat_joy_state(PlatJoy* joy, JoyState* out)
{
    if (joy->removed || !joy->acquired)
        return PLAT_INPUT_NOT_ACQUIRED;
    *out = {};
    // Axes beyond JOY_MAX_AXES are ignored. Each axis is scaled through the range and dead zone
    // set for this device.
    u32 axes = std::min(static_cast<u32>(std::max(SDL_JoystickNumAxes(joy->joy), 0)), JOY_MAX_AXES);
    for (u32 a = 0; a < axes; a++)
        plat_joy_store_axis(out, a, plat_joy_scale(joy->range, a, SDL_JoystickGetAxis(joy->joy, static_cast<int>(a))));
    i32 hats = std::max(SDL_JoystickNumHats(joy->joy), 0);
    // Every POV slot is written. Hats the device lacks read as centred rather than the zero left
    // by the reset above.
    for (u32 h = 0; h < JOY_MAX_POVS; h++)
        out->pov[h] = static_cast<i32>(h) < hats ? pov_of(SDL_JoystickGetHat(joy->joy, static_cast<int>(h))) : JOY_POV_CENTRED;
    // Buttons beyond JOY_MAX_BUTTONS are ignored. Slots past the device's count stay 0 from the
    // reset.
    u32 buttons = std::min(static_cast<u32>(std::max(SDL_JoystickNumButtons(joy->joy), 0)), JOY_MAX_BUTTONS);
    for (u32 b = 0; b < buttons; b++)
        out->button[b] = SDL_JoystickGetButton(joy->joy, static_cast<int>(b)) ? KEY_PRESSED : 0;
    return PLAT_INPUT_OK;
}

void plat_joy_set_range(PlatJoy* joy, u32 offset, i32 min, i32 max)
{
    plat_joy_range_set(&joy->range, offset, min, max);
}

// Stored in the range that plat_joy_scale applies in plat_joy_state.
void plat_joy_set_deadzone(PlatJoy* joy, u32 ten_thousandths) { joy->range.deadzone = ten_thousandths; }

void plat_joy_rumble(PlatJoy* joy, u8 low, u8 high)
{
    if (joy->removed)
        return;
    u32 now = SDL_GetTicks();
    bool changed = joy->rumble[0] != low || joy->rumble[1] != high;
    bool running = low || high;
    // Sends on any change, and renews an unchanged running rumble after kRumbleRefreshMs. An
    // unchanged (200, 0) is skipped at 300 ms and resent at 520 ms. A stop (0, 0) is sent once,
    // when it changes. A first call with (0, 0) sends nothing.
    if (!changed && !(running && now - joy->rumble_sent_at >= kRumbleRefreshMs))
        return;
    joy->rumble[0] = low;
    joy->rumble[1] = high;
    joy->rumble_sent_at = now;
    // Multiplying by 257 maps 0..255 onto SDL's 0..65535 range: 255 * 257 = 65535.
    SDL_JoystickRumble(joy->joy, static_cast<u16>(low * 257), static_cast<u16>(high * 257), kRumbleMs);
}
