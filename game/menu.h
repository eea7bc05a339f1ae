#pragma once
// The option menus: table-driven rows, a stack of the menus left behind, and
// one per-frame driver, shared by the options screen and the pause menu.
#include "display/disp_open.h"
#include "game/game_services.h"

using MenuCallback = u32 (*)(u32 argument);

// One row.
struct MenuItem {
    const char* label;  // null draws nothing
    u32 selectable;
    MenuCallback callback;
    u32 argument;
    u32 layout;    // MENU_* bits
    u32 triggers;  // pad bits that call `callback`
};

// One menu.
struct MenuDesc {
    i32 firstY;
    i32 lineSpacing;
    i32 itemCount;
    i32 selected;  // kept, so a menu reopens where it was left
    MenuItem* items;
    MenuCallback perFrame;  // with the selected row's argument
};

// Row layout bits; neither LEFT nor RIGHT centres the row on x 256.
constexpr u32 MENU_LEFT = 0x01;     // starts at x 80
constexpr u32 MENU_RIGHT = 0x02;    // ends at x 432
constexpr u32 MENU_NEWLINE = 0x04;  // else the row shares its line with the next
constexpr u32 MENU_HIDDEN = 0x08;   // the binding capture's blink
constexpr u32 MENU_DIMMED = 0x10;   // grey 32, never lit
constexpr u32 MENU_LIT_WITH_PREVIOUS = 0x20;

// The pad bits the menus read (newly pressed, gPadPressed).
constexpr u32 MENU_PAD_UP = 0x10;
constexpr u32 MENU_PAD_RIGHT = 0x20;
constexpr u32 MENU_PAD_DOWN = 0x40;
constexpr u32 MENU_PAD_LEFT = 0x80;
constexpr u32 MENU_PAD_LEFT_RIGHT = MENU_PAD_LEFT | MENU_PAD_RIGHT;
constexpr u32 MENU_PAD_BACK = 0x1000;
constexpr u32 MENU_PAD_SELECT = 0x4000;

// Front-end effects: a cursor move, a value change or back; a select.
constexpr u8 kMenuSoundMove = 128;
constexpr u8 kMenuSoundSelect = 129;

// What menu_run_options returns.
constexpr i32 MENU_STAY = 0;
constexpr i32 MENU_LEFT_MENUS = 1;
constexpr i32 MENU_REENTER = 2;

constexpr i32 kMenuStackSize = 8;
extern MenuDesc* gMenuStack[kMenuStackSize];
extern i32 gMenuDepth;
extern MenuDesc* gMenuCurrent;
// Set when the coloured-lighting option changed: the scene must be set up
// again; cleared whenever the menus open.
extern u8 gMenuDisplayChanged;

extern MenuDesc gMenuMain;
extern MenuDesc gMenuGraphics;
extern MenuDesc gMenuDisplayMode;
extern MenuDesc gMenuAcceptMode;
extern MenuDesc gMenuColour;
extern MenuDesc gMenuSound;
extern MenuDesc gMenuKeyboard;
extern MenuDesc gMenuJoystick;
extern MenuDesc gMenuRenderQuality;
extern MenuDesc gMenuMisc;
extern MenuDesc gMenuQuitGame;
extern MenuDesc gMenuQuitToMap;

// Fills every menu's rows from the UI text table at the current language;
// runs once, at the first opening.
void menu_build_all();
void menu_build_main();
void menu_build_graphics();
void menu_build_colour();
void menu_build_render_quality();
void menu_build_display_mode();
void menu_build_sound();
void menu_build_bindings();
void menu_build_misc();

// The driver (menu_driver.cpp).
void menu_open_options();
i32 menu_run_options();
u32 menu_input(MenuDesc* menu);
void menu_draw(const MenuDesc* menu);
// The stack clamps at its ends instead of leaving it.
void menu_push(MenuDesc* menu);
MenuDesc* menu_pop();
// Pushes the current menu and makes `menu` current.
void menu_enter(MenuDesc* menu);
u32 menu_back(u32);
u32 menu_leave(u32);

// The shared steps of the rows' callbacks.
void menu_sound(u8 effect);
// gMenuEvent = whole (20.12).
void menu_event(i32 whole);
bool menu_on_options_screen();
// Left newly pressed this frame (a left/right row steps down).
bool menu_left_pressed();
bool menu_right_pressed();

