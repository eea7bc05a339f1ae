#pragma once
// The game flow's operations until it is built: each does nothing and
// reports failure where it has a result. Each body goes when its real one
// lands.
#include "game/game_services.h"

void slides_play(i32 opening);
void movie_play(const char* name);
void mode_sprite_panel_draw();
void hud_open_pause_menu();
i32 menu_run_options();
