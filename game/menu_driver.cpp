// The option menus' driver: opening, the stack, one frame of input and
// drawing, and the ways back and out.
#include "game/menu.h"

#include <cassert>
#include <cmath>

#include "audio/audio_services.h"
#include "core/frame_clock.h"
#include "game/game_settings.h"
#include "game/hud_pause.h"
#include "input/input_devices.h"
#include "input/pad.h"
#include "render/render_services.h"

// Menus to come back to: menu_enter pushes the menu being left, and the back button and menu_back
// pop it into gMenuCurrent.
MenuDesc* gMenuStack[kMenuStackSize];
i32 gMenuDepth;
MenuDesc* gMenuCurrent;
// Set when a change needs the display set up again; while it is set, menu_open_options keeps the
// current menu and the stack.
u8 gMenuDisplayChanged;

namespace {

constexpr i32 kLeftX = 80;
constexpr i32 kRightX = 432;
constexpr i32 kCentreX = 256;
// 256 - 176 = 80 and 256 + 176 = 432, so this half-width about kCentreX spans from kLeftX to
// kRightX.
constexpr i32 kLeftArrowHalfWidth = 176;
constexpr u32 kLeaveMenuOpen = 15;

bool sBuilt;

// The way out of the menus while paused: the game goes on.
void menu_unpause()
{
    gPauseMenuOpen = kLeaveMenuOpen;
    gPaused = 0;
    gAudio.snd_resume_all();
}

// Up: from the row above to the top, then from the bottom up.
i32 menu_search_up(const MenuDesc* menu)
{
    // Wraps: in the main menu, with rows 0 and 1 unselectable and row 2 selected, the first loop
    // finds nothing and the second returns row 7 of eight. With no selectable row the cursor stays
    // where it is.
    for (i32 i = menu->selected - 1; i >= 0; i--)
        if (menu->items[i].selectable)
            return i;
    for (i32 i = menu->itemCount - 1; i >= 0; i--)
        if (menu->items[i].selectable)
            return i;
    return menu->selected;
}

i32 menu_search_down(const MenuDesc* menu)
{
    for (i32 i = menu->selected + 1; i < menu->itemCount; i++)
        if (menu->items[i].selectable)
            return i;
    for (i32 i = 0; i < menu->itemCount; i++)
        if (menu->items[i].selectable)
            return i;
    return menu->selected;
}

}  // namespace

void menu_sound(u8 effect)
{
    gAudio.snd_play_effect(nullptr, effect, SND_FLAG_FRONT_END);
}

void menu_event(i32 whole)
{
    // Keeps the whole number above the low 12 bits, so 15 is stored as 61440.
    gMenuEvent = whole << 12;
}

bool menu_on_options_screen()
{
    return gGameMode == MODE_OPTIONS;
}

bool menu_left_pressed()
{
    return (gPadPressed & MENU_PAD_LEFT) != 0;
}

bool menu_right_pressed()
{
    return (gPadPressed & MENU_PAD_RIGHT) != 0;
}

void menu_build_all()
{
    menu_build_main();
    menu_build_graphics();
    menu_build_colour();
    menu_build_render_quality();
    menu_build_display_mode();
    menu_build_sound();
    menu_build_bindings();
    menu_build_misc();
    sBuilt = true;
}

void menu_push(MenuDesc* menu)
{
    assert(gMenuDepth < kMenuStackSize);
    // With asserts off, a full stack drops the push rather than writing past its end.
    if (gMenuDepth >= kMenuStackSize)
        return;
    gMenuStack[gMenuDepth++] = menu;
}

MenuDesc* menu_pop()
{
    assert(gMenuDepth > 0);
    if (gMenuDepth <= 0)
        return &gMenuMain;
    return gMenuStack[--gMenuDepth];
}

void menu_enter(MenuDesc* menu)
{
    menu_push(gMenuCurrent);
    gMenuCurrent = menu;
}

void menu_open_options()
{
    if (!sBuilt)
        menu_build_all();
    MenuItem& joystick = gMenuMain.items[kMenuMainJoystickRow];
    if (input_first_joystick()) {
        joystick.selectable = 1;
        joystick.layout &= ~MENU_DIMMED;
    } else {
        joystick.selectable = 0;
        joystick.layout |= MENU_DIMMED;
    }
    // When paused, the leave row gets another label and the cursor starts on row 6; otherwise it
    // starts on row 2.
    if (gPaused) {
        gMenuMain.items[kMenuMainLeaveRow].label = ui_text(88);
        gMenuMain.selected = 6;
    } else {
        gMenuMain.items[kMenuMainLeaveRow].label = ui_text(145);
        gMenuMain.selected = 2;
    }
    menu_display_accept_current();
    // After a display change with a menu open, the menu and stack are kept so the options come
    // back where they were; otherwise they restart at the main menu with an empty stack.
    if (!gMenuDisplayChanged || !gMenuCurrent) {
        gMenuCurrent = &gMenuMain;
        gMenuDepth = 0;
    }
    menu_capture_reset();
    gMenuCaptureJoystick = 0;
    gMenuDisplayChanged = 0;
}

