// The save slots' files and their transfers to and from the progress
// record.
#include "game/save.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "audio/audio_services.h"
#include "core/debug.h"
#include "core/reg_store.h"
#include "core/sat_convert.h"
#include "core/settings_range.h"
#include "game/save_slot.h"
#include "platform/plat_files.h"
#include "world/world_services.h"

SaveSlot gSaveSlots[kSaveSlots];
i32 gSaveSlotIndex = -1;
u32 gResumeTribe = 1, gResumeLevel = 1, gResumeMap = 1, gResumeType;
u32 gGoldCoinCount;
char gProgressText[32];
u32 gProgressSpare;
u8 gProgressSlot;
u16 gSaveMusicVolume, gSaveSpeechVolume = 128;
i16 gSaveSpeakerMode = 1;
i32 gSaveSettingA, gSaveSettingB;
u8 gPanelDisplay;
u16 gMapSelLevel, gMapSelMap = 1;

namespace {

constexpr i32 kOne = 4096;  // 1.0 in 20.12
constexpr i32 kStartHealth = 5 * kOne;
// The reason of the last failed write, shown by the outro.
char sWriteError[80];

bool slot_selected()
{
    return gSaveSlotIndex >= 0 && gSaveSlotIndex < kSaveSlots;
}

// The 16-bit value of the stored number, truncated, as the sound start takes
// it: a negative volume is kept, and the sound system plays it silent.
u16 volume_setting(const char* name)
{
    return static_cast<u16>(sat_i32(settings_range_read(name, 128.0f)));
}

// What a slot's file holds. `damaged` is set for a regular file whose bytes
// are no save (a wrong size, a used byte past 1): something worth keeping
// before a write replaces it. False, an empty record, unless a save was read.
bool slot_read(const char* path, SaveSlot* out, bool* damaged)
{
    *out = SaveSlot{};
    PlatOpenStatus status;
    std::FILE* f = plat_open_read(path, kSaveSlotSize, &status);
    *damaged = status.result == PLAT_OPEN_TOO_LARGE;
    if (!f) {
        if (status.result != PLAT_OPEN_MISSING)
            debug_print("save: %s is not read: %s\n", path, status.reason);
        return false;
    }
    // One byte more than a record tells a long file from a whole one.
    u8 bytes[kSaveSlotSize + 1];
    size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    bool ok = save_slot_parse(bytes, n, out);
    *damaged = !ok && n > 0;
    return ok;
}

i32 write_failed(const char* path, const std::string& why)
{
    // The platform's account is "<path>: <reason>"; its reasons hold no ": ".
    size_t colon = why.rfind(": ");
    std::snprintf(sWriteError, sizeof sWriteError, "%s",
                  colon == std::string::npos ? why.c_str() : why.c_str() + colon + 2);
    debug_print("save: slot %d not saved to %s: %s\n", gSaveSlotIndex, path, why.c_str());
    return 1;
}

}  // namespace

i32 save_map_index(u32 level, u32 map)
{
    if (level >= kProgressLevels || map >= kProgressMapsPerLevel)
        return -1;
    return static_cast<i32>(level * kProgressMapsPerLevel + map);
}

// The folder "HDPath" names, or else the user's data folder; "" when there
// is neither.
static const char* slot_folder()
{
    const char* dir = reg_get_string("HDPath", nullptr);
    return dir && *dir ? dir : plat_user_data_dir();
}

bool save_slot_path(i32 slot, char* out, u32 cap)
{
    // The files belong in the folder "HDPath" names, so a value without the
    // closing separator gets one, as the data-file search reads it.
    const char* dir = slot_folder();
    if (!*dir)
        return false;
    size_t length = std::strlen(dir);
    const char* sep = dir[length - 1] == '/' ? "" : "/";
    int n = std::snprintf(out, cap, "%s%swend%d.qsv", dir, sep, slot);
    return n > 0 && static_cast<u32>(n) < cap;
}

