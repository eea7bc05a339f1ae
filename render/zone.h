#pragma once
// Which zones of the map grid can be seen from the camera's cell.
#include "platform/plat_types.h"

// The frame's visible zones; -1 (all) off the grid, without zones, or for
// a zone that lists none.
extern u32 gZoneMask;
// Set on strats in a visible zone (second flag word).
constexpr u32 STATE_ZONE_VISIBLE = 0x40000;

// Sets gZoneMask, gZoneHeight and every active strat's zone flag.
void zone_update_visibility();