i32 menu_run_options()
{
    if (!gMenuCurrent)
        menu_open_options();
    // Redone every frame: while paused, lighting cannot be changed and the main menu shows all ten
    // rows, the two quit rows included, at a spacing of 18.
    MenuItem& lighting = gMenuRenderQuality.items[kMenuLightingRow];
    if (gPaused) {
        lighting.selectable = 0;
        lighting.layout |= MENU_DIMMED;
        gMenuMain.itemCount = 10;
        gMenuMain.lineSpacing = 18;
    } else {
        lighting.selectable = 1;
        lighting.layout &= ~MENU_DIMMED;
        gMenuMain.itemCount = 8;
        gMenuMain.lineSpacing = 20;
    }
    u32 r = menu_input(gMenuCurrent);
    // A mode try that ended in the orderly shut-down leaves nothing to draw on.
    if (gShell.app_shutdown_done())
        return MENU_LEFT_MENUS;
    if (r == 1 && gMenuCurrent == &gMenuMain) {
        if (gPaused) {
            // The select that chose "Continue" must not reach the game.
            gMenuButtons = MENU_PAD_BACK;
            gMenuPrevious = MENU_PAD_BACK;
            input_update_raw_edges();
            input_update_edges();
            gPaused = 0;
            gAudio.snd_resume_all();
        }
        return MENU_LEFT_MENUS;
    }
    menu_draw(gMenuCurrent);
    if (gMenuDisplayChanged) {
        // The options screen sets its scene up again; play cannot, so the
        // pause menu makes the new configuration current here and goes on.
        if (!gPaused)
            return MENU_REENTER;
        gMenuDisplayChanged = 0;
        if (!menu_apply_render_config())
            return MENU_LEFT_MENUS;
    }
    // Ignored while a capture runs; the preview ends and the settings are saved before the pop,
    // while gMenuCurrent is still the menu being left.
    if ((gPadPressed & MENU_PAD_BACK) && gMenuCaptureAction == kMenuCaptureIdle) {
        menu_music_preview_end();
        menu_sound(kMenuSoundMove);
        settings_save();
        if (gMenuCurrent == &gMenuMain) {
            gModeAfterFade = kModeAfterMenus;
            if (gPaused)
                menu_unpause();
            return MENU_LEFT_MENUS;
        }
        gMenuCurrent = menu_pop();
    }
    return MENU_STAY;
}

u32 menu_input(MenuDesc* menu)
{
    // A running capture takes the whole frame, movement and triggers included.
    if (menu_capture_running()) {
        menu_capture_frame();
        return 0;
    }
    if (gPadPressed & MENU_PAD_UP) {
        menu_music_preview_end();
        menu_sound(kMenuSoundMove);
        menu->selected = menu_search_up(menu);
    }
    if (gPadPressed & MENU_PAD_DOWN) {
        menu_music_preview_end();
        menu_sound(kMenuSoundMove);
        menu->selected = menu_search_down(menu);
    }
    // Called after the moves, so landing on the music row starts the preview in the same frame.
    menu_music_preview_begin();
    const MenuItem& row = menu->items[menu->selected];
    if (menu->perFrame) {
        menu->perFrame(row.argument);
        // The mode count-down may have closed its menu, or ended the program.
        if (gMenuCurrent != menu || gShell.app_shutdown_done())
            return 0;
    }
    // A row answers only the buttons in its triggers; the callback's result goes back to
    // menu_run_options, where 1 on the main menu leaves the menus.
    u32 t = row.triggers & gPadPressed;
    if (!t)
        return 0;
    if (t & MENU_PAD_SELECT)
        menu_sound(kMenuSoundSelect);
    return row.callback ? row.callback(row.argument) : 0;
}

void menu_draw(const MenuDesc* menu)
{
    i32 y = menu->firstY;
    for (i32 i = 0; i < menu->itemCount; i++) {
        const MenuItem& row = menu->items[i];
        i32 s = menu->selected;
        // s is the row to light: dimmed rows get -1 and never light, and a value row lights
        // together with its control row above it.
        if (row.layout & MENU_DIMMED)
            s = -1;
        if ((row.layout & MENU_LIT_WITH_PREVIOUS) && s == i - 1)
            s = i;
        if (row.label && !(row.layout & MENU_HIDDEN)) {
            if (row.layout & MENU_LEFT)
                gRender.text_print_menu_item(row.label, y, i, s, 0, kLeftX);
            else if (row.layout & MENU_RIGHT)
                gRender.text_print_menu_item(row.label, y, i, s, 1, kRightX);
            else
                gRender.text_print_menu_item_centred(row.label, y, i, s);
        }
        if ((row.triggers & MENU_PAD_LEFT_RIGHT) && i == menu->selected) {
            // The angle (gFrameClock & 127) * 3.14 / 128 runs from 0 to nearly pi, so the grey
            // rises from 191 to 255 at frame 64 and falls back, once every 128 frames.
            u32 g = static_cast<u32>(static_cast<i32>(64.0 * std::sin((gFrameClock & 127) * 3.14 / 128.0) + 191.0));
            u32 colour = g << 16 | g << 8 | g;
            if (row.layout & MENU_LEFT)
                menu_draw_arrows(y, colour, kLeftArrowHalfWidth, kCentreX);
            else if (row.label)
                menu_draw_arrows(y, colour, gRender.text_width(row.label) / 2, kCentreX);
        }
        // A row without a new line shares its y with the next row, so a left label and its
        // right-aligned value sit on one line.
        if (row.layout & MENU_NEWLINE)
            y += menu->lineSpacing;
    }
}

u32 menu_back(u32)
{
    // Ends the preview before the pop, since menu_music_preview_end only stops it while
    // gMenuCurrent is the sound menu on its music row.
    menu_music_preview_end();
    settings_save();
    gMenuCurrent = menu_pop();
    return 0;
}

u32 menu_leave(u32)
{
    gModeAfterFade = kModeAfterMenus;
    settings_save();
    if (gPaused)
        gPauseMenuOpen = kLeaveMenuOpen;
    return 1;
}
