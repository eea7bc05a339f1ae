#pragma once
// The streamed-object slot: a multi-part model whose vertex positions and
// part matrices for the current moment come from a track rather than an
// animation set. Nothing opens a track yet; every mode entry stops the slot.
#include "platform/plat_types.h"

#include <cstdio>

struct Strat;

// The object's model: `part_count` strat models, one per part.
struct AnimStreamModel {
    u32 part_count;
    u32 parts;  // address of StratModel[part_count]
};
static_assert(sizeof(AnimStreamModel) == 8);

// One part at the current moment (32 bytes).
struct AnimStreamPart {
    i32 offset[3];     // 20.12, in the object's frame
    u32 vertex_count;  // packed vertices
    u32 vertices;      // address of u32[vertex_count]
    u32 matrix_count;
    u32 matrices;  // address of matrix_count x 12 i16 (4.12)
    u32 unused;
};
static_assert(sizeof(AnimStreamPart) == 32);

struct AnimStreamSlot {
    bool active;
    Strat* object;  // pose, angles and scale words place the whole object
    u32 model;      // AnimStreamModel address
    u32 track;      // AnimStreamPart[part_count] address
    std::FILE* file;
    void* buffers[2];
    void* data;
    i32 state;  // -1 closed
};
extern AnimStreamSlot gAnimStream;

void anim_stream_stop();
// Closes the track: buffers and data freed, the file closed, the lens back
// to normal.
void anim_stream_close();
void anim_stream_draw();
