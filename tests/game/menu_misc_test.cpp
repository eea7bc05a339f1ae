// Miscellaneous options: each press flips its setting once, the value text
// follows, and the events differ between the options screen and the pause
// menu.
#include "tests/game/menu_fixture.h"

#include "game/save.h"

namespace {

// Panel display posts events 1 and 14 only on the options screen; Look mode posts 15 and 16 in
// both places.
TEST_F(MenuFixture, MiscTogglesFlipOnceAndPostTheirEvents)
{
    struct Case {
        i32 mode;
        i32 row;
        u8* setting;
        const char* label;
        const char* on;
        const char* off;
        i32 on_event;
        i32 off_event;
    };
    const Case cases[] = {
        {MODE_OPTIONS, 2, &gPanelDisplay, "Panel display", "On", "Off", 1, 14},
        {MODE_PLAY, 2, &gPanelDisplay, "Panel display", "On", "Off", 0, 0},
        {MODE_OPTIONS, 4, &gLookInverted, "Look mode", "Inverted", "Default", 15, 16},
        {MODE_PLAY, 4, &gLookInverted, "Look mode", "Inverted", "Default", 15, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + (c.mode == MODE_PLAY ? " paused" : ""));
        gGameMode = c.mode;
        // gPaused follows the mode, so the play cases run in the pause menu.
        gPaused = c.mode == MODE_PLAY;
        *c.setting = 0;
        // Opens the menus for the chosen mode; main row 6 then leads to Miscellaneous.
        hud_open_pause_menu();
        frame();
        gMenuMain.selected = 6;
        tap(kKeyReturn);
        ASSERT_EQ(gMenuCurrent, &gMenuMisc);
        EXPECT_EQ(value_of(c.label), c.off);
        gMenuMisc.selected = c.row;
        gMenuEvent = 0;
        sEffects.clear();
        tap(kKeyRight);
        EXPECT_EQ(*c.setting, 1);
        EXPECT_EQ(value_of(c.label), c.on);
        EXPECT_EQ(event(), c.on_event);
        EXPECT_EQ(sEffects, std::vector<i32>{kMenuSoundMove});
        tap(kKeyLeft);
        EXPECT_EQ(*c.setting, 0);
        EXPECT_EQ(value_of(c.label), c.off);
        EXPECT_EQ(event(), c.off_event);
        // Escape returns to the main menu before the next case opens the menus again.
        tap(kKeyEscape);
    }
}

}  // namespace
