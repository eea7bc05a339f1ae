#pragma once
// What strats call of world parts not built yet: collision,
// particle emitters, the weather flash and the text boxes.
// Temporary bodies live in world/pending.cpp until the real parts land.
#include "platform/plat_types.h"

struct Strat;

// Collision of one strat against the walls and the floor, and the player
// against every other strat.
void collide_walls(Strat* s);
void collide_floor(Strat* s);
void collide_player_strats();
// The ground slope of a strat, computed at most once a tick: result word k
// (0-8, in the order the script variables list them).
void collide_clear_slope_cache();
i32 collide_slope_word(Strat* s, i32 k);

void emitter_free_index(u8 index);

// The weather flash word (a small integer).
i32 weather_flash_word();
// True while text box 1 or 2 shows a text.
bool textbox_is_open(i32 box);
// The speech line the text boxes started; -1 when none.
extern i32 gSpeechLine;
