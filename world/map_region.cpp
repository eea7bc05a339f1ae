// Lookups in the loaded map that strats make: waypoints by address and the
// region under a strat.
#include "core/addr_space.h"
#include "world/map.h"
#include "world/map_lookup.h"
#include "world/strat.h"

Waypoint* map_waypoint_at(u32 addr)
{
    return gMap ? addr_elem_at<Waypoint>(gMap->waypoints, gMap->waypoint_count, addr) : nullptr;
}

MapRegion* map_region_at(u32 addr)
{
    return gMap ? addr_elem_at<MapRegion>(gMap->regions, gMap->region_count, addr) : nullptr;
}

// Among the regions on the strat's tile column, the lowest whose tile y is
// at least the strat's tile level; bits 0 and 1 of a region's flag-and-yaw
// word shift the level up or down by one.
MapRegion* map_find_region_under(const Strat* s)
{
    if (!gMap || !s)
        return nullptr;
    MapRegion* regions = addr_array<MapRegion>(gMap->regions, gMap->region_count);
    if (!regions)
        return nullptr;
    i32 tx = s->pose.pos[0] >> 12;
    i32 ty = s->pose.pos[1] >> 12;
    i32 tz = s->pose.pos[2] >> 12;
    MapRegion* best = nullptr;
    for (u32 i = 0; i < gMap->region_count; ++i) {
        MapRegion& r = regions[i];
        if (static_cast<i32>(r.tile[0]) != tx || static_cast<i32>(r.tile[2]) != tz)
            continue;
        i32 level = (r.flag_yaw & REGION_TILE_ABOVE) ? ty + 1 : (r.flag_yaw & REGION_TILE_BELOW) ? ty - 1 : ty;
        i32 y = static_cast<i32>(r.tile[1]);
        if (y >= level && (!best || y < static_cast<i32>(best->tile[1])))
            best = &r;
    }
    return best;
}

i32 strat_angle_diff(i32 a, i32 b)
{
    u32 d = (static_cast<u32>(a) - static_cast<u32>(b)) & 0xFFFFFF;
    return d >= 0x7FF001 ? static_cast<i32>(d) - 0x1000000 : static_cast<i32>(d);
}
