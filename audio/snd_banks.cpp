// The bank loaders. Every size is checked against what is left of the bound
// before anything is allocated, so a corrupt bank loads what fits and leaves
// the rest skipped.
#include "audio/snd_banks.h"

#include "audio/amb_bank.h"
#include "audio/stream_speech.h"
#include "core/file_find.h"
#include "core/mem_pools.h"
#include "core/rd_reader.h"
#include "platform/plat_files.h"
#include "world/world_services.h"

#include <cstring>
#include <new>

namespace {
constexpr u32 kFrontEndCount = 3;
constexpr u32 kTrailer = 16; // zero bytes after a resource block's data

// Loads the block into the library and fills the record from its answers.
void sample_fill(SoundSample* s, u8* block)
{
    u32 h = _VSD_LoadResource(block, 0);
    s->handle = h;
    s->block = block;
    s->dataSize = _VSD_GetDataSize(h);
    s->pitch = snd_pitch_of_rate(_VSD_GetSampleRate(h));
    s->volume = _VSD_GetADSVolume(h);
    s->flags = _VSD_GetADSFlags(h);
    s->loopType = _VSD_GetLoopType(h);
}

void sample_free(SoundSample* s)
{
    if (!s)
        return;
    _VSD_UnloadFile(s->handle);
    delete[] s->block;
    delete s;
}

void skip_rest(ByteReader* r)
{
    rd_skip(r, rd_left(r));
}

void load_front_end(ByteReader* r)
{
    SoundManager* m = gSoundManager;
    rd_u32(r);
    u32 headers[kFrontEndCount][5];
    for (auto& h : headers)
        for (u32& w : h)
            w = rd_u32(r);
    if (r->failed)
        return;
    m->frontEndSamples = new (std::nothrow) SoundSample*[kFrontEndCount]{};
    if (!m->frontEndSamples)
        return;
    m->bankCount[SND_BANK_FRONT_END] = kFrontEndCount;
    for (u32 k = 0; k < kFrontEndCount; ++k) {
        u32 n = headers[k][4];
        if (n > rd_left(r))
            break;
        u8* block = new (std::nothrow) u8[u64(n) + 44]{};
        SoundSample* s = block ? new (std::nothrow) SoundSample{} : nullptr;
        if (!s || !rd_bytes(r, block + 28, n)) {
            delete[] block;
            delete s;
            break;
        }
        u32 tag = VSD_FE_BLOCK_TAG;
        std::memcpy(block, &tag, 4);
        std::memcpy(block + 4, &n, 4);
        std::memcpy(block + 8, headers[k], 20);
        sample_fill(s, block);
        // The library took what it needs during the load.
        std::memset(block + 20, 0, 8);
        std::memset(block + 28 + n, 0, kTrailer);
        s->flags = (s->flags | SND_FLAG_FRONT_END) & ~1u;
        m->frontEndSamples[k] = s;
    }
}

void load_effects(LevelRecord* level, ByteReader* r)
{
    SoundManager* m = gSoundManager;
    u32 count = level->effects_count;
    level->effects_bank = nullptr;
    // Each entry takes at least its two words. Without a bank no level
    // effect plays, whatever the count.
    if (!m || count == 0 || count > rd_left(r) / 8)
        return;
    SoundSample** bank = new (std::nothrow) SoundSample*[count]{};
    if (!bank)
        return;
    level->effects_bank = bank;
    m->bankCount[SND_BANK_EFFECTS] = count;
    for (u32 i = 0; i < count; ++i) {
        // A count beyond the entries present ends the bank at the chunk's
        // end: the entries read are kept and the ids past them play nothing.
        if (rd_left(r) < 8)
            break;
        u32 first = rd_u32(r);
        u32 n = rd_u32(r);
        if (n > rd_left(r))
            break;
        u8* block = new (std::nothrow) u8[u64(n) + 8 + kTrailer]{};
        SoundSample* s = block ? new (std::nothrow) SoundSample{} : nullptr;
        if (!s || !rd_bytes(r, block + 8, n)) {
            delete[] block;
            delete s;
            break;
        }
        // The library takes a block led by the front-end tag for a front-end
        // one and would read 20 bytes past this one's end: such an entry is
        // skipped and its id plays nothing.
        if (first == VSD_FE_BLOCK_TAG) {
            delete[] block;
            delete s;
            continue;
        }
        std::memcpy(block, &first, 4);
        std::memcpy(block + 4, &n, 4);
        sample_fill(s, block);
        std::memset(block, 0, 8);
        bank[i] = s;
    }
}

void load_speech(ByteReader* r)
{
    if (rd_left(r) < 4)
        return;
    u32 count = rd_u32(r);
    if (count > rd_left(r) / sizeof(SpeechEntry))
        return;
    auto* table = static_cast<SpeechEntry*>(mem_level_alloc(count * u32(sizeof(SpeechEntry))));
    if (!table && count != 0)
        return;
    for (u32 i = 0; i < count; ++i) {
        table[i].unused0 = rd_u32(r);
        table[i].pitch = rd_u16(r);
        table[i].unused1 = rd_u16(r);
        table[i].offset = rd_u32(r);
        table[i].length = rd_u32(r);
    }
    stream_set_speech_table(table, count);
}
}

i32 snd_load_bank(LevelRecord* level, ByteReader* r, i32 kind)
{
    if (kind == SND_BANK_FRONT_END && gSoundManager)
        load_front_end(r);
    else if (kind == SND_BANK_EFFECTS && level)
        load_effects(level, r);
    else if (kind == SND_BANK_SPEECH)
        load_speech(r);
    else if (kind == SND_BANK_AMBIENCE && level)
        amb_load_bank(level, r);
    if (kind != SND_BANK_FRONT_END)
        skip_rest(r);
    return 1;
}

void snd_load_fe_bank()
{
    SoundManager* m = gSoundManager;
    if (!m)
        return;
    m->frontEndSamples = nullptr;
    m->bankCount[SND_BANK_FRONT_END] = 0;
    const char* path = file_find_path("Wads", "FESOUND.WAD");
    std::FILE* f = path ? plat_open_read(path, kWadMaxBytes) : nullptr;
    if (!f)
        return;
    ByteReader r;
    rd_init_stream(&r, f);
    snd_load_bank(nullptr, &r, SND_BANK_FRONT_END);
    std::fclose(f);
}

void snd_free_fe_bank(SoundManager* m)
{
    if (!m->frontEndSamples)
        return;
    for (u32 k = 0; k < kFrontEndCount; ++k)
        sample_free(m->frontEndSamples[k]);
    delete[] m->frontEndSamples;
    m->frontEndSamples = nullptr;
    m->bankCount[SND_BANK_FRONT_END] = 0;
}

void snd_free_level_effects(LevelRecord* level)
{
    auto** bank = static_cast<SoundSample**>(level->effects_bank);
    if (bank) {
        for (u32 i = 0; i < level->effects_count; ++i)
            sample_free(bank[i]);
        delete[] bank;
    }
    level->effects_bank = nullptr;
    level->effects_count = 0;
    if (gSoundManager)
        gSoundManager->bankCount[SND_BANK_EFFECTS] = 0;
}

SoundSample* snd_level_sample(const LevelRecord* level, u32 n)
{
    auto** bank = static_cast<SoundSample**>(level->effects_bank);
    return bank && n < level->effects_count ? bank[n] : nullptr;
}
