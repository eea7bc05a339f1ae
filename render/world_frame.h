#pragma once
// The world frame: what each game mode draws, the world passes in order,
// and the scene settings of the current map region (fog and draw range,
// camera start, lens, depth range, clear colour, ambient light, sound
// environment).
#include "platform/plat_types.h"

struct MapRegion;

extern u32 gLightMode;
extern i32 gFogStart;  // 20.12
extern float gFogStartDist, gFogEndDist, gFogInvRange;
extern float gWorldFar;
extern float gDepthInvRange;
extern u32 gWorldFrameCount;
extern MapRegion* gSavedRegion;

void world_draw_frame();
// Modes 3 and 4 only: fog and draw range scaled by the draw-distance setting.
void world_update_fog();
void world_apply_region(u32 unused);
void world_save_region();
void world_restore_region();
// Before a level loads and at shut-down: the player light is forgotten
// with the level arena.
void world_reset_view_state();
