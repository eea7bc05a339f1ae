// The level wad container: file names, the chunk loop and its table of
// readers, the level reset and unload.
#include "world/level.h"

#include "audio/audio_services.h"
#include "core/debug.h"
#include "core/file_find.h"
#include "core/file_whole.h"
#include "core/mem_pools.h"
#include "core/rd_reader.h"
#include "core/settings.h"
#include "game/game_services.h"
#include "render/render_services.h"
#include "world/map.h"

#include <cstdio>
#include <cstring>

LevelRecord gLevel;

bool level_wad_name(const LevelRecord* level, char* out, size_t size)
{
    static const char kKinds[4] = {'L', 'B', 'S', 'I'};
    if (level->type < 0 || level->type > 3)
        return false;
    int n = std::snprintf(out, size, "T%01d%c%01dM%03d.wad", level->tribe, kKinds[level->type], level->level,
                          level->map);
    return n > 0 && static_cast<size_t>(n) < size;
}

// --- the chunk readers --------------------------------------------------------

using ChunkReader = bool (*)(LevelRecord* level, ByteReader* r, u32 size);

static bool need_map()
{
    if (!gMap)
        gMap = map_create();
    return gMap != nullptr;
}

static bool chunk_rimg(LevelRecord*, ByteReader* r, u32) { return rimg_read_chunk(r); }
static bool chunk_text(LevelRecord*, ByteReader* r, u32 size) { return texbank_load_file(r, size); }
static bool chunk_trak(LevelRecord*, ByteReader* r, u32 size) { return map_read_models(r, size); }
static bool chunk_stpc(LevelRecord*, ByteReader* r, u32 size)
{
    return need_map() && map_read_strat_block(gMap, r, size);
}
static bool chunk_map(LevelRecord*, ByteReader* r, u32) { return need_map() && map_read(gMap, r); }
static bool chunk_lght(LevelRecord*, ByteReader* r, u32) { return need_map() && map_read_lights(gMap, r); }
static bool chunk_lnfo(LevelRecord*, ByteReader* r, u32) { return map_read_info(r); }
static bool chunk_sprt(LevelRecord*, ByteReader* r, u32) { return level_read_sprites(r); }
static bool chunk_font(LevelRecord* level, ByteReader* r, u32) { return level_read_font(level, r); }
static bool chunk_lgpc(LevelRecord*, ByteReader* r, u32) { return level_read_texts(r); }

static bool chunk_wfpc(LevelRecord*, ByteReader* r, u32)
{
    gWorldFlags = rd_u32(r);
    return !r->failed;
}

// The sound chunks are skipped whole while the sound system is off.
static bool chunk_smpc(LevelRecord* level, ByteReader* r, u32 size)
{
    return !gSoundEnabled ? rd_skip(r, size) : level_read_sound_bank(level, r);
}

static bool chunk_ampc(LevelRecord* level, ByteReader* r, u32 size)
{
    return !gSoundEnabled ? rd_skip(r, size) : level_read_ambience_bank(level, r);
}

static bool chunk_srpc(LevelRecord* level, ByteReader* r, u32 size)
{
    if (!gSoundEnabled)
        return rd_skip(r, size);
    gAudio.snd_load_bank(level, r, 2);
    return !r->failed;
}

struct ChunkRow {
    u32 tag;
    ChunkReader read;
};

static const ChunkRow kChunkTable[] = {
    {level_tag("RIMG"), chunk_rimg}, {level_tag("TEXT"), chunk_text}, {level_tag("TRAK"), chunk_trak},
    {level_tag("STPC"), chunk_stpc}, {level_tag("MAP "), chunk_map},  {level_tag("LGHT"), chunk_lght},
    {level_tag("LNFO"), chunk_lnfo}, {level_tag("WFPC"), chunk_wfpc}, {level_tag("SPRT"), chunk_sprt},
    {level_tag("FONT"), chunk_font}, {level_tag("LGPC"), chunk_lgpc}, {level_tag("SMPC"), chunk_smpc},
    {level_tag("AMPC"), chunk_ampc}, {level_tag("SRPC"), chunk_srpc},
};

static ChunkReader find_reader(u32 tag)
{
    for (const ChunkRow& row : kChunkTable) {
        if (row.tag == tag)
            return row.read;
    }
    return nullptr;
}

