// Game-wide script variables: words of the pad, the camera, the current
// level, the heads-up display and the world, the words only scripts give a
// meaning, and the two audio distance words.
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/fix_math.h"
#include "core/sat_convert.h"
#include "game/game_services.h"
#include "input/pad.h"
#include "render/render_services.h"
#include "world/fx.h"
#include "world/map.h"
#include "world/strat.h"
#include "world/textbox.h"
#include "world/vm_var_ops.h"

#include <cmath>

// Words that no other part names; scripts own their meaning.
static u32 sScriptWords[kVmVarCount];
// The two audio distance words and their values at the last address request.
static u32 sAudioWords[2];
static u32 sAudioSeen[2];

// Converts a signed result to its bits; the conversion is modulo 2^32, so -1 reads as 0xFFFFFFFF.
static u32 word(i32 v)
{
    return static_cast<u32>(v);
}

// The words of game-wide rows are u32 or i32; both read as the same bits.
static u32* word_of(const VmVarRow& row)
{
    return static_cast<u32*>(row.word);
}

static Strat* strat_of(const VmVarRow& row)
{
    // row.word holds the address of a strat pointer variable, not the strat itself. Each read
    // therefore sees the pointer as it stands at that moment, which may be null.
    return *static_cast<Strat* const*>(row.word);
}

u32 vm_var_word(const VmVarRow& row, Strat*, Strat*)
{
    return *word_of(row);
}

u32 vm_var_word_byte(const VmVarRow& row, Strat*, Strat*)
{
    // Only the first byte is read, zero-extended, so a one-byte flag reads as 0 or 1.
    return *static_cast<const u8*>(row.word);
}

u32 vm_var_word_bits(const VmVarRow& row, Strat*, Strat*)
{
    // row.arg is a mask and the bits stay where they are: with mask 0x80000 the result is 0 or
    // 0x80000, not 0 or 1.
    return *word_of(row) & row.arg;
}

u32 vm_var_word_address(const VmVarRow& row, Strat*, Strat*)
{
    return vm_word_address(word_of(row));
}

u32 vm_var_script_word(const VmVarRow& row, Strat*, Strat*)
{
    // row.arg is the variable's own number, so each script word has its own slot in a table sized
    // by the variable count.
    return sScriptWords[row.arg];
}

u32 vm_var_script_word_address(const VmVarRow& row, Strat*, Strat*)
{
    return vm_word_address(&sScriptWords[row.arg]);
}

u32 vm_var_audio_word(const VmVarRow& row, Strat*, Strat*)
{
    return sAudioWords[row.arg];
}

// The effects player's default hearing distance follows the two audio words.
static void audio_word_requested(u32 which)
{
    // Only the requested word is compared with its seen value, so a change to the other word waits
    // for that word's own request.
    if (sAudioWords[which] == sAudioSeen[which])
        return;
    sAudioSeen[which] = sAudioWords[which];
    i32 a = static_cast<i32>(sAudioWords[0]);
    i32 b = static_cast<i32>(sAudioWords[1]);
    // The squares are summed in unsigned arithmetic, so an overflow wraps instead of being
    // undefined.
    i32 sum = static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(a) + static_cast<u32>(b) * static_cast<u32>(b));
    i32 s = sum >> 12;
    // sqrt(s / 4096) * 4096 is 64 * sqrt(s), and with s near sum / 4096 that is about sqrt(a*a +
    // b*b). For example, a = 192 and b = 256 give sum 102400, s 25, a root of 320 and a hearing
    // distance of 1280.
    gAudio.snd_set_hearing_distance(4 * sat_i32(std::sqrt(s / 4096.0) * 4096.0));
}

u32 vm_var_audio_word_address(const VmVarRow& row, Strat*, Strat*)
{
    // The hearing distance is updated before the address is handed out, so a value written through
    // this address takes effect at the next request for it.
    audio_word_requested(row.arg);
    return vm_word_address(&sAudioWords[row.arg]);
}

u32 vm_var_constant(const VmVarRow& row, Strat*, Strat*)
{
    return row.arg;
}

// Scripts read the zone height in force but write its override.
u32 vm_var_zone_height(const VmVarRow&, Strat*, Strat*)
{
    return gZoneHeight;
}

u32 vm_var_zone_height_override(const VmVarRow&, Strat*, Strat*)
{
    return vm_word_address(&gZoneHeightOverride);
}

