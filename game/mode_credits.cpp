// The credits: the roll, then the credits movie, then the map select (or
// the title when the hidden credits sequence brought the player here).
#include "audio/audio_services.h"
#include "game/mode.h"
#include "game/mode_handlers.h"
#include "render/render_services.h"

void mode_credits_enter()
{
    gGameFlow.credits_start();
}

void mode_credits_draw()
{
    gGameFlow.credits_draw();
}

i32 mode_credits_update()
{
    if (!gRender.screen_transition_running()) {
        if (gGameFlow.credits_roll_ended())
            gRender.screen_start_transition(1);
        return 0;
    }
    if (!gRender.screen_get_transition_done())
        return 0;
    mode_leave(gGameMode);
    gGameFlow.movie_play("CREDITS.dat");
    if (gHiddenFeatures & HIDDEN_CREDITS) {
        gHiddenFeatures &= ~HIDDEN_CREDITS;
        gModeAfterFade = MODE_TITLE;
    } else {
        gModeAfterFade = MODE_MAP_SELECT;
    }
    gGameMode = gModeAfterFade;
    return 1;
}
