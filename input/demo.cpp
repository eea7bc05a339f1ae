// Reading a demo recording. Playback is part of input_update (pad.cpp);
// the level names the recording (world/level_demo.cpp).
#include "input/demo.h"

#include "core/mem_pools.h"
#include "core/rd_reader.h"

#include <cstdio>
#include <cstring>

bool gDemoPlaying;
DemoRecord* gDemoRecords;
u32 gDemoCount;
u32 gDemoIndex;
i32 gDemoLeft = 99;

void demo_reset()
{
    gDemoPlaying = false;
    gDemoRecords = nullptr;
    gDemoCount = 0;
    gDemoIndex = 0;
    gDemoLeft = 99;
}

// The most one block-heap block can hold: its size field counts at most
// 65,535 words.
constexpr u64 kHeapBlockMaxBytes = 0xFFFFull * 4;

u32 demo_read(std::FILE* stream, DemoRecord** records)
{
    *records = nullptr;
    ByteReader r;
    rd_init_stream(&r, stream);
    u32 count = rd_u32(&r);
    // In 64 bits: count x 8 must not wrap into a small block.
    if (r.failed || count == 0 || static_cast<u64>(count) * kDemoRecordSize > kHeapBlockMaxBytes)
        return 0;
    // A file shorter than its count plays the records it holds, and a count
    // no free heap block can hold the records that fit.
    u64 held = rd_left(&r) / kDemoRecordSize;
    u64 fits = u64{mem_heap_largest_words()} * 4 / kDemoRecordSize;
    if (held < count)
        count = static_cast<u32>(held);
    if (fits < count)
        count = static_cast<u32>(fits);
    if (count == 0)
        return 0;
    DemoRecord* out = static_cast<DemoRecord*>(mem_heap_alloc(count * kDemoRecordSize));
    if (!out)
        return 0;
    // A stream of unknown length (a pipe) can still end early: only whole
    // records read count.
    u32 read = 0;
    for (; read < count; read++) {
        DemoRecord& d = out[read];
        d.buttons = rd_u16(&r);
        d.camera_yaw = rd_u16(&r);
        d.unused = rd_u16(&r);
        d.stick_x = static_cast<i8>(rd_u8(&r));
        d.stick_y = static_cast<i8>(rd_u8(&r));
        if (r.failed)
            break;
    }
    if (read == 0) {
        mem_heap_free(out);
        return 0;
    }
    *records = out;
    return read;
}
