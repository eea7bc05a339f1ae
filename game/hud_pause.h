#pragma once
// The pause menu's entry: the option menus opened over the paused game (and
// over the options screen's backdrop).
#include "platform/plat_types.h"

// 1 from the pause menu's opening to the next unpaused frame; 15 once the
// menus were left while paused.
extern u32 gPauseMenuOpen;

void hud_open_pause_menu();
// The sound system's speaker mode and group volumes into the progress
// record's sound settings; nothing while the sound system is not running.
void hud_capture_volumes();
