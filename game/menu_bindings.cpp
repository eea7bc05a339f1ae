// "Configure Keyboard" and "Configure Joystick": the bound key or button of
// each action, and the capture that binds a new one. The bindings, their
// names and their storage are the input layer's.
#include "game/menu.h"

#include <cstring>

#include "input/input_devices.h"

// -1 when idle, the slot being bound while a capture runs, and -2 after a binding until every key
// and button has been let go.
i32 gMenuCaptureAction = kMenuCaptureIdle;
// Cleared when a capture starts and set once nothing is pressed, so the key that chose the row is
// not taken as the new binding.
u8 gMenuCaptureArmed;
u8 gMenuCaptureJoystick;
// Advanced on each capture frame; its value-8 bit hides the value row for 8 frames, then shows it
// for 8.
u32 gMenuBlinkCounter;

namespace {

constexpr i32 kNameSize = 64;
constexpr i32 kKeyboardActions = 10;
constexpr i32 kJoystickActions = 6;
constexpr i32 kKeyboardFirstRow = 1;
constexpr i32 kJoystickFirstRow = 2;
constexpr i32 kJoystickAxisMax = 255;
constexpr u32 kJoystickDeadZone = 1000;

// Holds a UI text index for the row's label and the binding slot the row edits.
struct BindingAction {
    u32 message;
    u32 slot;
};
// The keyboard menu's actions; the joystick menu offers the last six.
constexpr BindingAction kActions[kKeyboardActions] = {{31, 2}, {32, 3}, {33, 0}, {34, 1}, {35, 7},
                                                      {36, 12}, {37, 6}, {38, 8}, {39, 4}, {40, 5}};
// Joystick rows use kActions[4] to kActions[9], so sJoystickNames[i] names action 4 + i.
constexpr i32 kJoystickActionFirst = kKeyboardActions - kJoystickActions;

// Keyboard rows: title, ten label/value pairs in rows 1-20, then defaults, a blank row and back in
// rows 21-23. Joystick rows: title, blank row, six pairs in rows 2-13, then rows 14-16 laid out
// the same way.
MenuItem sKeyboardItems[24];
MenuItem sJoystickItems[17];
char sKeyboardNames[kKeyboardActions][kNameSize];
char sJoystickNames[kJoystickActions][kNameSize];

constexpr u32 kLabelRow = MENU_LEFT;
// The value row ends the line, sits at the right and is lit together with its label.
constexpr u32 kValueRow = MENU_RIGHT | MENU_NEWLINE | MENU_LIT_WITH_PREVIOUS;

// For each action, adds a selectable label row that calls `capture` with the slot, followed by a
// value row whose label points into `names`. Refreshing the names therefore updates the menu
// without rebuilding it.
void menu_build_pairs(MenuItem* rows, const BindingAction* actions, i32 count, char (*names)[kNameSize],
                      MenuCallback capture)
{
    for (i32 i = 0; i < count; i++) {
        rows[2 * i] = {ui_text(actions[i].message), 1, capture, actions[i].slot, kLabelRow, MENU_PAD_SELECT};
        rows[2 * i + 1] = {names[i], 0, nullptr, 0, kValueRow, 0};
    }
}

void menu_clear_hidden(MenuItem* rows, i32 count)
{
    for (i32 i = 0; i < count; i++)
        rows[i].layout &= ~MENU_HIDDEN;
}

// The row that shows the captured action's binding.
MenuItem& menu_capture_value_row()
{
    // A capture starts from a label row, and that row's value row is the next one.
    return gMenuCurrent->items[gMenuCurrent->selected + 1];
}

// Switching to -2 makes the next capture wait until all input is released.
void menu_capture_done()
{
    menu_sound(kMenuSoundSelect);
    gMenuCaptureAction = kMenuCaptureRelease;
}

}  // namespace

// Both menus open on their first label row.
MenuDesc gMenuKeyboard = {40, 15, 24, 1, sKeyboardItems, nullptr};
MenuDesc gMenuJoystick = {42, 16, 17, 2, sJoystickItems, nullptr};

void menu_build_bindings()
{
    MenuItem* k = sKeyboardItems;
    k[0] = {ui_text(13), 0, nullptr, 0, MENU_NEWLINE, 0};
    menu_build_pairs(k + kKeyboardFirstRow, kActions, kKeyboardActions, sKeyboardNames, menu_capture_key);
    k[21] = {ui_text(18), 1, menu_keyboard_defaults, 0, MENU_NEWLINE, MENU_PAD_SELECT};
    k[22] = {" ", 0, nullptr, 0, 0, 0};
    k[23] = {ui_text(75), 1, menu_back, 0, MENU_NEWLINE, MENU_PAD_SELECT};
    MenuItem* j = sJoystickItems;
    j[0] = {ui_text(14), 0, nullptr, 0, MENU_NEWLINE, 0};
    j[1] = {nullptr, 0, nullptr, 0, MENU_NEWLINE, 0};
    menu_build_pairs(j + kJoystickFirstRow, kActions + kJoystickActionFirst, kJoystickActions, sJoystickNames,
                     menu_capture_button);
    j[14] = {ui_text(18), 1, menu_joystick_defaults, 0, MENU_NEWLINE, MENU_PAD_SELECT};
    j[15] = {" ", 0, nullptr, 0, 0, 0};
    j[16] = {ui_text(75), 1, menu_joystick_return, 0, MENU_NEWLINE, MENU_PAD_SELECT};
}

