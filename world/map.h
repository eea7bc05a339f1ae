#pragma once
// The level map: one MapRecord built from the wad's 'TRAK', 'STPC', 'MAP ',
// 'LGHT' and 'LNFO' chunks. Everything lives in the level arena (inside the
// address space), so the records hold 32-bit addresses where they refer to
// each other; the globals of this file are ordinary pointers or addresses.
#include "platform/plat_types.h"

struct ByteReader;

struct MapRegion {
    u32 tile[3];       // the region's tile coordinates
    u32 position[3];   // 20.12, where an entering strat is put
    u32 word6;
    u32 flag_yaw;      // REGION_TILE_*, and REGION_YAW: a yaw in steps of 16
    u32 flags;         // REGION_FLAG_*
    u32 word9;
    u32 sky_model;     // address of a strat model in the strat block, 0 none
    u32 sky_yaw;
    u32 sky_height;
    u32 light_mode;
    i16 step;
    u16 pad;
    u32 fog_start_low, draw_range_low, fog_start_high, draw_range_high;
    u8 ambient[4];
    u8 clear[4];
    u16 spare;
    u16 sound_env;     // low 4 bits a preset, bits 8-14 a parameter
    u32 music;
};
static_assert(sizeof(MapRegion) == 92);

// The region search's tile rule: the region's tile must lie above the
// position's (ABOVE), may lie one below it (BELOW, which also keeps an
// entering strat in place), else at or above it.
constexpr u32 REGION_TILE_ABOVE = 0x1;
constexpr u32 REGION_TILE_BELOW = 0x2;
constexpr u32 REGION_YAW = 0xFF0;
constexpr u32 REGION_FLAG_NO_MOVE = 0x4;  // entering does not move the strat
constexpr u32 REGION_FLAG_START = 0x8;
constexpr u32 REGION_FLAGS_SCRIPT = 0xC00;  // only scripts read them

struct Waypoint {
    u32 next;  // address, 0 at the end of a chain
    u32 prev;  // address, 0 at a chain's head
    u32 angle[3];
    u32 unset1;
    u32 position[3];
    u32 unset2;
    u32 wpWordA;
    u32 wpWordB;
};
static_assert(sizeof(Waypoint) == 48);

struct MapStrat {
    u32 angle[3];
    u32 unset1;
    u32 position[3];
    u32 unset2;
    u32 script;  // address in the strat block; 0 when the placement's offset was bad
    u32 arg_count;
    u32 args;    // address into the map's argument words, 0 when none
    u32 locals;
    u32 triggers;
    u32 creation_flags;
    u32 extra_length;
    u32 first_waypoint;  // address, 0 when none
    u32 last_waypoint;   // address, 0 when none
    u16 flags;           // MAPSTRAT_*
    u16 spare;
};
static_assert(sizeof(MapStrat) == 72);

constexpr u16 MAPSTRAT_NOT_AT_START = 0x2;
// Marks the placed strat's script sets and reads back, so that they outlive
// the strat.
constexpr u16 MAPSTRAT_MARK_4 = 0x4;
constexpr u16 MAPSTRAT_MARK_8 = 0x8;

struct MapPiece {
    u32 angle[3];  // the second is the yaw, a 12-bit angle
    u32 unset1;
    u32 position[3];
    u32 unset2;
};
static_assert(sizeof(MapPiece) == 32);

struct MapCellNode {
    u32 piece;
    u32 next;  // address of the next node in the cell
};
static_assert(sizeof(MapCellNode) == 8);

struct MapPieceGroup {
    u32 words[5];  // the fifth is the model index of the group's second model
    u32 head;      // address of the head piece's model index entry, 0 when none
};
static_assert(sizeof(MapPieceGroup) == 24);

