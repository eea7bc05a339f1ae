// What scripts change of the placed pieces: the vertex colours round an
// installed map light, and the model of a piece group.
#include "core/addr_space.h"
#include "render/render_services.h"
#include "world/map.h"
#include "world/map_pieces.h"

namespace {

// The piece colour block of piece i: its address in the map's table, 0
// when there is none.
u32* colour_entry(const MapRecord* map, u64 i)
{
    // With world flag bit 28 the table holds a second run of entries after the pieces' own, one
    // per group at index piece count + group, so the bound doubles.
    u64 entries = static_cast<u64>(map->piece_count) * ((gWorldFlags & WORLD_GROUP_COLOURS) ? 2 : 1);
    return addr_elem<u32>(map->piece_colours, entries, i);
}

const MapPiece* piece_at(const MapRecord* map, u32 i)
{
    return addr_elem<const MapPiece>(map->pieces, map->piece_count, i);
}

u32 piece_vertex_count(const MapRecord* map, u32 i)
{
    const u32* index = addr_elem<const u32>(map->piece_models, map->piece_count, i);
    LevelModel m{};
    // An index outside the level model table, or a model that does not load, counts as 0 vertices,
    // which map_relight treats as a piece with no colour block.
    if (!index || *index >= gMapModelCount || !model_load_level(gMapModels + *index * kLevelModelSize, &m))
        return 0;
    return m.vertex_count;
}

// Calls f(piece index) for each piece listed in cell (cx, cz).
template <class F>
void each_piece_in_cell(const MapRecord* map, u32 cx, u32 cz, F&& f)
{
    // Cells run row by row: cell (3, 2) on a width-10 grid is 3 + 2 * 10 = 23.
    u64 cell = cx + static_cast<u64>(cz) * map->width;
    const u32* head = addr_elem<const u32>(map->cell_heads, map->cell_count, cell);
    u32 node = head ? *head : 0;
    // A cell never lists more nodes than there are pieces.
    for (u32 n = 0; node && n < map->piece_count; ++n) {
        const MapCellNode* c = addr_ptr<MapCellNode>(node);
        if (!c)
            return;
        node = c->next;
        // A node naming a piece past the count is passed over, but its next link is still
        // followed.
        if (c->piece < map->piece_count)
            f(c->piece);
    }
}

}  // namespace

// Each channel becomes B + (A - B) * t / 4096, with t a 12-bit fraction. So t = 4096 gives A and 0
// gives B, while a = 200, b = 100, t = 2048 gives 100 + 50 = 150. The fourth byte of each colour
// is left as it is, and results outside 0..255 are clamped.
void map_lerp_colours(u8* block, u32 n, i32 t)
{
    u8* a = block;
    u8* b = block + 4 * n;
    u8* out = block + 8 * n;
    for (u32 v = 0; v < n; ++v) {
        for (u32 k = 0; k < 3; ++k) {
            i64 c = b[4 * v + k] + (((static_cast<i64>(a[4 * v + k]) - b[4 * v + k]) * t) >> 12);
            out[4 * v + k] = static_cast<u8>(c < 0 ? 0 : c > 255 ? 255 : c);
        }
    }
}

