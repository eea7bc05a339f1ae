// The top menu ("Options"), the menus it opens, and the two quit
// confirmations of the pause menu.
#include "game/menu.h"

#include "audio/audio_services.h"

namespace {

// Ten rows are built, but menu_run_options shows all ten only while paused and eight otherwise.
MenuItem sMainItems[10];
MenuItem sQuitGameItems[5];
MenuItem sQuitToMapItems[5];

// Neither left nor right, so menu_draw centres the row, and each row takes its own line.
constexpr u32 kCentredLine = MENU_NEWLINE;

// Both confirmations share this layout: two lines of text, a blank, then yes with the given
// callback and no with menu_back.
void menu_build_quit(MenuItem* items, MenuCallback yes)
{
    items[0] = {ui_text(97), 0, nullptr, 0, kCentredLine, 0};
    items[1] = {ui_text(99), 0, nullptr, 0, kCentredLine, 0};
    items[2] = {nullptr, 0, nullptr, 0, kCentredLine, 0};
    items[3] = {ui_text(94), 1, yes, 0, kCentredLine, MENU_PAD_SELECT};
    items[4] = {ui_text(93), 1, menu_back, 0, kCentredLine, MENU_PAD_SELECT};
}

}  // namespace

MenuDesc gMenuMain = {42, 20, 8, 2, sMainItems, nullptr};
MenuDesc gMenuQuitGame = {80, 20, 5, 4, sQuitGameItems, nullptr};
MenuDesc gMenuQuitToMap = {80, 20, 5, 4, sQuitToMapItems, nullptr};

void menu_build_main()
{
    MenuItem* m = sMainItems;
    m[0] = {ui_text(112), 0, nullptr, 0, kCentredLine, 0};
    m[1] = {nullptr, 0, nullptr, 0, kCentredLine, 0};
    m[2] = {ui_text(11), 1, menu_open_graphics, 0, kCentredLine, MENU_PAD_SELECT};
    m[3] = {ui_text(12), 1, menu_open_sound, 0, kCentredLine, MENU_PAD_SELECT};
    m[4] = {ui_text(13), 1, menu_open_keyboard, 0, kCentredLine, MENU_PAD_SELECT};
    m[5] = {ui_text(14), 1, menu_open_joystick, 0, kCentredLine, MENU_PAD_SELECT};
    m[6] = {ui_text(15), 1, menu_open_misc, 0, kCentredLine, MENU_PAD_SELECT};
    m[7] = {ui_text(145), 1, menu_leave, 0, kCentredLine, MENU_PAD_SELECT};
    m[8] = {ui_text(17), 1, menu_open_quit_to_map, 0, kCentredLine, MENU_PAD_SELECT};
    m[9] = {ui_text(16), 1, menu_open_quit_game, 0, kCentredLine, MENU_PAD_SELECT};
    // The quit tables are filled here, so menu_build_all builds them along with the main menu.
    menu_build_quit(sQuitGameItems, menu_confirm_quit_game);
    menu_build_quit(sQuitToMapItems, menu_confirm_quit_to_map);
}

u32 menu_open_graphics(u32)
{
    menu_enter(&gMenuGraphics);
    return 0;
}

u32 menu_open_sound(u32)
{
    menu_enter(&gMenuSound);
    // The speaker value row is set from the mode the library reports at this moment.
    menu_speaker_label(gAudio.snd_get_speaker_mode());
    return 0;
}

u32 menu_open_keyboard(u32)
{
    menu_enter(&gMenuKeyboard);
    menu_keyboard_names();
    return 0;
}

u32 menu_open_joystick(u32)
{
    menu_enter(&gMenuJoystick);
    menu_joystick_names();
    return 0;
}

u32 menu_open_misc(u32)
{
    menu_enter(&gMenuMisc);
    menu_misc_labels();
    return 0;
}

u32 menu_open_quit_game(u32)
{
    menu_enter(&gMenuQuitGame);
    // The cursor starts on row 4, the menu_back row, so quitting needs a move to the yes row
    // first.
    gMenuQuitGame.selected = 4;
    return 0;
}

u32 menu_open_quit_to_map(u32)
{
    menu_enter(&gMenuQuitToMap);
    gMenuQuitToMap.selected = 4;
    return 0;
}

u32 menu_confirm_quit_game(u32 argument)
{
    // Sets the exit code, then leaves through menu_leave, which saves the settings and returns 1.
    gPlayExitCode = PLAY_EXIT_QUIT_GAME;
    return menu_leave(argument);
}

u32 menu_confirm_quit_to_map(u32 argument)
{
    gPlayExitCode = PLAY_EXIT_QUIT_TO_MAP;
    return menu_leave(argument);
}
