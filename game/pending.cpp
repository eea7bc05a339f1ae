// Temporary bodies for game flow until it is built. Every operation does
// nothing and reports failure where it has a result. Each body goes when its
// real one lands; gGameFlow (game_services.cpp) then names the real function.
#include "game/pending.h"

#include "game/mode_handlers.h"

void mapsel_draw() {}
void front_draw_slot_summary(i32) {}
void hud_reset(i32) {}
void hud_sprite_at(i32, i32, i32, i32, i32, i32) {}
// Of the heads-up display only the pause menu runs, so that a paused game
// can be resumed.
void hud_frame()
{
    if (gPaused && gGameMode == MODE_PLAY)
        gGameFlow.menu_run_options();
}
void front_draw_statistics(i32) {}
void credits_start() {}
void credits_draw() {}
// With no roll to show, it has ended: the credits mode moves on.
bool credits_roll_ended() { return true; }
void mapsel_enter() {}
bool mapsel_busy() { return false; }
bool mapsel_back_locked() { return false; }
