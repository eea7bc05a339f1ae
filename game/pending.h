#pragma once
// The game flow's operations until it is built: each does nothing and
// reports failure where it has a result. Each body goes when its real one
// lands.
#include "game/game_services.h"

void mode_sprite_panel_draw();
