#pragma once
// What strats call of world parts and input not built yet: collision and
// the pad words that scripts read.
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

// Built: the emitters and the weather flash (world/fx.h), the text boxes
// and the speech line they started (world/textbox.h).
#include "world/fx.h"
#include "world/textbox.h"

// Pad words by script variable number: 42 raw buttons, 43 released bits,
// 44 menu presses, 75 and 76 stick x and y, 77 magnitude, 78 and 83 the
// stick and second pad angle (12-bit), 67 the pad mode, 80-82, 88, 90.
i32 pad_script_word(i32 number);
