#pragma once
// The map select screen: a scrolling, zooming map of the eight levels from
// the tile pack, with a cursor over the levels and maps reached.
#include "game/game_services.h"

extern const u8 gMapsPerLevel[8];
extern u16 gMapSelScroll;  // 0 still, 1-31 moving to the cursor's level
extern i16 gMapSelPrevLevel;
extern u32 gMapSelAuto, gMapSelAutoDelay;
extern i16 gMapSelBlink;      // 0-300
extern i16 gMapSelIconClock;  // 0-31
extern u32 gMapSelBackLock;
extern u32 gMapSelectConfirmOpen, gMapSelectConfirmYes;

// The tile pack's images the screen draws (items 2, 3 and 5 of the pack).
constexpr u32 kMapSelBackgroundTile = 1;
constexpr u32 kMapSelCoinFirst = 5;
constexpr u32 kMapSelFindFirst = 16;

void mapsel_enter();
void mapsel_draw();
bool mapsel_busy();
bool mapsel_back_locked();
