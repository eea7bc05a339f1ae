#pragma once
// The settings table as the game uses it: the rows of the open device's
// kind, saved with the effects-volume option; and the small resets that
// start-up and level loads run.
#include "platform/plat_types.h"

// Reads every row that applies to the open device's kind (a software
// device reads the "Software..." twins) into its variable, the variable's
// value being the default.
void settings_load();
// Applies the game's effects volume, then writes every applicable row.
void settings_save();

void app_reset_language();
// Before a level loads and at shut-down: resets the world view state.
void app_reset_level_state();
