#pragma once
// The game flow's operations until it is built: each does nothing and
// reports failure where it has a result. Each body goes when its real one
// lands.
#include "game/game_services.h"

void mapsel_draw();
void front_draw_slot_summary(i32 slot);
void hud_reset(i32 kind);
void hud_sprite_at(i32 x, i32 y, i32 frame, i32 level, i32 alpha, i32 size);
void hud_frame();
void front_draw_statistics(i32 kind);
void credits_start();
void credits_draw();
bool credits_roll_ended();
void mapsel_enter();
bool mapsel_busy();
bool mapsel_back_locked();