void menu_keyboard_names()
{
    for (i32 i = 0; i < kKeyboardActions; i++)
        input_key_name(gKeyboardMap.code[kActions[i].slot], sKeyboardNames[i], kNameSize);
}

void menu_joystick_names()
{
    const JoystickDevice* joy = input_first_joystick();
    if (!joy)
        return;
    for (i32 i = 0; i < kJoystickActions; i++)
        input_button_name(joy->map.code[kActions[kJoystickActionFirst + i].slot], sJoystickNames[i], kNameSize);
}

bool menu_capture_running()
{
    return gMenuCaptureAction != kMenuCaptureIdle;
}

void menu_capture_reset()
{
    gMenuCaptureAction = kMenuCaptureIdle;
    // A capture cut off by the pause key must not leave its binding's name
    // blinked out.
    menu_clear_hidden(sKeyboardItems, 24);
    menu_clear_hidden(sJoystickItems, 17);
}

void menu_capture_frame()
{
    // After a binding, only the release is awaited; the value row is left alone.
    if (gMenuCaptureAction == kMenuCaptureRelease) {
        if (!input_find_pressed_device())
            gMenuCaptureAction = kMenuCaptureIdle;
        return;
    }
    gMenuBlinkCounter++;
    MenuItem& value = menu_capture_value_row();
    if (gMenuBlinkCounter & 8)
        value.layout |= MENU_HIDDEN;
    else
        value.layout &= ~MENU_HIDDEN;
    JoystickDevice* device = input_find_pressed_device();
    if (!gMenuCaptureArmed) {
        // The key that chose the row must be let go first.
        if (!device)
            gMenuCaptureArmed = 1;
        return;
    }
    u32 slot = static_cast<u32>(gMenuCaptureAction);
    // A joystick capture ignores the keyboard and takes the pressed button index of the device
    // found. While nothing is pressed it keeps waiting.
    if (gMenuCaptureJoystick) {
        if (!device || device == kPressedKeyboard)
            return;
        i32 button = input_find_pressed_index(device);
        if (button < 0)
            return;
        // Order: set the state to release, bind, rename so the value row shows the new binding,
        // unhide the row, then store the bindings.
        menu_capture_done();
        input_bind_action(device, slot, static_cast<u32>(button));
        menu_joystick_names();
        value.layout &= ~MENU_HIDDEN;
        input_save_bindings(device);
        gMenuCaptureJoystick = 0;
        return;
    }
    // A keyboard capture ignores joystick input in the same way.
    if (device != kPressedKeyboard)
        return;
    i32 key = input_find_pressed_index(nullptr);
    if (key < 0)
        return;
    menu_capture_done();
    input_bind_action(nullptr, slot, static_cast<u32>(key));
    menu_keyboard_names();
    value.layout &= ~MENU_HIDDEN;
    input_save_bindings(nullptr);
}

u32 menu_capture_key(u32 slot)
{
    menu_event(15);
    gMenuCaptureAction = static_cast<i32>(slot);
    gMenuCaptureArmed = 0;
    return 0;
}

u32 menu_capture_button(u32 slot)
{
    // Starts the same way as a key capture, then marks the capture as a joystick one.
    menu_capture_key(slot);
    gMenuCaptureJoystick = 1;
    return 0;
}

u32 menu_keyboard_defaults(u32)
{
    // Copies the default keyboard map over the current one, then refreshes the names and stores
    // the map.
    std::memcpy(&gKeyboardMap, &gKeyboardDefaults, sizeof gKeyboardMap);
    menu_keyboard_names();
    input_save_bindings(nullptr);
    return 0;
}

u32 menu_joystick_defaults(u32)
{
    // Resets each joystick's bindings, stores them, and sets its axes to 0-255 with a dead zone of
    // 1000.
    for (JoystickDevice* joy = input_first_joystick(); joy; joy = input_next_joystick(joy)) {
        input_set_default_bindings(joy);
        input_save_bindings(joy);
        input_set_axis_range(joy, 0, kJoystickAxisMax, kJoystickDeadZone);
    }
    menu_joystick_names();
    return 0;
}

u32 menu_joystick_return(u32)
{
    // Stores every joystick's bindings before leaving; the keyboard menu's back row uses plain
    // menu_back instead.
    for (JoystickDevice* joy = input_first_joystick(); joy; joy = input_next_joystick(joy))
        input_save_bindings(joy);
    gMenuCurrent = menu_pop();
    return 0;
}
