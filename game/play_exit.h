#pragma once
// How a level ends: the play exit codes that lead out of the play mode,
// with the fade each starts and the mode after it.
#include "game/game_services.h"

struct PlayExit {
    i32 code;
    i32 fade_kind;
    i32 next_mode;  // for PLAY_EXIT_LEVEL_DONE, the mode mode_pick_after_level chooses
};

// The row of an exit code that ends the level, in the order the play update
// tests them; null for PLAY_EXIT_NONE, PLAY_EXIT_HOLD, PLAY_EXIT_AFTER_OUTRO
// and codes nothing defines.
const PlayExit* play_exit_find(i32 code);
// The mode after a completed level: the credits after level 8 map 6, else
// the outro; by the chosen level, or by the level just completed.
i32 mode_pick_after_level();
i32 mode_pick_after_level_saved();
