// The heads-up display's state: its sprites, the cinematic bars and the
// words that scripts read and write through their variables.
#include "game/game_services.h"

u32 gHudSpriteBase;
u32 gHudSpriteTable[kHudSpriteTableWords];
i32 gLetterboxHeight;
u32 gLetterboxRequest;

i32 gHealth;
i32 gHealthMax;
u32 gHudFlags;
u32 gHudItemMask;
i32 gColumnLeft;
i32 gColumnRight;
i32 gMenuEvent;
i32 gGameTally;
i32 gLevelTally;
i32 gBarMarker;
i32 gBarValue;
i32 gHudRequest;
i32 gFindCount;
u8 gLookInverted;
