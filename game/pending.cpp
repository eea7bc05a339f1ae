// Temporary bodies for game flow until it is built. Every operation does
// nothing and reports failure where it has a result. Each body goes when its
// real one lands; gGameFlow (game_services.cpp) then names the real function.
#include "game/pending.h"

void save_create_missing() {}
void slides_play(i32) {}
void movie_play(const char*) {}
void mode_init() {}
bool mode_enter() { return false; }
i32 mode_frame() { return 0; }
void mode_shutdown() {}
bool mode_load_wad(i32, i32, i32, i32) { return false; }
void mode_sprite_panel_draw() {}
void mapsel_draw() {}
void save_count_collected() {}
void front_draw_slot_summary(i32) {}
void hud_reset(i32) {}
i32 mode_return_zero(i32, i32, i32, i32, i32) { return 0; }