// Runs one chunk's reader bounded to its payload. A reader that stops short
// has the rest skipped; one that wants more than its payload fails.
static bool read_chunk(LevelRecord* level, ByteReader* r, const ChunkHeader& h)
{
    ChunkReader read = find_reader(h.tag);
    if (!read)
        return rd_skip(r, h.size);
    u64 end = r->pos + h.size;
    u64 outer = rd_limit_begin(r, h.size);
    if (r->failed) {
        debug_print("wad chunk %08x: %u bytes, more than the file holds", h.tag, h.size);
        return false;
    }
    bool ok = read(level, r, h.size) && !r->failed && r->pos <= end;
    if (ok && r->pos < end) {
        debug_print("wad chunk %08x: %llu of %u bytes left unread", h.tag,
                    static_cast<unsigned long long>(end - r->pos), h.size);
        rd_skip(r, end - r->pos);
    }
    return rd_limit_end(r, outer) && ok;
}

// --- load, reset, unload --------------------------------------------------------

// Everything that points into the level arena goes before it is rewound.
static void forget_level_data()
{
    if (gMap)
        map_free_lights(gMap);
    map_reset_globals();
    texbank_clear();
    gRawImages = nullptr;
    gRawImageCount = 0;
    gFontGlyphs = nullptr;
    gLevelTexts = gLevelTextStride = gLevelTextCount = 0;
}

static void begin_load(LevelRecord* level)
{
    gAudio.snd_unload_level_banks(0);
    forget_level_data();
    mem_level_reset();
    gWorldFlags = 0;
    model_reset_texture_use();
    level->loaded = 0;
}

// The whole file is read at once and parsed from memory: a stdio call per
// field was most of the loading time.
static bool read_wad(LevelRecord* level, std::FILE* stream)
{
    FileBytes bytes;
    if (!file_read_rest(stream, kWadMaxBytes, &bytes)) {
        debug_print("wad cannot be read");
        return false;
    }
    ByteReader r;
    rd_init_memory(&r, bytes.data.get(), bytes.size);
    rd_u32(&r);  // not read by the game
    while (!r.failed) {
        ChunkHeader h;
        h.tag = rd_u32(&r);
        h.size = rd_u32(&r);
        if (r.failed) {
            debug_print("wad ends without its end chunk");
            return false;
        }
        if (h.tag == level_tag("END "))
            break;
        if (!read_chunk(level, &r, h)) {
            debug_print("wad chunk %08x failed", h.tag);
            return false;
        }
    }
    if (r.failed)
        return false;
    // Polygons name textures by index; the bank's count is known only now.
    if (gModelTexturesUsed > gTextureBank.texture_capacity) {
        debug_print("wad models use %u textures, the bank has %u", gModelTexturesUsed, gTextureBank.texture_capacity);
        return false;
    }
    // No 'TEXT' is an empty bank; a 'TEXT' that does not parse fails.
    if (gTextureBank.image && !gRender.texbank_parse())
        return false;
    gRender.rimg_upload();
    gRender.world_apply_region(0);
    gPlayerLight = nullptr;
    gLanguage = gLanguageSetting;
    hud_letterbox_reset();
    level->loaded = 1;
    return true;
}

bool level_load_stream(LevelRecord* level, std::FILE* stream)
{
    begin_load(level);
    return read_wad(level, stream);
}

bool level_load_wad(LevelRecord* level)
{
    begin_load(level);
    char name[64];
    if (!level_wad_name(level, name, sizeof name))
        return false;
    std::FILE* f = level_open_wad_file(name);
    if (!f)
        return false;
    // The path found is overwritten by the loaders' own look-ups.
    char path[kDataPathSize];
    std::snprintf(path, sizeof path, "%s", gDataPath);
    bool ok = read_wad(level, f);
    std::fclose(f);
    if (!ok)
        level_note_refused(path, "not a wad this game can read");
    return ok;
}

void level_reset(LevelRecord* level, i32 tribe, i32 level_number, i32 map, i32 type)
{
    if (level->loaded)
        level_unload(level);
    level->tribe = tribe;
    level->level = level_number;
    level->map = map;
    level->type = type;
    gHudSpriteBase = 0;
    // Also takes the lights of a failed load off the light list, which would
    // otherwise keep pointing into the arena.
    forget_level_data();
    level->font = nullptr;
    level->loaded = 0;
}

void level_unload(LevelRecord* level)
{
    gRender.rimg_free();
    gRender.texbank_free();
    forget_level_data();
    level->font = nullptr;
    gAudio.snd_unload_level_banks(0);
    level->loaded = 0;
}