struct MapRecord {
    u32 piece_count;
    u32 placement_count;
    u32 strat_limit;
    u32 last_word;  // the final u16 of 'MAP '
    u32 cell_count;
    u32 width;
    u32 depth;
    u32 region_count;
    u32 group_count;
    u32 regions;  // MapRegion[region_count]
    u32 waypoint_count;
    u32 waypoints;  // Waypoint[waypoint_count]
    u32 args;       // u32 argument words
    u32 unset1;
    u32 placements;    // MapStrat[placement_count]
    u32 pieces;        // MapPiece[piece_count]
    u32 cell_heads;    // per cell the address of its first MapCellNode
    u32 cell_nodes;    // MapCellNode[piece_count]
    u32 cell_zones;    // u32 zone number per cell
    u32 piece_models;  // u32 level model index per piece
    u32 groups;        // MapPieceGroup[group_count]
    u32 unset2;
    u32 piece_colours;  // per piece the address of its colours (twice as many with world flag bit 28)
    u32 light_count;
    u32 lights;  // per map light the address of its Light
    u32 unset3[2];
};
static_assert(sizeof(MapRecord) == 108);

// A chain of the chain lists (world flag bit 21); nothing else reads them.
struct MapChainLink {
    u32 words[2];
    u16 type;
    u16 extra;  // stored only with world flag bit 26
    u32 next;
    u32 prev;
};
static_assert(sizeof(MapChainLink) == 20);

struct MapChain {
    u16 length;
    u16 flags;  // a bit per link type met
    u32 first;  // address of the first MapChainLink
};
static_assert(sizeof(MapChain) == 8);

struct MapChainList {
    u32 chain_count;
    u32 chains;  // MapChain[chain_count]
};
static_assert(sizeof(MapChainList) == 8);

// World flag bits that change the layout of later chunks.
constexpr u32 WORLD_PARTICLE_COUNT = 0x10;
constexpr u32 WORLD_MODEL_LISTS = 0x100;
constexpr u32 WORLD_ORDERING = 0x800;
constexpr u32 WORLD_GROUPS = 0x10000;
constexpr u32 WORLD_SPRITE_LIST = 0x100000;
constexpr u32 WORLD_CHAINS = 0x200000;
constexpr u32 WORLD_CHAIN_WORD = 0x4000000;
constexpr u32 WORLD_GROUP_COLOURS = 0x10000000;
constexpr u32 WORLD_SCRIPT_80000 = 0x80000;  // only scripts read it

extern u32 gWorldFlags;
extern MapRecord* gMap;
extern MapRegion* gStartRegion;
extern u32 gMapModels;      // address of the level model table, 0 when none
extern u32 gMapModelCount;
extern u32 gStratCode;      // address of the strat block, 0 when none
extern u32 gStratCodeSize;
extern u32 gZoneTable;      // address of 32 {mask, height} pairs, 0 when none
extern u32 gZoneHeight;
extern u32 gParticleCount;
extern u32 gDropCount;
extern u32 gMapChainLists;  // MapChainList[gMapChainListCount]
extern u32 gMapChainListCount;
extern u32 gLevelCoinTotal, gLevelSecretTotal;
extern u32 gPrevCoinTotal, gPrevSecretTotal;

// The 28-byte light records that the script machine installs for
// map_set_light, with their count; 0 when none.
extern u32 gMapLightTable;
extern u32 gMapLightTableCount;

// Forgets every map global that points into the level arena (before it is
// rewound).
void map_reset_globals();

// Strat models and animation sets that the strat block fixed up, so that
// references from data and scripts can be checked.
bool map_is_strat_model(u32 addr);
bool map_is_anim_set(u32 addr);

// A zeroed record from the level arena; null when the arena is full.
MapRecord* map_create();

// The chunk readers. Each reads its payload through `r`, which is bounded to
// the payload; false fails the level load.
bool map_read_models(ByteReader* r, u32 size);              // 'TRAK'
bool map_read_info(ByteReader* r);                          // 'LNFO'
bool map_read_strat_block(MapRecord* map, ByteReader* r, u32 size);  // 'STPC'
bool map_read(MapRecord* map, ByteReader* r);               // 'MAP '
bool map_read_lights(MapRecord* map, ByteReader* r);        // 'LGHT'

// Takes the map's lights off the world light list and the player light off
// the player list.
void map_free_lights(MapRecord* map);
// Rewrites map light i from record i of the installed light table.
void map_set_light(u32 i);

// Cell of a grid position: trunc(gx - 0.5) - trunc(gz + 0.5) * width; -1
// when a value is not finite or the cell is off the grid.
i64 map_cell_of(float gx, float gz, u32 width, u32 depth);
