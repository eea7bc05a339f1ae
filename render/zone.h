#pragma once
// Which zones of the map grid can be seen from the camera's cell.
#include "platform/plat_types.h"

// The frame's visible zones; -1 (all) off the grid, without zones, or for
// a zone that lists none.
extern u32 gZoneMask;

// Sets gZoneMask, gZoneHeight and every active strat's zone flag.
void zone_update_visibility();
