// Temporary bodies for game flow until it is built. Every operation does
// nothing and reports failure where it has a result. Each body goes when its
// real one lands; gGameFlow (game_services.cpp) then names the real function.
#include "game/pending.h"

#include "game/mode_handlers.h"

void mode_sprite_panel_draw() {}

// The modes' handlers.
void mode_gallery_enter() {}
i32 mode_gallery_update() { return 0; }
