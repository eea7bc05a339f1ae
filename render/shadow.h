#pragma once
// Drop shadows: a textured, translucent quad laid on the floor polygon
// under each strat that asks for one, smaller the higher the strat stands,
// drawn only near the camera strat.
void shadow_draw_strats();
