// The sprite-panel mode's frame: three heads-up sprites, the first more
// opaque than the other two.
#include "game/mode_handlers.h"

void mode_sprite_panel_draw()
{
    constexpr i32 kAlpha = 1, kSize = 1;
    gGameFlow.hud_sprite_at(145, 32, 0, 128, kAlpha, kSize);
    gGameFlow.hud_sprite_at(64, 129, 2, 64, kAlpha, kSize);
    gGameFlow.hud_sprite_at(360, 129, 4, 64, kAlpha, kSize);
}
