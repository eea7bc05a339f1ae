// The progress record: what the player found and reached, and the level
// chosen.
#include "game/game_services.h"

u8 gMapFlags[kProgressMaps];
i32 gMapCoins[kProgressMaps];
ZvkRecord Zvk;
u32 gSecretsFound;
u32 gCompletedTribe = 1, gCompletedLevel = 1, gCompletedMap = 1, gCompletedType;
u8 gHighestLevel = 1, gHighestMap = 1;
u8 gReturnToMapSelect;
// Levels 1-8, maps 1-5; map 0 of each row and the unused maps hold 0.
u16 gMapCoinTotals[kMapCoinTotals] = {
    0,  0,   0,   0,   0,   0,    // level 0 and level 1 map 0
    55, 55,  55,  55,  0,         // level 1
    35, 70,  40,  0,   0,         // level 2
    45, 55,  25,  40,  0,         // level 3
    65, 95,  70,  0,   0,         // level 4
    90, 75,  70,  0,   0,         // level 5
    100, 100, 100, 0,  0,         // level 6
    35, 100, 40,  100, 50,        // level 7
    100, 80, 35,  90,  70,        // level 8
};
