#pragma once
// The save slots: three 256-byte records, each the whole of a file of its
// own, and the transfers between them and the progress record.
#include "game/game_services.h"
#include "input/pad.h"  // gVibration

constexpr i32 kSaveSlots = 3;
constexpr u32 kSaveSlotSize = 256;

// One save file, byte for byte (little-endian).
struct SaveSlot {
    u8 used;  // 1 holds a game, 0 empty
    u8 health_max;  // whole units
    u8 health;
    u8 resume[4];  // tribe, level, map, type
    u8 gold_coins;
    u8 map_flags[kProgressMaps];
    u8 completed[4];  // tribe, level, map, type
    u8 highest_level;
    u8 highest_map;
    u8 map_coins[kProgressMaps][2];  // u16 whole units each
    char text[32];
    u8 effects_volume;
    u8 music_volume;
    u8 speech_volume;
    i8 speaker_mode;
    i8 setting_a;
    i8 setting_b;
    u8 vibration;
    u8 look_inverted;
    u8 spare;
    u8 panel_display;
    u8 kept[38];  // a save leaves them as they are in memory
};
static_assert(sizeof(SaveSlot) == kSaveSlotSize);

extern SaveSlot gSaveSlots[kSaveSlots];
// The selected slot, -1 for none.
extern i32 gSaveSlotIndex;

// The progress record beyond what the other subsystems read.
extern u32 gResumeTribe, gResumeLevel, gResumeMap, gResumeType;
extern u32 gGoldCoinCount;
extern char gProgressText[32];
extern u32 gProgressSpare;
extern u8 gProgressSlot;
extern u16 gSaveMusicVolume, gSaveSpeechVolume;
extern i16 gSaveSpeakerMode;
extern i32 gSaveSettingA, gSaveSettingB;
extern u8 gPanelDisplay;
// The map select screen's cursor, set from the progress record.
extern u16 gMapSelLevel, gMapSelMap;

// The file of `slot`: "HDPath" and "wend<slot>.qsv", in the per-user data
// folder when "HDPath" is not set; false when no folder can be named or
// the path does not fit in `cap` bytes.
bool save_slot_path(i32 slot, char* out, u32 cap);
// Every slot with no file gets a file holding an empty record; anything
// else at a slot's path is left as it is (and never waited on).
void save_create_missing();
// Reads each slot's file into its record; a missing, wrongly sized or
// damaged file, or anything but a regular file, reads as an empty slot.
void save_read_all();
// What a damaged slot file is kept as, beside it, before it is written over.
constexpr const char* kSaveDamagedSuffix = ".damaged";
// Writes the selected slot's record to its file, replacing it whole; 1 when
// no slot is selected or the write failed (the old file is then kept), 0
// when written. A regular file there that holds no save is first kept
// aside as the slot's name + kSaveDamagedSuffix, in the save folder even
// when the slot is a link (one copy; the write fails when it cannot be
// kept). Only a regular file, or a link to one, is replaced.
i32 save_write_slot();
// Why the last save_write_slot failed, in a few words for the player ("not
// a regular file", the system's "No space left on device"); "" after a
// success. The debug log has the whole account.
const char* save_write_error();
// The progress record into the selected slot's record (used byte 1).
void save_capture_slot();
// The selected slot's record into the progress record, its values limited
// to what the game can hold, and the sound settings applied.
void save_apply_slot();
// New-game defaults.
void save_reset_progress();
// Level-start defaults for the chosen level.
void save_reset_level_progress();
void save_count_collected();
// The boot-time sound settings from the settings store.
void save_read_volumes();
// gMapCoins / gMapFlags index of a level and map; -1 outside the tables.
i32 save_map_index(u32 level, u32 map);
