// The ambience bank reader. Counts and sizes are checked against what is
// left of the chunk before anything is allocated.
#include "audio/amb_bank.h"

#include "audio/amb_sequencer.h"
#include "core/rd_reader.h"
#include "world/world_services.h"

#include <new>

AmbienceBank gAmbienceBank;

namespace {
// Each item's header is three words: the item's word, a word that is skipped, and the data size.
// Dividing what is left of the chunk by 12 refuses an impossible count before anything is
// allocated; 100 bytes left allows at most 8 items.
constexpr u32 kItemHead = 12;

bool read_items(AmbienceBank* b, ByteReader* r, u32 count)
{
    // Fewer than three items fails because amb_load_bank hands items 0, 1 and 2 to the player
    // unchecked.
    if (count < AMB_MIN_ITEMS || count > rd_left(r) / kItemHead)
        return false;
    // The items are value-initialised and itemCount is set before the loop, so a failure partway
    // leaves unread items with null data that amb_free_bank can delete without harm.
    b->items = new (std::nothrow) AmbienceItem[count]{};
    if (!b->items)
        return false;
    b->itemCount = count;
    for (u32 i = 0; i < count; ++i) {
        AmbienceItem& item = b->items[i];
        if (rd_left(r) < kItemHead)
            return false;
        item.word = rd_u32(r);
        rd_u32(r);
        u32 size = rd_u32(r);
        if (r->failed || size > rd_left(r))
            return false;
        // A zero size still allocates one byte, so a null pointer here can only mean the
        // allocation failed.
        item.data = new (std::nothrow) u8[size ? size : 1];
        if (!item.data || !rd_bytes(r, item.data, size))
            return false;
        item.size = size;
    }
    return true;
}

void read_emitters(AmbienceBank* b, ByteReader* r)
{
    if (rd_left(r) < 4)
        return;
    u32 count = rd_u32(r);
    // Whole 40-byte records that fit are read, then at most 32. For example, 100 bytes left gives
    // 2 emitters, and a trailing part record is ignored.
    u64 fits = rd_left(r) / sizeof(AmbientEmitter);
    if (count > fits)
        count = u32(fits);
    if (count > AMB_MAX_EMITTERS)
        count = AMB_MAX_EMITTERS;
    if (count == 0)
        return;
    b->emitters = new (std::nothrow) AmbientEmitter[count]{};
    if (!b->emitters)
        return;
    for (u32 i = 0; i < count; ++i) {
        AmbientEmitter& e = b->emitters[i];
        for (i32& p : e.pos)
            p = i32(rd_u32(r));
        e.unused = i32(rd_u32(r));
        e.inner = i32(rd_u32(r));
        e.outer = i32(rd_u32(r));
        e.track = rd_u32(r);
        e.volume = i32(rd_u32(r));
        e.shareMask = rd_u32(r);
        e.level = i32(rd_u32(r));
    }
    b->emitterCount = count;
}
}

void amb_load_bank(LevelRecord* level, ByteReader* r)
{
    amb_free_bank(level);
    AmbienceBank* b = &gAmbienceBank;
    // A failed read frees whatever was read, and the level keeps no bank.
    if (!read_items(b, r, level->ambience_count)) {
        amb_free_bank(level);
        return;
    }
    read_emitters(b, r);
    level->ambience_bank = b;
    if (AmbiencePlayer* p = gAmbiencePlayer) {
        const AmbienceItem* item = b->items;
        amb_load_instruments(p, item[0].data, item[0].size, item[2].data, item[2].size);
        amb_create_tracks(p, item[1].data, item[1].size, item[1].word);
    }
}

void amb_free_bank(LevelRecord* level)
{
    // The instruments and tracks read the items in place.
    if (AmbiencePlayer* p = gAmbiencePlayer) {
        amb_notes_stop_track(p, nullptr);
        amb_unload_instruments(p);
        amb_create_tracks(p, nullptr, 0, 0);
    }
    // The item data is freed only after the player has let go of the views it reads in place.
    AmbienceBank* b = &gAmbienceBank;
    for (u32 i = 0; i < b->itemCount; ++i)
        delete[] b->items[i].data;
    delete[] b->items;
    delete[] b->emitters;
    *b = AmbienceBank{};
    if (level && level->ambience_bank == b)
        level->ambience_bank = nullptr;
}
