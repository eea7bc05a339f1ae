// Strat commands of game flow: music and speech, screen fades and tint,
// lives, secrets, the level counter, pausing and leaving the level.
#include "audio/audio_services.h"
#include "core/debug.h"
#include "game/game_services.h"
#include "render/render_services.h"
#include "world/strat_cmd.h"
#include "world/vm_ops.h"
#include "world/world_services.h"

i32 gLevelCounter;

void stPlayMusic(Strat* s)
{
    u32 track = static_cast<u32>(st_pop_int(s));
    if (track == gModeMusicTrack)
        return;
    gAudio.stream_play_music(static_cast<i32>(track), 0);
    gModeMusicTrack = track;
}

void stStopSpeech(Strat*)
{
    if (gSpeechLine == -1)
        return;
    gAudio.stream_stop_speech(gSpeechLine);
    gSpeechLine = -1;
}

// The speech line stops following its owner and sounds from here.
void stPlaceSpeech(Strat* s)
{
    strat_pop(s);
    gAudio.stream_set_speech_position(gSpeechLine, s->pose.pos);
}

// A level already ending toward the next one keeps its exit code.
void stFadeOut(Strat* s)
{
    i32 kind = st_pop_int(s);
    gRender.screen_start_transition(kind == 1 ? 1 : kind == 2 ? 5 : kind == 3 ? 11 : 3);
    if (gPlayExitCode != PLAY_EXIT_AFTER_OUTRO && gPlayExitCode != PLAY_EXIT_LEVEL_DONE)
        gPlayExitCode = PLAY_EXIT_HOLD;
}

void stFadeIn(Strat* s)
{
    i32 kind = st_pop_int(s);
    gRender.screen_start_transition(kind == 1 ? 2 : kind == 3 ? 10 : 4);
    gPlayExitCode = PLAY_EXIT_NONE;
}

void stTint(Strat* s)
{
    if (vm_fetch(s))
        gRender.screen_tint_on();
    else
        gRender.screen_tint_off();
}

void stSetTint(Strat* s)
{
    i32 alpha = st_pop(s);
    i32 blue = st_pop(s);
    i32 green = st_pop(s);
    gRender.screen_set_tint(st_pop(s), green, blue, alpha);
}

void stCameraHere(Strat* s)
{
    if (!gCameraStrat)
        return;
    gCameraStrat->pose = s->pose;
    for (int k = 0; k < 3; ++k)
        gCameraPos[k] = s->pose.pos[k];
    gCameraPos[3] = s->pose.posW;
}

void stCutsceneOn(Strat*) { gLetterboxRequest = 1; }
void stCutsceneOff(Strat*) { gLetterboxRequest = 0; }

void stShowLevelStartInfo(Strat* s)
{
    show_level_start_info = static_cast<u8>(vm_fetch(s));
    debug_print("show_level_start_info %d \n", static_cast<i8>(show_level_start_info));
}

void stSetPaused(Strat* s) { gPaused = st_pop_int(s); }
void stDrawSlotSummary(Strat* s) { gGameFlow.front_draw_slot_summary(st_pop_int(s)); }

// In play only; the hidden feature keeps lives from dropping and the game
// from ending.
void stLoseLife(Strat*)
{
    if (gGameMode != MODE_PLAY || (gHiddenFeatures & HIDDEN_NO_LIFE_LOSS))
        return;
    if (gHealth != 0)
        gHealth = sub32(gHealth, 4096);
    else
        gPlayExitCode = PLAY_EXIT_GAME_OVER;
}

void stGainLife(Strat*)
{
    if (gHealth < gHealthMax)
        gHealth = add32(gHealth, 4096);
}

void stSetCounter(Strat* s) { gLevelCounter = st_pop_int(s); }

void stDecCounter(Strat*)
{
    if (gLevelCounter > 0)
        gLevelCounter -= 1;
}

void stSecretFound(Strat*) { gSecretsFound += 1; }

void stEnterFixedLevel(Strat*)
{
    gCompletedTribe = 4;
    gCompletedLevel = 1;
    gCompletedMap = 4;
    gCompletedType = 0;
    Zvk.DB.Tribe = 4;
    Zvk.DB.Level = 1;
    Zvk.DB.Map = 1;
    Zvk.DB.Type = 0;
    gPlayExitCode = PLAY_EXIT_AFTER_OUTRO;
}

// The map just left: all coins collected (or the hidden feature) marks it.
static void mark_map_left(u32 level, u32 map)
{
    u64 flagIndex = static_cast<u64>(level) * 6 + map;
    u64 totalIndex = static_cast<u64>(level) * 5 + map;
    if (flagIndex >= kProgressMaps)
        return;
    u8& flags = gMapFlags[flagIndex];
    if (totalIndex < kMapCoinTotals && (gMapCoins[flagIndex] >> 12) == gMapCoinTotals[totalIndex]) {
        debug_print("***** All coins collected ******\n");
        flags |= MAP_FLAG_ALL_COINS;
    }
    if (gHiddenFeatures & HIDDEN_MAPS_COMPLETE)
        flags |= MAP_FLAG_FOUND | MAP_FLAG_ALL_COINS;
}

// Ends the level toward (tribe, level, map); the target (7, 7, 7) ends a
// chapter and returns to the map select, unlocking the next level when the
// chapter was the furthest reached.
void stExitLevel(Strat* s)
{
    u32 map = static_cast<u32>(st_pop_int(s));
    u32 level = static_cast<u32>(st_pop_int(s));
    u32 tribe = static_cast<u32>(st_pop_int(s));
    u32 L = Zvk.DB.Level;
    u32 M = Zvk.DB.Map;
    gCompletedTribe = Zvk.DB.Tribe;
    gCompletedLevel = L;
    gCompletedMap = M;
    gCompletedType = Zvk.DB.Type;
    Zvk.DB.Tribe = tribe;
    Zvk.DB.Level = level;
    Zvk.DB.Map = map;
    Zvk.DB.Type = 0;
    gPlayExitCode = PLAY_EXIT_LEVEL_DONE;

    mark_map_left(L, M);
    gGameFlow.save_count_collected();

    if (L >= gHighestLevel && M >= gHighestMap) {
        gHighestLevel = static_cast<u8>(L);
        gHighestMap = static_cast<u8>(L == 8 && M == 5 ? 5 : M + 1);
    }

    if (tribe == 7 && level == 7 && map == 7) {
        Zvk.DB.Tribe = 1;
        Zvk.DB.Level = L;
        Zvk.DB.Map = M;
        gReturnToMapSelect = 1;
        if (L == 8 && M == 6) {
            gHighestLevel = 8;
            gHighestMap = 5;
            Zvk.DB.Level = 1;
            Zvk.DB.Map = 1;
        } else if (L >= gHighestLevel) {
            gHighestLevel = static_cast<u8>(L + 1);
            gHighestMap = 1;
            Zvk.DB.Level = L + 1;
            Zvk.DB.Map = 1;
        }
    } else {
        gReturnToMapSelect = 0;
    }
    gRender.screen_start_transition(1);
}

void stAngleDiff(Strat* s)
{
    i32 b = st_pop(s);
    st_push(s, strat_angle_diff(st_pop(s), b));
}
