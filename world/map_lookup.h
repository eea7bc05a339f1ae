#pragma once
// Lookups in the loaded map that strats make.
#include "platform/plat_types.h"

struct Waypoint;
struct MapRegion;
struct Strat;

// The map's waypoint at `addr`, null unless `addr` is a record of the
// map's waypoint array.
Waypoint* map_waypoint_at(u32 addr);
// The map region under a strat, or null.
MapRegion* map_find_region_under(const Strat* s);
