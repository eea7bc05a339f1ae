#pragma once
// What strats call of world parts and input not built yet: the pad words
// that scripts read. Collision is declared in world/collide.h, the emitters
// and the weather flash in world/fx.h, the text boxes and their speech line
// in world/textbox.h.
// Temporary bodies live in world/pending.cpp until the real parts land.
#include "platform/plat_types.h"
#include "world/collide.h"
#include "world/fx.h"
#include "world/textbox.h"

struct Strat;

// Pad words by script variable number: 42 raw buttons, 43 released bits,
// 44 menu presses, 75 and 76 stick x and y, 77 magnitude, 78 and 83 the
// stick and second pad angle (12-bit), 67 the pad mode, 80-82, 88, 90.
i32 pad_script_word(i32 number);
