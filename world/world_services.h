#pragma once
// What strats call of world parts and input not built yet: particle
// emitters, the weather flash, the text boxes and the pad words that
// scripts read. Collision is declared in world/collide.h.
// Temporary bodies live in world/pending.cpp until the real parts land.
#include "platform/plat_types.h"
#include "world/collide.h"

struct Strat;

void emitter_free_index(u8 index);

// The weather flash word (a small integer).
i32 weather_flash_word();
// True while text box 1 or 2 shows a text.
bool textbox_is_open(i32 box);
// The speech line the text boxes started; -1 when none.
extern i32 gSpeechLine;

// Pad words by script variable number: 42 raw buttons, 43 released bits,
// 44 menu presses, 75 and 76 stick x and y, 77 magnitude, 78 and 83 the
// stick and second pad angle (12-bit), 67 the pad mode, 80-82, 88, 90.
i32 pad_script_word(i32 number);
