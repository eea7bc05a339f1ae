// The 'MAP ' chunk: grid, argument words, regions, waypoints, zones, pieces,
// groups, piece colours, strat placements, chain lists and the particle
// count, in file order.
#include "world/map.h"
#include "world/strat.h"

#include "core/addr_space.h"
#include "core/debug.h"
#include "core/le_bytes.h"
#include "core/mem_pools.h"
#include "core/rd_reader.h"
#include "render/render_services.h"

#include <cmath>
#include <cstring>
#include <vector>

constexpr u32 kNone = 0xFFFFFFFF;

i64 map_cell_of(float gx, float gz, u32 width, u32 depth)
{
    // In doubles, where every grid value is exact and huge or non-finite
    // values cannot overflow; the range test also rejects NaN.
    double cell = std::trunc(static_cast<double>(gx) - 0.5) - std::trunc(static_cast<double>(gz) + 0.5) * width;
    if (!(cell >= 0.0 && cell < static_cast<double>(width) * depth))
        return -1;
    return static_cast<i64>(cell);
}

// Zeroed bytes from the level arena for `count` records of `size`, after
// checking that the payload holds at least `file_size` bytes per record:
// every count is checked before anything is allocated. Null for none.
static void* take_records(ByteReader* r, u64 count, u64 size, u64 file_size)
{
    if (count == 0 || r->failed || count * file_size > rd_left(r) || count * size > 0xFFFFFFFFu)
        return nullptr;
    u32 bytes = static_cast<u32>(count * size);
    void* p = mem_level_alloc_aligned(bytes, 4);
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

// Declares `var` as the records taken; a count the payload cannot hold or
// the arena cannot give fails the reader.
#define TAKE(var, type, count, file_size)                                                  \
    type* var = static_cast<type*>(take_records(r, (count), sizeof(type), (file_size)));  \
    if (!var && (count) != 0)                                                              \
        return false;

static u32 level_model_vertex_count(u32 index)
{
    LevelModel m;
    return model_load_level(gMapModels + index * kLevelModelSize, &m) ? m.vertex_count : 0;
}

// One colour of a piece: greyed without coloured lighting, then each colour
// byte doubled and clamped (128 is unchanged in the drawer's terms).
static u32 treat_colour(u32 c)
{
    u32 b0 = c & 0xFF, b1 = c >> 8 & 0xFF, b2 = c >> 16 & 0xFF;
    if (!gRenderFeatures.ColouredLighting)
        b0 = b1 = b2 = static_cast<u32>(0.0721 * b0 + 0.7154 * b1 + 0.2125 * b2);
    auto twice = [](u32 v) { return v * 2 > 255 ? 255u : v * 2; };
    return (c & 0xFF000000) | twice(b2) << 16 | twice(b1) << 8 | twice(b0);
}

// Reads the frames of one model's colours: V colours of frame 0, and when
// the largest fourth byte seen (`frames`, kept across a piece and its
// group) is above 1, that many frames in all. Returns their address.
static bool read_colour_frames(ByteReader* r, u32 v, u32* frames, u32* out)
{
    *out = 0;
    if (static_cast<u64>(v) * 4 > rd_left(r))
        return false;
    std::vector<u32> first(v);
    for (u32& c : first) {
        c = rd_u32(r);
        *frames = std::max(*frames, c >> 24);
    }
    u32 total_frames = *frames > 1 ? *frames : 1;
    u64 more = static_cast<u64>(total_frames - 1) * v;
    if (r->failed || more * 4 > rd_left(r))
        return false;
    u64 count = static_cast<u64>(total_frames) * v;
    if (count == 0)
        return true;
    u32* colours = static_cast<u32*>(mem_level_alloc_aligned(static_cast<u32>(count * 4), 4));
    if (!colours)
        return false;
    for (u32 i = 0; i < v; ++i)
        colours[i] = treat_colour(first[i]);
    for (u64 i = v; i < count; ++i) {
        u32 c = rd_u32(r);
        *frames = std::max(*frames, c >> 24);
        colours[i] = treat_colour(c);
    }
    if (total_frames > 1)
        colours[0] = (colours[0] & 0x00FFFFFF) | total_frames << 24;
    *out = addr_of(colours);
    return !r->failed;
}

static bool read_regions(MapRecord* map, ByteReader* r)
{
    map->region_count = rd_u32(r);
    TAKE(regions, MapRegion, map->region_count, 90);
    map->regions = addr_of(regions);
    for (u32 i = 0; i < map->region_count; ++i) {
        MapRegion& g = regions[i];
        for (u32& w : g.tile)
            w = rd_u32(r);
        for (u32& w : g.position)
            w = rd_u32(r);
        g.word6 = rd_u32(r);
        g.flag_yaw = rd_u32(r);
        g.flags = rd_u32(r);
        g.word9 = rd_u32(r);
        u32 sky = rd_u32(r);
        // Only a model the strat block fixed up can be the sky.
        u32 sky_addr = sky && sky < gStratCodeSize ? gStratCode + sky : 0;
        g.sky_model = map_is_strat_model(sky_addr) ? sky_addr : 0;
        if (sky && !g.sky_model)
            debug_print("map region %u: sky model offset %u names no strat model", i, sky);
        g.sky_yaw = rd_u32(r);
        g.sky_height = rd_u32(r);
        g.light_mode = rd_u32(r);
        g.step = rd_i16(r);
        g.fog_start_low = rd_u32(r);
        g.draw_range_low = rd_u32(r);
        g.fog_start_high = rd_u32(r);
        g.draw_range_high = rd_u32(r);
        rd_bytes(r, g.ambient, 4);
        rd_bytes(r, g.clear, 4);
        g.spare = rd_u16(r);
        g.sound_env = rd_u16(r);
        g.music = rd_u32(r);
        if (g.fog_start_high <= g.fog_start_low) {
            g.fog_start_high = g.fog_start_low + (g.fog_start_low >> 1);
            g.draw_range_high = g.draw_range_low + (g.draw_range_low >> 1);
        }
        if (g.flags & REGION_FLAG_START)
            gStartRegion = &g;
    }
    return !r->failed;
}

static bool read_waypoints(MapRecord* map, ByteReader* r)
{
    map->waypoint_count = rd_u32(r);
    u32 n = map->waypoint_count;
    TAKE(wps, Waypoint, n, 34);
    map->waypoints = addr_of(wps);
    for (u32 i = 0; i < n; ++i) {
        u32 link = rd_u32(r);
        rd_u32(r);  // prev as stored: a file word, never an address
        for (u32& a : wps[i].angle)
            a = rd_u16(r);
        for (u32& p : wps[i].position)
            p = rd_u32(r);
        wps[i].wpWordA = rd_u32(r);
        wps[i].wpWordB = rd_u32(r);
        // The last waypoint has nothing to link to.
        if (link && i + 1 < n) {
            wps[i].next = addr_of(&wps[i + 1]);
            wps[i + 1].prev = addr_of(&wps[i]);
        }
    }
    return !r->failed;
}

// `heads` gets the pieces flagged as group heads, in order.
static bool read_grid(MapRecord* map, ByteReader* r, std::vector<u32>* heads_list)
{
    u32 n = map->piece_count;
    TAKE(cell_heads, u32, map->cell_count, 4);
    TAKE(nodes, MapCellNode, n, 24);
    map->cell_heads = addr_of(cell_heads);
    map->cell_nodes = addr_of(nodes);
    for (u32 i = 0; i < n; ++i) {
        float gx = rd_f32(r);
        rd_u32(r);
        float gz = rd_f32(r);
        rd_u32(r);
        rd_u32(r);
        u32 head_flag = rd_u32(r);
        nodes[i].piece = i;
        i64 cell = map_cell_of(gx, gz, map->width, map->depth);
        if (cell < 0) {
            debug_print("map piece %u at (%g, %g) is in no cell", i, gx, gz);
        } else {
            nodes[i].next = cell_heads[cell];
            cell_heads[cell] = addr_of(&nodes[i]);
        }
        if (head_flag)
            heads_list->push_back(i);
    }
    return !r->failed;
}

static bool read_pieces(MapRecord* map, ByteReader* r)
{
    u32 n = map->piece_count;
    TAKE(pieces, MapPiece, n, 24);
    map->pieces = addr_of(pieces);
    for (u32 i = 0; i < n; ++i) {
        for (u32& a : pieces[i].angle)
            a = rd_u32(r);
        for (u32& p : pieces[i].position)
            p = rd_u32(r);
    }
    TAKE(models, u32, n, 4);
    map->piece_models = addr_of(models);
    for (u32 i = 0; i < n; ++i) {
        models[i] = rd_u32(r);
        if (!r->failed && models[i] >= gMapModelCount) {
            debug_print("map piece %u: level model %u of %u", i, models[i], gMapModelCount);
            return false;
        }
    }
    return !r->failed;
}

// Returns the group of each head piece through `group_of` (kNone: none).
static bool read_groups(MapRecord* map, ByteReader* r, const std::vector<u32>& heads, std::vector<u32>* group_of)
{
    if (!(gWorldFlags & WORLD_GROUPS))
        return true;
    map->group_count = rd_u32(r);
    TAKE(groups, MapPieceGroup, map->group_count, 20);
    map->groups = addr_of(groups);
    u32* models = addr_array<u32>(map->piece_models, map->piece_count);
    for (u32 j = 0; j < map->group_count; ++j) {
        for (u32& w : groups[j].words)
            w = rd_u32(r);
        if (!r->failed && groups[j].words[4] >= gMapModelCount) {
            debug_print("map group %u: second model %u of %u", j, groups[j].words[4], gMapModelCount);
            return false;
        }
        // A group past the flagged pieces has no head.
        if (j < heads.size()) {
            groups[j].head = addr_of(&models[heads[j]]);
            (*group_of)[heads[j]] = j;
        }
    }
    return !r->failed;
}

static bool read_piece_colours(MapRecord* map, ByteReader* r, const std::vector<u32>& group_of)
{
    u32 n = map->piece_count;
    bool group_entries = gWorldFlags & WORLD_GROUP_COLOURS;
    u64 entries = group_entries ? 2 * static_cast<u64>(n) : n;
    if (entries * 4 > 0xFFFFFFFFu)
        return false;
    u32* table = static_cast<u32*>(mem_level_alloc_aligned(static_cast<u32>(entries * 4), 4));
    if (!table && entries)
        return false;
    if (table)
        std::memset(table, 0, entries * 4);
    map->piece_colours = addr_of(table);
    const u32* models = addr_array<const u32>(map->piece_models, n);
    const MapPieceGroup* groups = addr_array<const MapPieceGroup>(map->groups, map->group_count);
    u32 heads_met = 0;
    for (u32 i = 0; i < n; ++i) {
        u32 frames = 0;
        if (!read_colour_frames(r, level_model_vertex_count(models[i]), &frames, &table[i]))
            return false;
        if (group_of[i] == kNone)
            continue;
        // The group's second model: its colours follow the piece's own.
        u32 group_colours;
        if (!read_colour_frames(r, level_model_vertex_count(groups[group_of[i]].words[4]), &frames, &group_colours))
            return false;
        if (group_entries)
            table[n + heads_met] = group_colours;
        ++heads_met;
    }
    return true;
}

static bool read_placements(MapRecord* map, ByteReader* r, u32 arg_count)
{
    map->placement_count = rd_u32(r);
    map->strat_limit = rd_u32(r);
    // Pool indices are 16-bit in collision records too.
    if (static_cast<u64>(map->strat_limit) + kStratPoolSpare >= 0xFFFF) {
        debug_print("map: a strat limit of %u, more than collision can name", map->strat_limit);
        return false;
    }
    u32 m = map->placement_count;
    TAKE(ps, MapStrat, m, 58);
    map->placements = addr_of(ps);
    const Waypoint* wps = addr_array<const Waypoint>(map->waypoints, map->waypoint_count);
    // The last waypoint of each chain, found once from the end.
    std::vector<u32> chain_end(map->waypoint_count);
    for (u32 i = map->waypoint_count; i-- > 0;)
        chain_end[i] = wps[i].next ? chain_end[i + 1] : i;
    for (u32 i = 0; i < m; ++i) {
        MapStrat& s = ps[i];
        for (u32& a : s.angle)
            a = rd_u16(r);
        for (u32& p : s.position)
            p = rd_u32(r);
        u32 script = rd_u32(r);
        s.arg_count = rd_u32(r);
        u32 arg_index = rd_u32(r);
        s.locals = rd_u32(r);
        s.triggers = rd_u32(r);
        s.creation_flags = rd_u32(r);
        s.extra_length = rd_u32(r);
        u32 wp = rd_u32(r);
        rd_u32(r);  // the last waypoint as stored: a file word, never an address
        s.flags = rd_u16(r);
        s.spare = rd_u16(r);
        if (r->failed)
            return false;
        if (gStratCode && script < gStratCodeSize) {
            s.script = gStratCode + script;
        } else {
            // The spawner refuses a placement without code.
            debug_print("map placement %u: script offset %u outside the strat block", i, script);
        }
        if (arg_index == kNone) {
            s.args = 0;
        } else if (static_cast<u64>(arg_index) + s.arg_count <= arg_count) {
            s.args = map->args + 4 * arg_index;
        } else {
            debug_print("map placement %u: arguments %u+%u of %u", i, arg_index, s.arg_count, arg_count);
            s.args = 0;
            s.arg_count = 0;
        }
        if (wp != kNone && wp < map->waypoint_count) {
            s.first_waypoint = addr_of(&wps[wp]);
            s.last_waypoint = addr_of(&wps[chain_end[wp]]);
        } else if (wp != kNone) {
            debug_print("map placement %u: waypoint %u of %u", i, wp, map->waypoint_count);
        }
    }
    return true;
}

static void mark_chain(MapChain* chain, u32 type)
{
    switch (type) {
    case 1: case 6: case 7: case 8: case 9: case 11: case 13: case 14:
        chain->flags |= static_cast<u16>(1u << type);
        break;
    case 2: case 3: case 4:
        chain->flags |= 0x4;
        break;
    case 10:
        chain->flags |= 0x440;
        break;
    case 12:
        chain->flags |= 0x1040;
        break;
    default:
        break;
    }
}

static bool read_chain_lists(ByteReader* r)
{
    if (!(gWorldFlags & WORLD_CHAINS))
        return true;
    bool extra = gWorldFlags & WORLD_CHAIN_WORD;
    u32 list_count = rd_u32(r);
    TAKE(lists, MapChainList, list_count, 4);
    gMapChainLists = addr_of(lists);
    gMapChainListCount = list_count;
    for (u32 l = 0; l < list_count; ++l) {
        lists[l].chain_count = rd_u32(r);
        TAKE(chains, MapChain, lists[l].chain_count, 4);
        lists[l].chains = addr_of(chains);
        for (u32 c = 0; c < lists[l].chain_count; ++c) {
            chains[c].length = rd_u16(r);
            chains[c].flags = rd_u16(r);
            // 10 bytes a link, 12 with the extra word.
            TAKE(links, MapChainLink, chains[c].length, extra ? 12 : 10);
            chains[c].first = addr_of(links);
            for (u32 k = 0; k < chains[c].length; ++k) {
                links[k].words[0] = rd_u32(r);
                links[k].words[1] = rd_u32(r);
                links[k].type = rd_u16(r);
                if (extra)
                    links[k].extra = rd_u16(r);
                if (k > 0) {
                    links[k].prev = addr_of(&links[k - 1]);
                    links[k - 1].next = addr_of(&links[k]);
                }
                mark_chain(&chains[c], links[k].type);
            }
        }
    }
    return !r->failed;
}

bool map_read(MapRecord* map, ByteReader* r)
{
    map->piece_count = rd_u32(r);
    map->width = rd_u32(r);
    map->depth = rd_u32(r);
    // Collision records hold piece indices in 16 bits, 65535 meaning none.
    if (map->piece_count >= 0xFFFF) {
        debug_print("map: %u pieces, more than collision can name", map->piece_count);
        return false;
    }
    u64 cells = static_cast<u64>(map->width) * map->depth;
    // The cell zone numbers are in the payload, four bytes a cell.
    if (r->failed || cells * 4 > rd_left(r))
        return false;
    map->cell_count = static_cast<u32>(cells);

    std::vector<u32> heads;
    if (!read_grid(map, r, &heads))
        return false;

    u32 arg_count = rd_u32(r);
    TAKE(args, u32, arg_count, 4);
    map->args = addr_of(args);
    for (u32 i = 0; i < arg_count; ++i)
        args[i] = rd_u32(r);

    if (!read_regions(map, r) || !read_waypoints(map, r))
        return false;

    TAKE(zones, u32, 64, 4);
    for (u32 i = 0; i < 64; ++i)
        zones[i] = rd_u32(r);
    gZoneTable = addr_of(zones);
    gZoneHeight = 0xFFFF0000;

    TAKE(cell_zones, u32, map->cell_count, 4);
    map->cell_zones = addr_of(cell_zones);
    for (u32 i = 0; i < map->cell_count; ++i)
        cell_zones[i] = rd_u32(r);

    std::vector<u32> group_of(map->piece_count, kNone);
    if (!read_pieces(map, r) || !read_groups(map, r, heads, &group_of) || !read_piece_colours(map, r, group_of))
        return false;
    if (!read_placements(map, r, arg_count) || !read_chain_lists(r))
        return false;

    gParticleCount = gWorldFlags & WORLD_PARTICLE_COUNT ? rd_u32(r) : 200;
    gDropCount = 100;
    map->last_word = rd_u16(r);
    return !r->failed;
}