// The main menu and its confirmations (menu_main.cpp).
u32 menu_open_graphics(u32);
u32 menu_open_sound(u32);
u32 menu_open_keyboard(u32);
u32 menu_open_joystick(u32);
u32 menu_open_misc(u32);
u32 menu_open_quit_game(u32);
u32 menu_open_quit_to_map(u32);
u32 menu_confirm_quit_game(u32);
u32 menu_confirm_quit_to_map(u32);
constexpr i32 kMenuMainJoystickRow = 5;
constexpr i32 kMenuMainLeaveRow = 7;

// Widgets (menu_widgets.cpp), virtual 512 x 240 units in, screen pixels out.
void menu_draw_arrows(i32 y, u32 colour, i32 half_width, i32 centre_x);
void menu_draw_slider(i32 y, i32 x, i32 unused, float value, float minimum, float maximum);

// Colour (menu_colour.cpp).
u32 menu_open_colour(u32);
u32 menu_step_contrast(u32);
u32 menu_step_brightness(u32);
u32 menu_step_gamma(u32);
u32 menu_colour_defaults(u32);
u32 menu_colour_sliders(u32);

// Render quality (menu_quality.cpp).
constexpr i32 kMenuLightingRow = 4;
u32 menu_open_render_quality(u32);
void menu_quality_labels();
u32 menu_step_draw_distance(u32);
u32 menu_toggle_lighting(u32);
u32 menu_toggle_dither(u32);
u32 menu_toggle_translucency_fix(u32);
u32 menu_toggle_blended_edges(u32);
u32 menu_toggle_translucent_fog(u32);
u32 menu_quality_defaults(u32);
// The new render configuration made current at once, the texture pages
// built again; false when they could not be and the program shut down.
bool menu_apply_render_config();

// Display mode (menu_display.cpp). The menu edits gDisplayChoice; the
// choice in force, and the edited one kept while the stored mode is opened
// again:
extern DisplayChoice gDisplayAcceptedChoice;
extern DisplayChoice gDisplayFallbackChoice;
// Which part of the edited choice changed (1 driver, 2 device, 3 format, 4
// only the labels), whether the device kind changed with it, and when the
// tried mode opened (platform milliseconds).
extern i32 gMenuDisplayLevel;
extern u8 gMenuDeviceKindChanged;
extern u32 gMenuModeTryTime;
u32 menu_open_display_mode(u32);
void menu_display_accept_current();
void menu_display_resolve();
u32 menu_cycle_driver(u32);
u32 menu_cycle_device(u32);
u32 menu_cycle_format(u32);
u32 menu_cycle_resolution(u32);
u32 menu_try_mode(u32);
u32 menu_accept_countdown(u32);
u32 menu_accept_mode(u32);
u32 menu_reject_mode(u32);
constexpr u32 kMenuModeTrialMs = 15000;

// Sound (menu_sound.cpp).
extern u8 gMenuMusicPreview;
void menu_speaker_label(i32 mode);
u32 menu_step_volume(u32);
u32 menu_cycle_speaker(u32);
u32 menu_sound_defaults(u32);
u32 menu_sound_sliders(u32);
void menu_music_preview_begin();
void menu_music_preview_end();

// Keyboard and joystick (menu_bindings.cpp).
extern i32 gMenuCaptureAction;  // -1 idle, 0..13 capturing, -2 waiting for release
extern u8 gMenuCaptureArmed;
extern u8 gMenuCaptureJoystick;
extern u32 gMenuBlinkCounter;
constexpr i32 kMenuCaptureIdle = -1;
constexpr i32 kMenuCaptureRelease = -2;
bool menu_capture_running();
// One frame of a running capture.
void menu_capture_frame();
// Back to idle; no value row stays hidden.
void menu_capture_reset();
void menu_keyboard_names();
void menu_joystick_names();
u32 menu_capture_key(u32 slot);
u32 menu_capture_button(u32 slot);
u32 menu_keyboard_defaults(u32);
u32 menu_joystick_defaults(u32);
u32 menu_joystick_return(u32);

// Miscellaneous (menu_misc.cpp).
void menu_misc_labels();
u32 menu_toggle_panel_display(u32);
u32 menu_toggle_look_mode(u32);
