// The options screen: the option menus over a live backdrop level.
#include "game/mode.h"
#include "game/mode_handlers.h"
#include "render/render_services.h"

u32 gOptionsScriptWord;

namespace {

constexpr i32 kMenuLeave = 1;   // the menu has set gModeAfterFade and wants out
constexpr i32 kMenuReenter = 2;  // the lighting changed: set the scene up again

}  // namespace

void mode_options_enter()
{
    Zvk.DB.Tribe = 6;
    Zvk.DB.Level = 6;
    Zvk.DB.Map = 2;
    Zvk.DB.Type = 0;
    gPlayExitCode = PLAY_EXIT_NONE;
    mode_demo_enter();
    if (mode_shut_down())
        return;
    gGameFlow.hud_open_pause_menu();
    gRender.screen_start_transition(2);
    gOptionsScriptWord = 0;
}

void mode_options_draw()
{
    mode_play_frame();
}

i32 mode_options_update()
{
    if (!gRender.screen_transition_running()) {
        i32 r = gGameFlow.menu_run_options();
        if (r == kMenuLeave)
            gRender.screen_start_transition(1);
        return r == kMenuReenter ? 1 : 0;
    }
    if (!gRender.screen_get_transition_done() || gModeAfterFade != kModeAfterMenus)
        return 0;
    // Music and ambience play on into the title, which restarts the sound.
    gGameMode = MODE_TITLE;
    return 1;
}
