#pragma once
// The world frame's model passes: the map's placed pieces around the camera
// and the strats that can be seen.
#include "platform/plat_types.h"

struct MapRecord;

// Draws the pieces of the cells within the far plane (+2 units) of the
// camera whose zones are visible; `models` is the level model table.
bool world_draw_map_objects(MapRecord* map, u32 models);
// Decides each active strat's visibility (state flag 0x8000 marks one not
// drawn this frame) and draws the visible ones.
bool world_draw_strats();
