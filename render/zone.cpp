#include "render/zone.h"

#include "core/addr_space.h"
#include "render/render_services.h"
#include "world/world_services.h"

u32 gZoneMask = 0xFFFFFFFFu;

namespace {

// Run flags the zone pass reads: strats being removed are left alone, the
// player is always visible.
constexpr u32 kZoneSkip = RUN_REMOVE;
constexpr u32 kZoneAlways = RUN_PLAYER;

// The index of cell (cx, cz), or -1 when it is off the grid.
i64 cell_index(const MapRecord* map, i32 cx, i32 cz)
{
    if (!map || cx < 0 || cz < 0 || static_cast<u32>(cx) >= map->width || static_cast<u32>(cz) >= map->depth)
        return -1;
    return cx + static_cast<i64>(cz) * map->width;
}

// The height word of the piece named by the cell's last list entry; 0
// when the list is empty or names no piece.
i32 last_piece_height(const MapRecord* map, i64 cell)
{
    const u32* head = addr_elem<const u32>(map->cell_heads, map->cell_count, static_cast<u64>(cell));
    u32 node = head ? *head : 0;
    u32 last = 0xFFFFFFFFu;
    for (u32 n = 0; node && n < map->piece_count; ++n) {
        const MapCellNode* c = addr_ptr<MapCellNode>(node);
        if (!c)
            break;
        last = c->piece;
        node = c->next;
    }
    const MapPiece* p = addr_elem<const MapPiece>(map->pieces, map->piece_count, last);
    return p ? static_cast<i32>(p->position[1]) : 0;
}

}  // namespace

void zone_update_visibility()
{
    const MapRecord* map = gMap;
    i64 cam = cell_index(map, gCameraPose.pos[0] >> 12, gCameraPose.pos[2] >> 12);
    gZoneMask = 0xFFFFFFFFu;
    const u32* cam_zone = map && cam >= 0 ? addr_elem<const u32>(map->cell_zones, map->cell_count, cam) : nullptr;
    const u32* zones = addr_array<const u32>(gZoneTable, 64);
    if (cam_zone && zones) {
        const u32* entry = zones + 2 * (*cam_zone & 31);
        gZoneMask = entry[0];
        if (gZoneHeightOverride)
            gZoneHeight = gZoneHeightOverride;
        else
            gZoneHeight = entry[1] + static_cast<u32>(last_piece_height(map, cam));
        if (!gZoneMask)
            gZoneMask = 0xFFFFFFFFu;
    } else {
        gZoneHeight = static_cast<u32>(-65536);
    }

    // Bounded by the pool's size, so a looped list cannot hang the frame.
    Strat* s = strat_at(gStratList);
    for (u32 n = 0; s && n < gStratPoolSize; ++n, s = strat_at(s->next)) {
        if (s->runFlags & kZoneSkip)
            continue;
        if (s->runFlags & kZoneAlways) {
            s->stateFlags |= STATE_ZONE_VISIBLE;
            continue;
        }
        s->stateFlags &= ~STATE_ZONE_VISIBLE;
        i64 cell = cell_index(map, s->pose.pos[0] >> 12, s->pose.pos[2] >> 12);
        const u32* zone = cell >= 0 ? addr_elem<const u32>(map->cell_zones, map->cell_count, cell) : nullptr;
        if (cell < 0 || !zone || (gZoneMask >> (*zone & 31) & 1))
            s->stateFlags |= STATE_ZONE_VISIBLE;
    }
}