void save_create_missing()
{
    static const SaveSlot kEmpty{};
    for (i32 slot = 0; slot < kSaveSlots; slot++) {
        char path[kPlatPathMax];
        if (!save_slot_path(slot, path, sizeof path))
            continue;
        PlatOpenStatus status;
        std::FILE* f = plat_open_read(path, kSaveSlotSize, &status);
        if (f) {
            std::fclose(f);
            continue;
        }
        // Anything that is there, readable or not, is left alone.
        std::string why;
        if (status.result != PLAT_OPEN_MISSING)
            debug_print("save: %s left as it is: %s\n", path, status.reason);
        else if (!plat_file_replace(path, &kEmpty, sizeof kEmpty, &why))
            debug_print("save: %s not created: %s\n", path, why.c_str());
    }
}

void save_read_all()
{
    for (i32 slot = 0; slot < kSaveSlots; slot++) {
        gSaveSlots[slot] = SaveSlot{};
        char path[kPlatPathMax];
        bool damaged;
        if (save_slot_path(slot, path, sizeof path))
            slot_read(path, &gSaveSlots[slot], &damaged);
    }
}

i32 save_write_slot()
{
    sWriteError[0] = 0;
    char path[kPlatPathMax];
    if (!slot_selected())
        return write_failed("", "no slot chosen");
    if (!save_slot_path(gSaveSlotIndex, path, sizeof path))
        return write_failed("", *slot_folder() ? "the path for saves is too long" : "no folder for saves");
    SaveSlot old;
    bool damaged;
    std::string where, why;
    if (!slot_read(path, &old, &damaged) && damaged) {
        if (!plat_file_keep_aside(path, kSaveDamagedSuffix, &where, &why))
            return write_failed(path, why);
        debug_print("save: %s held no save; its bytes were kept as %s\n", path, where.c_str());
    }
    if (!plat_file_replace(path, &gSaveSlots[gSaveSlotIndex], sizeof(SaveSlot), &why))
        return write_failed(path, why);
    return 0;
}

const char* save_write_error()
{
    return sWriteError;
}

void save_capture_slot()
{
    if (!slot_selected())
        return;
    gProgressSlot = static_cast<u8>(gSaveSlotIndex);
    SaveSlot& s = gSaveSlots[gSaveSlotIndex];
    s.used = 1;
    s.health_max = static_cast<u8>(gHealthMax >> 12);
    s.health = static_cast<u8>(gHealth >> 12);
    s.resume[0] = static_cast<u8>(gResumeTribe);
    s.resume[1] = static_cast<u8>(gResumeLevel);
    s.resume[2] = static_cast<u8>(gResumeMap);
    s.resume[3] = static_cast<u8>(gResumeType);
    s.gold_coins = static_cast<u8>(gGoldCoinCount);
    std::memcpy(s.map_flags, gMapFlags, sizeof s.map_flags);
    s.completed[0] = static_cast<u8>(gCompletedTribe);
    s.completed[1] = static_cast<u8>(gCompletedLevel);
    s.completed[2] = static_cast<u8>(gCompletedMap);
    s.completed[3] = static_cast<u8>(gCompletedType);
    s.highest_level = gHighestLevel;
    s.highest_map = gHighestMap;
    for (i32 i = 0; i < kProgressMaps; i++) {
        u32 whole = static_cast<u32>(gMapCoins[i] < 0 ? 0 : gMapCoins[i] >> 12);
        s.map_coins[i][0] = static_cast<u8>(whole);
        s.map_coins[i][1] = static_cast<u8>(whole >> 8);
    }
    std::memcpy(s.text, gProgressText, sizeof s.text);
    s.effects_volume = static_cast<u8>(gSaveEffectsVolume);
    s.music_volume = static_cast<u8>(gSaveMusicVolume);
    s.speech_volume = static_cast<u8>(gSaveSpeechVolume);
    s.speaker_mode = static_cast<i8>(gSaveSpeakerMode);
    s.setting_a = static_cast<i8>(gSaveSettingA);
    s.setting_b = static_cast<i8>(gSaveSettingB);
    s.vibration = static_cast<u8>(gVibration);
    s.look_inverted = gLookInverted;
    s.spare = static_cast<u8>(gProgressSpare);
    s.panel_display = gPanelDisplay;
}

