#pragma once
// Demo recordings: the level's ".DEM" file of 8-byte records, played back
// through the virtual pad in the demo mode.
#include "platform/plat_types.h"

#include <cstdio>

struct DemoRecord {
    u16 buttons;
    u16 camera_yaw;  // 12-bit angle at recording
    u16 unused;
    i8 stick_x;      // positive = left
    i8 stick_y;      // positive = up
};
static_assert(sizeof(DemoRecord) == 8);
constexpr u32 kDemoRecordSize = 8;

extern bool gDemoPlaying;
extern DemoRecord* gDemoRecords;  // in the block heap
extern u32 gDemoCount;
extern u32 gDemoIndex;
// Records left to play; 99 when no demo is loaded. The demo mode ends
// itself when fewer than 30 are left.
extern i32 gDemoLeft;
// No recording: none plays, none is held, and 99 are left.
void demo_reset();

// Reads a recording from an open stream into the block heap: the records
// the file holds, up to its count and to what the largest free heap block
// holds; 0 when none, or when the count is beyond any heap block (a corrupt
// header). `records` is null when there are none.
u32 demo_read(std::FILE* stream, DemoRecord** records);
