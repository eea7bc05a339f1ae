#pragma once
// The outro's confirmation state and its choice of the next mode.
#include "game/game_services.h"

// "Are You Sure?" open, and "Yes" lit (the statistics page draws them).
extern u32 gOutroConfirmOpen;
extern u32 gOutroConfirmYes;
// 1 after a save that failed: the prompt stays, with a line saying why
// (save_write_error), until a save succeeds or the player goes on.
extern u32 gOutroSaveFailed;
// The next level (PLAY_EXIT_AFTER_OUTRO) unless the level sends the player back to
// the map select.
void mode_outro_next();
