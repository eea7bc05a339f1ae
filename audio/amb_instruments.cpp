// The instrument bank. The item is read in place and never written: zone
// blocks are found by offset, and every count and size is bounded by the
// item it indexes.
#include "audio/amb_player.h"

#include <cstring>

namespace {
constexpr u32 kSampleCountAt = 22;
constexpr u32 kBlockSize = AMB_ZONES * AMB_ZONE_SIZE;
constexpr u16 kLoopFlag = 0x200;

u16 u16_at(const u8* p)
{
    return u16(p[0] | p[1] << 8);
}

// Sample sizes are u16 words at `sizes_at`, in 8-byte units, and the samples lie end to end in
// `samples` in that order; sample n's handle and loop count go to index n, so index 0 stays
// unused.
void load_samples(AmbienceInstruments* b, u32 sizes_at, const u8* samples, u32 samples_size)
{
    // The count is the u16 at byte 22 of the item, cut to 128 and to the size words that fit
    // before the item's end.
    u32 count = b->item && b->size >= AMB_ZONES_AT ? u16_at(b->item + kSampleCountAt) : 0;
    if (count > AMB_PROGRAMS)
        count = AMB_PROGRAMS;
    u32 words = sizes_at < b->size ? (b->size - sizes_at) / 2 : 0;
    if (count > words)
        count = words;
    b->sampleCount = count;
    u64 at = 0;
    for (u32 n = 1; n <= count; ++n) {
        u64 bytes = u64(u16_at(b->item + sizes_at + (n - 1) * 2)) * 8;
        // A sample that lies past the samples item or has fewer than 2 bytes gets no handle, but
        // its size still moves the offset so later samples keep their places.
        if (!samples || at + bytes > samples_size || bytes < 2) {
            at += bytes;
            continue;
        }
        const u8* data = samples + at;
        at += bytes;
        u32 h = _VSD_LoadResourceType(data, u32(bytes), VSD_RAW_PCM_TYPE, 0);
        VsdPcmFormat format{1, 1, 44100, 88200, 2, 16, 0};
        _VSD_SetResource(h, &format);
        b->sampleHandle[n] = h;
        // The loop count is the size's low byte; one that is 0 must still loop.
        if (u16_at(data) & kLoopFlag)
            b->sampleLoop[n] = u8(bytes) ? u8(bytes) : 0xFF;
    }
}
}

void amb_load_instruments(AmbiencePlayer* p, const u8* item, u32 item_size, const u8* samples, u32 samples_size)
{
    amb_unload_instruments(p);
    AmbienceInstruments* b = &p->bank;
    if (!item || item_size < AMB_ZONES_AT)
        return;
    b->item = item;
    b->size = item_size;
    // Each program with a non-zero zone byte gets a 512-byte block in program order from byte
    // 2080; in a 2600-byte item the first takes 16 zones and the second 0, as 8 bytes hold no
    // zone.
    u32 cursor = AMB_ZONES_AT;
    bool any = false;
    for (u32 k = 0; k < AMB_PROGRAMS; ++k) {
        u8 zones = item[AMB_PROGRAMS_AT + k * AMB_PROGRAM_SIZE];
        if (zones == 0)
            continue;
        b->zoneBlock[k] = cursor;
        u32 fit = cursor < item_size ? (item_size - cursor) / AMB_ZONE_SIZE : 0;
        u32 n = zones > AMB_ZONES ? AMB_ZONES : zones;
        b->zoneCount[k] = u8(n < fit ? n : fit);
        cursor += kBlockSize;
        any = true;
    }
    // The size table starts 2 bytes past the last block.
    if (any)
        load_samples(b, cursor + 2, samples, samples_size);
}

void amb_unload_instruments(AmbiencePlayer* p)
{
    AmbienceInstruments* b = &p->bank;
    for (u32 n = 1; n <= AMB_PROGRAMS; ++n)
        if (b->sampleHandle[n])
            _VSD_UnloadFile(b->sampleHandle[n]);
    // Zeroing also clears `item`, so no zone is found until the next load.
    std::memset(b, 0, sizeof *b);
}
