// "Graphics Options": the way to the display mode, colour and render
// quality menus.
#include "game/menu.h"

namespace {

MenuItem sGraphicsItems[6];

}  // namespace

MenuDesc gMenuGraphics = {42, 20, 6, 2, sGraphicsItems, nullptr};

void menu_build_graphics()
{
    MenuItem* m = sGraphicsItems;
    m[0] = {ui_text(11), 0, nullptr, 0, MENU_NEWLINE, 0};
    m[1] = {nullptr, 0, nullptr, 0, MENU_NEWLINE, 0};
    m[2] = {ui_text(19), 1, menu_open_display_mode, 0, MENU_NEWLINE, MENU_PAD_SELECT};
    m[3] = {ui_text(20), 1, menu_open_colour, 0, MENU_NEWLINE, MENU_PAD_SELECT};
    m[4] = {ui_text(21), 1, menu_open_render_quality, 0, MENU_NEWLINE, MENU_PAD_SELECT};
    m[5] = {ui_text(75), 1, menu_back, 0, MENU_NEWLINE, MENU_PAD_SELECT};
}
