// The small map chunks: level models ('TRAK'), level totals ('LNFO'), the
// strat block ('STPC') and the map lights ('LGHT').
#include "world/map.h"

#include "core/addr_space.h"
#include "core/debug.h"
#include "core/le_bytes.h"
#include "core/mem_pools.h"
#include "core/rd_reader.h"
#include "render/render_services.h"

#include <algorithm>
#include <cstring>
#include <vector>

u32 gWorldFlags;
MapRecord* gMap;
MapRegion* gStartRegion;
u32 gMapModels;
u32 gMapModelCount;
u32 gStratCode;
u32 gStratCodeSize;
u32 gZoneTable;
u32 gZoneHeight;
u32 gParticleCount;
u32 gDropCount;
u32 gMapChainLists;
u32 gMapChainListCount;
u32 gLevelCoinTotal, gLevelSecretTotal;
u32 gPrevCoinTotal, gPrevSecretTotal;
u32 gMapLightTable;
u32 gMapLightTableCount;

// Addresses of the strat block's fixed-up records, in address order (the
// block is walked forwards).
static std::vector<u32> sStratModels;
static std::vector<u32> sAnimSets;

void map_reset_globals()
{
    gMap = nullptr;
    gStartRegion = nullptr;
    gMapModels = gMapModelCount = 0;
    gStratCode = gStratCodeSize = 0;
    gZoneTable = 0;
    gMapChainLists = gMapChainListCount = 0;
    gMapLightTable = gMapLightTableCount = 0;
    sStratModels.clear();
    sAnimSets.clear();
}

bool map_is_strat_model(u32 addr)
{
    return addr && std::binary_search(sStratModels.begin(), sStratModels.end(), addr);
}

bool map_is_anim_set(u32 addr)
{
    return addr && std::binary_search(sAnimSets.begin(), sAnimSets.end(), addr);
}

MapRecord* map_create()
{
    MapRecord* m = static_cast<MapRecord*>(mem_level_alloc_aligned(sizeof(MapRecord), 4));
    if (m)
        std::memset(m, 0, sizeof *m);
    return m;
}

// Takes the whole payload into the level arena.
static u8* read_payload(ByteReader* r, u32 size)
{
    u8* block = static_cast<u8*>(mem_level_alloc_aligned(size, 4));
    if (!block || !rd_bytes(r, block, size))
        return nullptr;
    return block;
}

bool map_read_models(ByteReader* r, u32 size)
{
    u8* block = read_payload(r, size);
    if (!block || size < 4)
        return false;
    u8* cursor = block + 4;
    u32 count = le_u32(block);
    if (!model_relocate_level_models(&cursor, block + size, count, &gMapModels)) {
        debug_print("level models overrun their chunk");
        return false;
    }
    gMapModelCount = count;
    return true;
}

bool map_read_info(ByteReader* r)
{
    gPrevCoinTotal = gLevelCoinTotal;
    gPrevSecretTotal = gLevelSecretTotal;
    gLevelCoinTotal = rd_u32(r);
    gLevelSecretTotal = rd_u32(r);
    return !r->failed;
}

// A u32 count at the cursor inside the block.
static bool take_count(u8** cursor, const u8* end, u32* out)
{
    if (model_block_left(*cursor, end) < 4)
        return false;
    *out = le_u32(*cursor);
    *cursor += 4;
    return true;
}

static bool relocate_strat_models(u8** cursor, const u8* end, u32 count, u32* first)
{
    if (!model_relocate_strat_models(cursor, end, count, first))
        return false;
    for (u32 i = 0; i < count; ++i)
        sStratModels.push_back(*first + i * kStratModelSize);
    return true;
}

// The model lists of world flag bit 8: each a 16-byte header {word, n,
// address of the n x 8 bytes after it, address of its n strat models}.
static bool read_model_lists(u8** cursor, const u8* end)
{
    u32 lists;
    if (!take_count(cursor, end, &lists))
        return false;
    for (u32 i = 0; i < lists; ++i) {
        u8* header = *cursor;
        u32 entries, first;
        if (model_block_left(*cursor, end) < 16)
            return false;
        *cursor += 16;
        if (!model_block_take(cursor, end, static_cast<u64>(le_u32(header + 4)) * 8, &entries))
            return false;
        le_put_u32(header + 8, entries);
        if (!relocate_strat_models(cursor, end, le_u32(header + 4), &first))
            return false;
        le_put_u32(header + 12, first);
    }
    return true;
}