u32 vm_var_weather_flash(const VmVarRow&, Strat*, Strat*)
{
    return word(weather_flash_word());
}

u32 vm_var_strat_exists(const VmVarRow& row, Strat*, Strat*)
{
    return strat_of(row) ? 0xFFFFFFFF : 0;
}

u32 vm_var_player_address(const VmVarRow&, Strat*, Strat*)
{
    return strat_addr(playerstrat);
}

u32 vm_var_camera_distance(const VmVarRow& row, Strat*, Strat*)
{
    const Strat* other = strat_of(row);
    if (!gCameraStrat || !other)
        return 0;
    // row.arg selects the measure passed to vm_var_measure. The result is 0 when the camera or the
    // other strat is missing.
    return word(vm_var_measure(row.arg, gCameraStrat->pose.pos, other->pose.pos));
}

u32 vm_var_camera_target_turn(const VmVarRow&, Strat*, Strat*)
{
    if (!gCameraStrat || !gCameraTargetStrat)
        return 0;
    return word(strat_angle_diff(gCameraTargetStrat->pose.angle[1], gCameraStrat->pose.angle[1]));
}

u32 vm_var_camera_bits(const VmVarRow& row, Strat*, Strat*)
{
    return gCameraStrat ? gCameraStrat->stateFlags & row.arg : 0;
}

u32 vm_var_camera_player_distance(const VmVarRow&, Strat*, Strat*)
{
    // Measured from the pose in gCameraPose rather than the camera strat's own pose, and only
    // while the camera strat carries STATE_SCRIPT_800000.
    if (!gCameraStrat || !(gCameraStrat->stateFlags & STATE_SCRIPT_800000) || !playerstrat)
        return 0;
    return word(fix_dist_xz(playerstrat->pose.pos, gCameraPose.pos));
}

u32 vm_var_stick_direction(const VmVarRow& row, Strat*, Strat*)
{
    i32 turn = row.arg ? gCameraPose.angle[1] : 0;
    // The sum wraps within one turn of 4096: stick 3000 plus camera yaw 2000 gives 904.
    return word((gPadStickDirection + turn) & 4095);
}

static u32* map_coin_entry()
{
    // Six maps per level, so level 2, map 3 is entry 15. Widening to u64 keeps the product from
    // overflowing, and an index outside the progress table gives null.
    u64 i = static_cast<u64>(Zvk.DB.Level) * 6 + Zvk.DB.Map;
    return i < kProgressMaps ? reinterpret_cast<u32*>(&gMapCoins[i]) : nullptr;
}

u32 vm_var_map_coins(const VmVarRow&, Strat*, Strat*)
{
    const u32* coins = map_coin_entry();
    // A level and map outside the table read 0, and the address function below gives address 0 for
    // them.
    return coins ? *coins : 0;
}

u32 vm_var_map_coins_address(const VmVarRow&, Strat*, Strat*)
{
    u32* coins = map_coin_entry();
    return coins ? vm_word_address(coins) : 0;
}

u32 vm_var_level_flags(const VmVarRow&, Strat*, Strat*)
{
    i32 i = app_level_index(Zvk.DB.Tribe, Zvk.DB.Level, Zvk.DB.Type);
    // A negative index from app_level_index, or one past the table, reads 0.
    return i >= 0 && i < kProgressMaps ? gMapFlags[i] : 0;
}

u32 vm_var_map_last_word(const VmVarRow&, Strat*, Strat*)
{
    // Only the low 16 bits are kept; with no loaded map this reads 0.
    return gMap ? gMap->last_word & 0xFFFF : 0;
}

u32 vm_var_textbox_closed(const VmVarRow& row, Strat*, Strat*)
{
    // arg 0 asks about textboxes 1 and 2 together and reads as closed only when both are. Closed
    // reads 4096 and open reads 0.
    bool open = row.arg ? textbox_is_open(static_cast<i32>(row.arg)) : textbox_is_open(1) || textbox_is_open(2);
    return open ? 0 : 4096;
}

u32 vm_var_transition_running(const VmVarRow&, Strat*, Strat*)
{
    return gRender.screen_get_transition_done() == 0 ? 4096 : 0;
}

u32 vm_var_speech_playing(const VmVarRow&, Strat*, Strat*)
{
    // Reads 1 only while the speech stream of gSpeechLine reports state 2.
    return gAudio.stream_get_speech_state(gSpeechLine) == 2 ? 1 : 0;
}
