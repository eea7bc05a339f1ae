#pragma once
// Script changes to the placed pieces: relighting round an installed map
// light and switching a piece group between its two models.
#include "platform/plat_types.h"

// A record of the installed map light table (the table scripts relight).
struct MapLightRecord {
    i32 pos[3];     // 20.12
    u8 colour[3];   // bit 7 the sign, bits 0-6 the magnitude
    u8 flags;
    i32 radius[2];  // inner, outer; 20.12
    u32 intensity;  // 20.12
};
static_assert(sizeof(MapLightRecord) == 28);

// The light record at a script address; null unless it is a record of the
// installed table.
MapLightRecord* map_light_record_at(u32 addr);
// Colours A (n), B (n) and the output (n) of a piece's block: out = B +
// (A - B) * t / 4096 per channel, clamped; the fourth bytes stay.
void map_lerp_colours(u8* block, u32 n, i32 t);
// Marks the pieces round the light unlit (v = 0) or blends their colours by
// v (20.12); 4096 restores them.
void map_relight(const MapLightRecord& light, i32 v);
// Index of the first piece group at the tile of a position, -1 when none.
i32 map_find_group_at(const i32 pos[3]);
// Switches the group at the position's tile to its second (or first) model.
void map_use_group_model(const i32 pos[3], bool second);