void map_relight(const MapLightRecord& light, i32 v)
{
    const MapRecord* map = gMap;
    if (!map)
        return;
    // The search reaches radius[1] (20.12) rounded to whole tiles, plus one tile: 0x3000 gives
    // (12288 + 2048) >> 12 = 3, so 4 cells each side of the light's tile.
    i64 n = ((static_cast<i64>(light.radius[1]) + 2048) >> 12) + 1;
    i64 tx = light.pos[0] >> 12, tz = light.pos[2] >> 12;
    for (i64 cz = tz - n; cz <= tz + n && cz < static_cast<i64>(map->depth); ++cz) {
        for (i64 cx = tx - n; cx <= tx + n && cx < static_cast<i64>(map->width); ++cx) {
            // Cells past the low edge are skipped one at a time; the high edge ends the loops.
            if (cx < 0 || cz < 0)
                continue;
            each_piece_in_cell(map, static_cast<u32>(cx), static_cast<u32>(cz), [&](u32 piece) {
                const u32* entry = colour_entry(map, piece);
                u32 verts = piece_vertex_count(map, piece);
                // A block holds colours A, B and the output, 4 bytes each.
                u8* block = entry && verts >= 2 ? static_cast<u8*>(addr_bytes(*entry, 12 * verts)) : nullptr;
                if (!block)
                    return;
                // The top two bits of byte 7, the fourth byte of colour A's second vertex, carry
                // the relight state. Both are cleared first, so v = 4096 leaves neither set and v
                // = 0 sets 0x40. Any other v sets 0x80 and writes the blended output, but only
                // where byte 3 is 3.
                u8& lightFlags = block[7];
                lightFlags &= 0x3F;
                if (v == 0) {
                    lightFlags |= 0x40;
                } else if (v != 4096 && block[3] == 3) {
                    lightFlags |= 0x80;
                    map_lerp_colours(block, verts, v);
                }
            });
        }
    }
}

i32 map_find_group_at(const i32 pos[3])
{
    const MapRecord* map = gMap;
    // Counts of 0x10000 or more are refused, so a found index fits the i32 result.
    if (!map || !map->groups || map->group_count >= 0x10000)
        return -1;
    for (u32 g = 0; g < map->group_count; ++g) {
        const MapPieceGroup* grp = addr_elem<const MapPieceGroup>(map->groups, map->group_count, g);
        if (!grp)
            return -1;
        // Positions are 20.12, so shifting by 12 compares whole tiles: pos[0] = 0x5800 matches
        // words[0] = 5. The first matching group wins.
        if (static_cast<i32>(grp->words[0]) == pos[0] >> 12 && static_cast<i32>(grp->words[1]) == pos[1] >> 12 &&
            static_cast<i32>(grp->words[2]) == pos[2] >> 12)
            return static_cast<i32>(g);
    }
    return -1;
}

void map_use_group_model(const i32 pos[3], bool second)
{
    i32 g = map_find_group_at(pos);
    if (g < 0)
        return;
    MapRecord* map = gMap;
    const MapPieceGroup* grp = addr_elem<const MapPieceGroup>(map->groups, map->group_count, static_cast<u32>(g));
    u32* head = grp ? addr_ptr<u32>(grp->head) : nullptr;
    if (!head)
        return;
    // When second is set, words[4] becomes the head value and words[3] is the one replaced;
    // otherwise the roles are reversed.
    u32 from = grp->words[second ? 3 : 4];
    u32 to = grp->words[second ? 4 : 3];
    // The swap runs only while the head still holds the replaced model, so repeating a call with
    // the same second swaps nothing back.
    if ((gWorldFlags & WORLD_GROUP_COLOURS) && *head == from) {
        // The piece of the group's cell at the strat's tile trades colour
        // blocks with the group's own entry (piece count + group index).
        u32* groupEntry = colour_entry(map, static_cast<u64>(map->piece_count) + static_cast<u32>(g));
        bool done = false;
        if (groupEntry && grp->words[0] < map->width && grp->words[2] < map->depth) {
            each_piece_in_cell(map, grp->words[0], grp->words[2], [&](u32 piece) {
                const MapPiece* p = piece_at(map, piece);
                if (done || !p)
                    return;
                for (int k = 0; k < 3; ++k) {
                    // Matching above the low 12 bits in all three coordinates puts the piece on
                    // the same tile as pos.
                    if ((p->position[k] ^ static_cast<u32>(pos[k])) & ~0xFFFu)
                        return;
                }
                u32* own = colour_entry(map, piece);
                if (!own)
                    return;
                u32 t = *own;
                *own = *groupEntry;
                *groupEntry = t;
                // Only the first matching piece trades blocks.
                done = true;
            });
        }
    }
    *head = to;
}

MapLightRecord* map_light_record_at(u32 addr)
{
    return addr_elem_at<MapLightRecord>(gMapLightTable, gMapLightTableCount, addr);
}
