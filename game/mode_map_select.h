#pragma once
// The map select's state.
#include "game/game_services.h"

// 1 while "Are You Sure?" shows before going back; 1 when "Yes" is lit.
extern u32 gMapSelectConfirmOpen;
extern u32 gMapSelectConfirmYes;
