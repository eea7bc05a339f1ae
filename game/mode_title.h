#pragma once
// The title menu's state.
#include "game/game_services.h"

// 1 while "Are You Sure / You Want To Quit?" shows; 1 when "Yes" is lit.
extern u32 gQuitPromptOpen;
extern u32 gQuitPromptYes;
// Set when the slot screen is entered to choose a game (title, map
// select); the outro clears it.
extern u32 gSlotsFromFrontEnd;

// The Left and Right keys of a "Yes" / "No" confirmation (the title's quit
// prompt, the map select's): Left lights "Yes", then Right lights "No", each
// with the move sound, so both in one frame leave "No" lit.
void confirm_left_right(u32 pressed, u32* yes);
