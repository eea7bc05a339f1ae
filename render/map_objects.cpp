// The map objects pass: every piece listed in the grid cells around the
// camera, when the cell's zone can be seen.
#include "core/addr_space.h"
#include "core/sat_convert.h"
#include "render/camera.h"
#include "render/model_draw.h"
#include "render/world_frame.h"
#include "render/world_passes.h"
#include "render/zone.h"
#include "world/world_services.h"

namespace {

// First and last cell along one axis for a camera at `c`; false when the
// range is empty. The last is compared unsigned, so a range wholly below
// the grid runs to its far edge.
bool cell_range(float c, float r, u32 size, u32* first, u32* last)
{
    i32 lo = sat_i32(c - r), hi = sat_i32(c + r);
    *first = lo < 0 ? 0u : static_cast<u32>(lo);
    *last = static_cast<u32>(hi) > size - 1 ? size - 1 : static_cast<u32>(hi);
    return *first <= *last;
}

// The colour set a piece is drawn with: its first set, or the second in
// the flicker's bright frames when it has several; null when the map has
// none for it.
const u32* piece_colours(const MapRecord* map, u32 piece, u32 vertex_count)
{
    const u32* entry = addr_elem<const u32>(map->piece_colours, map->piece_count, piece);
    if (!entry || !*entry || !vertex_count)
        return nullptr;
    u64 bytes = static_cast<u64>(vertex_count) * 4;
    auto* set = static_cast<const u32*>(addr_bytes(*entry, bytes));
    if (set && (set[0] >> 24) > 1 && gFlickerIndex == 1)
        set = static_cast<const u32*>(addr_bytes(*entry + bytes, bytes));
    return set;
}

}  // namespace

bool world_draw_map_objects(MapRecord* map, u32 models)
{
    if (!map || !map->width || !map->depth)
        return true;
    float r = gWorldFar + 2.0f;
    u32 row0, row1, col0, col1;
    if (!cell_range(-gCameraWorldPos[2], r, map->depth, &row0, &row1) ||
        !cell_range(gCameraWorldPos[0], r, map->width, &col0, &col1))
        return true;
    bool ok = true;
    for (u32 row = row0; row <= row1; ++row) {
        for (u32 col = col0; col <= col1; ++col) {
            u64 cell = static_cast<u64>(row) * map->width + col;
            const u32* zone = addr_elem<const u32>(map->cell_zones, map->cell_count, cell);
            if (!(gZoneMask >> ((zone ? *zone : 0) & 31) & 1))
                continue;
            const u32* head = addr_elem<const u32>(map->cell_heads, map->cell_count, cell);
            u32 node = head ? *head : 0;
            // A cell never lists more nodes than there are pieces.
            for (u32 n = 0; node && n < map->piece_count; ++n) {
                const MapCellNode* c = addr_ptr<MapCellNode>(node);
                if (!c)
                    break;
                node = c->next;
                const MapPiece* piece = addr_elem<const MapPiece>(map->pieces, map->piece_count, c->piece);
                const u32* index = addr_elem<const u32>(map->piece_models, map->piece_count, c->piece);
                // A model index past the table would draw whatever follows it.
                if (!piece || !index || *index >= gMapModelCount)
                    continue;
                u32 model = models + *index * kLevelModelSize;
                float yaw = static_cast<float>(static_cast<i32>(piece->angle[1]) * kAngleToRadians);
                float pos[3] = {static_cast<i32>(piece->position[0]) / 4096.0f,
                                static_cast<i32>(piece->position[1]) / 4096.0f,
                                camera_world_z(static_cast<i32>(piece->position[2]))};
                if (gLightMode == 1) {
                    float pose[6] = {0.0f, yaw, 0.0f, pos[0], pos[1], pos[2]};
                    ok &= model_draw(model, pose, 1.0f, 1.0f, 1.0f, 1.0f, false, false, nullptr, -1, -1, -1, true,
                                     nullptr);
                } else {
                    LevelModel m{};
                    u32 vertices = model_load_level(model, &m) ? m.vertex_count : 0;
                    ok &= model_draw_level_model(model, pos, yaw, piece_colours(map, c->piece, vertices));
                }
            }
        }
    }
    return ok;
}