bool map_read_strat_block(MapRecord* map, ByteReader* r, u32 size)
{
    u8* block = read_payload(r, size);
    if (!block)
        return false;
    gStratCode = addr_of(block);
    gStratCodeSize = size;
    sStratModels.clear();
    sAnimSets.clear();
    const u8* end = block + size;
    u8* cursor = block;
    u32 models, sets;
    if (!take_count(&cursor, end, &models))
        return false;
    // One model at a time: each record is followed by its own arrays.
    for (u32 i = 0; i < models; ++i) {
        u32 first;
        if (!relocate_strat_models(&cursor, end, 1, &first))
            return false;
    }
    if (!take_count(&cursor, end, &sets))
        return false;
    for (u32 i = 0; i < sets; ++i) {
        u32 first;
        if (!anim_relocate(&cursor, end, 1, &first))
            return false;
        sAnimSets.push_back(first);
    }
    if ((gWorldFlags & WORLD_MODEL_LISTS) && !read_model_lists(&cursor, end))
        return false;
    // The block's own reader counts models in the placement count and
    // leaves it at 0; 'MAP ' sets it.
    map->placement_count = 0;
    return true;
}

// Colour channel from a file byte: 1.0 at 127.5.
static float light_channel(u8 c)
{
    return c * 2 / 255.0f;
}

bool map_read_lights(MapRecord* map, ByteReader* r)
{
    map->light_count = 0;
    u32 count = rd_u32(r);
    if (r->failed)
        return false;
    if (count == 0)
        return true;
    // Every record holds at least its kind and colour.
    if (static_cast<u64>(count) * 4 > rd_left(r))
        return false;
    u32* table = static_cast<u32*>(mem_level_alloc_aligned(count * 4, 4));
    if (!table)
        return false;
    std::memset(table, 0, static_cast<size_t>(count) * 4);
    map->lights = addr_of(table);
    for (u32 i = 0; i < count; ++i) {
        u8 kind = rd_u8(r);
        float c[3] = {light_channel(rd_u8(r)), light_channel(rd_u8(r)), light_channel(rd_u8(r))};
        if (r->failed)
            return false;
        Light* light = nullptr;
        if (kind == 1) {
            float x = rd_f32(r), y = rd_f32(r), z = rd_f32(r);
            light = light_create(LIGHT_DIRECTIONAL, c[0], c[1], c[2], x, y, -z, 0, 0, 0);
        } else if (kind == 2 || kind == 4) {
            float x = rd_f32(r), y = rd_f32(r), z = rd_f32(r);
            // The radii are whole world units stored as integers.
            float inner = static_cast<float>(rd_u32(r));
            float outer = static_cast<float>(rd_u32(r));
            u32 flags = rd_u8(r);
            if (kind == 4) {
                for (float& ch : c)
                    ch = -(ch + 1) / 2;  // a darkening light
            }
            light = light_create(LIGHT_POINT, c[0], c[1], c[2], x, y, -z, inner, outer, flags);
        } else {
            // A kind of no known size is its four bytes alone: the next
            // record follows them.
            continue;
        }
        if (r->failed || !light)
            return false;
        table[map->light_count++] = addr_of(light);
        light_list_add(gMapLightList, light);
    }
    return true;
}

void map_free_lights(MapRecord* map)
{
    const u32* table = map ? addr_array<const u32>(map->lights, map->light_count) : nullptr;
    // Newest first: each is then at the head of the chain.
    for (u32 i = table ? map->light_count : 0; i-- > 0;)
        light_list_remove(gMapLightList, addr_ptr<Light>(table[i]));
    light_list_remove(gPlayerLightList, gPlayerLight);
}

void map_set_light(u32 i)
{
    if (!gMap || i >= gMap->light_count || i >= gMapLightTableCount)
        return;
    const u32* table = addr_array<const u32>(gMap->lights, gMap->light_count);
    // Bytes, not a MapLightRecord: nothing aligns the table.
    const u8* rec = static_cast<const u8*>(addr_bytes(gMapLightTable + 28ull * i, 28));
    Light* l = table ? addr_ptr<Light>(table[i]) : nullptr;
    if (!l || !rec)
        return;
    float intensity = static_cast<float>(static_cast<i32>(le_u32(rec + 24)));
    for (int k = 0; k < 3; ++k) {
        u8 b = rec[12 + k];
        float sign = b & 0x80 ? -1.0f : 1.0f;
        l->colour.set[k] = sign * (b & 0x7F) * intensity / 4096.0f * 0.015686275f;
    }
    light_update_colour(&l->colour);
    const float k = 1.0f / 4096.0f;
    float pos[3] = {static_cast<i32>(le_u32(rec)) * k, static_cast<i32>(le_u32(rec + 4)) * k,
                    -(static_cast<i32>(le_u32(rec + 8)) * k)};
    for (int a = 0; a < 3; ++a)
        l->position[a] = l->view_position[a] = pos[a];
    light_set_range(l, static_cast<i32>(le_u32(rec + 16)) * k, static_cast<i32>(le_u32(rec + 20)) * k);
    l->flags = rec[15];
}
