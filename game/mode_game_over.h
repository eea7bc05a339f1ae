#pragma once
// The game over screen's choice.
#include "game/game_services.h"

// 0 "Continue", 1 "Quit".
extern u8 gGameOverChoice;
