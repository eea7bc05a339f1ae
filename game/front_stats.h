#pragma once
// The slot summary of the slot screen and the statistics panel of the level
// start and the outro.
#include "game/game_services.h"

// The two marks' animation clock, one step a drawn outro panel.
extern u16 gStatsMarkClock;

// Slot number 1, 2 or 3 (any other value names slot 3's title).
void front_draw_slot_summary(i32 slot_number);
// 1 the level start, 0 the outro.
void front_draw_statistics(i32 mode);