void save_apply_slot()
{
    if (!slot_selected())
        return;
    gProgressSlot = static_cast<u8>(gSaveSlotIndex);
    SaveSlot s = gSaveSlots[gSaveSlotIndex];
    // What a damaged or hostile file holds is brought into range first: the
    // level numbers name wads and index the map tables.
    save_slot_clamp(&s);
    gHealthMax = s.health_max * kOne;
    gHealth = s.health * kOne;
    Zvk.DB.Tribe = s.resume[0];
    Zvk.DB.Level = s.resume[1];
    Zvk.DB.Map = s.resume[2];
    Zvk.DB.Type = s.resume[3];
    std::memcpy(gMapFlags, s.map_flags, sizeof s.map_flags);
    gCompletedTribe = s.completed[0];
    gCompletedLevel = s.completed[1];
    gCompletedMap = s.completed[2];
    gCompletedType = s.completed[3];
    gHighestLevel = s.highest_level;
    gHighestMap = s.highest_map;
    for (i32 i = 0; i < kProgressMaps; i++)
        gMapCoins[i] = (s.map_coins[i][0] | s.map_coins[i][1] << 8) * kOne;
    std::memcpy(gProgressText, s.text, sizeof s.text);
    gSaveSpeakerMode = s.speaker_mode;
    gSaveSettingA = s.setting_a;
    gSaveSettingB = s.setting_b;
    gVibration = s.vibration;
    gLookInverted = s.look_inverted;
    gProgressSpare = s.spare;
    gPanelDisplay = s.panel_display;
    // The count follows the flags it counts.
    save_count_collected();
    // The volumes in force stay: a slot brings back the speaker mode only.
    gAudio.snd_set_effects_volume(gSaveEffectsVolume, 128);
    gAudio.snd_set_speaker_mode(gSaveSpeakerMode);
    gAudio.snd_set_music_volume(gSaveMusicVolume, 128);
    gMapSelLevel = static_cast<u16>(gHighestLevel - 1);
    gMapSelMap = gHighestMap;
}

void save_reset_progress()
{
    for (SaveSlot& s : gSaveSlots)
        s = SaveSlot{};
    gHealthMax = gHealth = kStartHealth;
    gGameTally = gLevelTally = 0;
    gPlayExitCode = PLAY_EXIT_NONE;
    for (i32& coins : gMapCoins)
        coins = 0;
    gProgressSpare = 0;
    std::memset(gMapFlags, 0, sizeof gMapFlags);
    save_count_collected();
    Zvk.DB.Type = 0;
    gCompletedType = 0;
    gResumeType = 0;
    gProgressSlot = 0;
    gSecretsFound = 0;
    gMapSelLevel = 0;
    Zvk.DB.Tribe = Zvk.DB.Level = Zvk.DB.Map = 1;
    gCompletedTribe = gCompletedLevel = gCompletedMap = 1;
    gResumeTribe = gResumeLevel = gResumeMap = 1;
    gHighestLevel = gHighestMap = 1;
    gMapSelMap = 1;
    gSpeechLine = -1;
}

void save_reset_level_progress()
{
    gSpeechLine = -1;
    gLevelTally = 0;
    gSecretsFound = 0;
    // A script may choose a map past the table (map 6, the last ending).
    i32 index = save_map_index(Zvk.DB.Level, Zvk.DB.Map);
    if (index >= 0)
        gMapCoins[index] = 0;
    gHealth = kStartHealth;
}

void save_count_collected()
{
    u32 count = 0;
    for (u32 level = 1; level <= 8; level++)
        for (u32 map = 1; map <= 5; map++)
            if (gMapFlags[save_map_index(level, map)] & MAP_FLAG_ALL_COINS)
                count++;
    gGoldCoinCount = count;
}

void save_read_volumes()
{
    gSaveSpeakerMode = 1;
    gSaveEffectsVolume = volume_setting("SoundVolume");
    gSaveMusicVolume = volume_setting("MusicVolume");
    gSaveSpeechVolume = 128;
    gPanelDisplay = 0;
    gVibration = 0;
    gLookInverted = 0;
    gAudio.snd_set_effects_volume(gSaveEffectsVolume, 128);
    gAudio.snd_set_speaker_mode(1);
    gAudio.snd_set_music_volume(gSaveMusicVolume, 128);
}
