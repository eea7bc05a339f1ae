// "Miscellaneous Options": the panel display and the look inversion, kept
// in the save slots rather than the settings store.
#include "game/menu.h"

#include "game/save.h"

namespace {

MenuItem sMiscItems[7];

// Each value row follows its toggle row, which has no new line and so shares its line.
constexpr i32 kPanelValueRow = 3;
constexpr i32 kLookValueRow = 5;

}  // namespace

MenuDesc gMenuMisc = {42, 20, 7, 2, sMiscItems, nullptr};

void menu_build_misc()
{
    MenuItem* m = sMiscItems;
    constexpr u32 kLR = MENU_PAD_LEFT_RIGHT;
    // Right-aligned, ends the line, and lit whenever the toggle row before it is selected.
    constexpr u32 kValueRow = MENU_RIGHT | MENU_NEWLINE | MENU_LIT_WITH_PREVIOUS;
    m[0] = {ui_text(15), 0, nullptr, 0, MENU_NEWLINE, 0};
    m[1] = {nullptr, 0, nullptr, 0, MENU_NEWLINE, 0};
    m[2] = {ui_text(1), 1, menu_toggle_panel_display, 0, MENU_LEFT, kLR};
    m[3] = {ui_text(96), 0, nullptr, 0, kValueRow, 0};
    m[4] = {ui_text(148), 1, menu_toggle_look_mode, 0, MENU_LEFT, kLR};
    m[5] = {ui_text(29), 0, nullptr, 0, kValueRow, 0};
    m[6] = {ui_text(75), 1, menu_back, 0, MENU_NEWLINE, MENU_PAD_SELECT};
}

void menu_misc_labels()
{
    // The value labels follow the stored state and are set afresh on entering the menu and after
    // each toggle.
    sMiscItems[kPanelValueRow].label = ui_text(gPanelDisplay ? 95 : 96);
    sMiscItems[kLookValueRow].label = ui_text(gLookInverted ? 30 : 29);
}

u32 menu_toggle_panel_display(u32)
{
    menu_sound(kMenuSoundMove);
    // Any nonzero value counts as on and becomes 0; zero becomes 1.
    gPanelDisplay = gPanelDisplay ? 0 : 1;
    // The panel change raises an event only on the options screen; the look change always does.
    if (menu_on_options_screen())
        menu_event(gPanelDisplay ? 1 : 14);
    menu_misc_labels();
    return 0;
}

u32 menu_toggle_look_mode(u32)
{
    menu_sound(kMenuSoundMove);
    gLookInverted = gLookInverted ? 0 : 1;
    menu_event(gLookInverted ? 15 : 16);
    menu_misc_labels();
    return 0;
}
