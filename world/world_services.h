#pragma once
// What strats call of world parts not built yet: particle emitters, the
// weather flash and the text boxes. Collision is declared in world/collide.h.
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
