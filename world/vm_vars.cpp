// Script variables 0..265: fields of a target strat, values computed from
// it, and game-wide words. vm_read_var pushes a value; vm_var_address gives
// the address of the writable ones.
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/debug.h"
#include "core/fix_math.h"
#include "core/sat_convert.h"
#include "game/game_services.h"
#include "input/pad.h"
#include "render/render_services.h"
#include "world/collide_record.h"
#include "world/map.h"
#include "world/map_lookup.h"
#include "world/strat.h"
#include "world/vm.h"
#include "world/world_services.h"

#include <cmath>
#include <cstring>

// Far enough that a script's "near" test fails without the other strat.
static constexpr i32 kFarAway = 409600;

// Game-wide words that no other part names; scripts own their meaning.
static u32 sGameWords[266];
// The two audio distance words and their values at the last address request.
static u32 sAudioWords[2];
static u32 sAudioSeen[2];

static i32 x4096(i32 v)
{
    return static_cast<i32>(static_cast<u32>(v) << 12);
}

static const i32* wp_pos(const Waypoint* w)
{
    return reinterpret_cast<const i32*>(w->position);
}

static Waypoint* current_waypoint(const Strat* t)
{
    return map_waypoint_at(t->wpCurrent);
}

static MapStrat* placement_of(const Strat* t)
{
    return addr_ptr<MapStrat>(t->placement);
}

static u32* placement_arg(const Strat* t, u32 i)
{
    MapStrat* p = placement_of(t);
    return p ? addr_elem<u32>(p->args, p->arg_count, i) : nullptr;
}

static u32* map_coin_entry()
{
    u64 i = static_cast<u64>(Zvk.DB.Level) * 6 + Zvk.DB.Map;
    return i < kProgressMaps ? reinterpret_cast<u32*>(&gMapCoins[i]) : nullptr;
}


static i32 cached_player_distance(Strat* t)
{
    if (t->playerDist == 0)
        t->playerDist = sat_i32(std::sqrt(t->playerDistSq / 4096.0) * 4096.0);
    return t->playerDist;
}

static i32 camera_distance(const Strat* other, bool wide)
{
    if (!gCameraStrat || !other)
        return 0;
    return wide ? fix_dist_xz_wide(gCameraStrat->pose.pos, other->pose.pos)
                : fix_dist3(gCameraStrat->pose.pos, other->pose.pos);
}

static bool is_defined(i32 n)
{
    // Numbers the table leaves undefined; they read 0 with a trace.
    static constexpr i16 kUndefined[] = {2,   23,  24,  25,  26,  27,  28,  40,  46,  74,  89,  109, 112, 113,
                                         114, 115, 116, 146, 167, 168, 170, 176, 177, 180, 195, 196, 197, 198,
                                         199, 200, 205, 206, 207, 208, 209, 219, 220, 221, 222, 223, 224, 225,
                                         235, 245, 246, 247, 248, 251, 252, 254, 255, 256, 257, 259, 260, 261,
                                         262, 263, 264};
    if (n < 0 || n > 265)
        return false;
    for (i16 u : kUndefined) {
        if (u == n)
            return false;
    }
    return true;
}

static i32 collision_value(const CollisionRecord* c, i32 n)
{
    if (!c)
        return 0;
    switch (n) {
    case 16: return c->floorHeight;
    case 17: return x4096(static_cast<i16>(c->floorType));
    case 18: return x4096(static_cast<i16>(c->ceilingType));
    case 20: return x4096(static_cast<i16>(c->wallAngle));
    case 210: return c->height;
    case 211: return c->mapFloorHeight;
    case 212: return x4096(static_cast<i16>(c->mapFloorType));
    case 213: return c->stratFloorHeight;
    case 214: return x4096(static_cast<i16>(c->stratFloorType));
    case 215: return x4096(static_cast<i16>(c->wallType));
    case 217: return c->wallRadius;
    case 243: return c->ceilingHeight;
    }
    return 0;
}

static i32 waypoint_value(const Strat* t, i32 n)
{
    const Waypoint* w = current_waypoint(t);
    if (!w)
        return n == 12 && !playerstrat ? kFarAway : 0;
    switch (n) {
    case 3: return (w->next == 0 ? 1 : 0) | (w->prev == 0 ? 2 : 0);
    case 4: return static_cast<i32>(w->wpWordA);
    case 5: return fix_dist3(t->pose.pos, wp_pos(w));
    case 6: case 7: case 8: return static_cast<i32>(w->position[n - 6]);
    case 9: case 10: case 11: return x4096(static_cast<i32>(w->angle[n - 9]));
    case 12: return playerstrat ? fix_dist3(playerstrat->pose.pos, wp_pos(w)) : kFarAway;
    case 13: return fix_yaw_to(wp_pos(w), t->pose.pos);
    case 53: return fix_dist_xz(t->pose.pos, wp_pos(w));
    case 104: case 194: return fix_dist3_sq(t->pose.pos, wp_pos(w));
    case 105: return fix_dist_xz_sq(t->pose.pos, wp_pos(w));
    case 185: return static_cast<i32>(w->wpWordB);
    }
    return 0;
}

static i32 slope_value(Strat* t, i32 n)
{
    switch (n) {
    case 85: return x4096(collide_slope_word(t, 0));
    case 86: return x4096(collide_slope_word(t, 1));
    case 87: return x4096(collide_slope_word(t, 2));
    case 145: return x4096(collide_slope_word(t, 3));
    case 183: return collide_slope_word(t, 4);
    case 184: return collide_slope_word(t, 5);
    case 239: case 240: case 241: return collide_slope_word(t, 6 + n - 239);
    }
    return 0;
}

static i32 region_value(const Strat* t, i32 n)
{
    const MapRegion* r = map_find_region_under(t);
    if (!r)
        return -4096;
    if (n == 129)
        return x4096(static_cast<i32>(r->flags & 0xC00));
    return static_cast<i32>(r->position[n - 101] & 0xFFFFF000);
}

static i32 anim_frame_count(const Strat* t)
{
    AnimSet a{};
    if (!strat_anim_ok(t->animSet) || !anim_load(t->animSet, &a))
        return 0;
    return static_cast<i32>(a.frame_count);
}

u32 vm_var_value(Strat* caller, Strat* t, i32 n)
{
    const CollisionRecord* c = strat_collision(t);
    MapStrat* placement = placement_of(t);
    const i32* pos = t->pose.pos;
    switch (n) {
    case 0: case 19: case 118: case 21: case 71: case 119: case 152: case 216: case 237:
    case 193: case 238: case 258:
        return 0;
    case 1: return x4096(weather_flash_word());
    case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
    case 53: case 104: case 194: case 105: case 185:
        return waypoint_value(t, n);
    case 14: return x4096(t->animFrame);
    case 15: return (t->runFlags & RUN_ANIMATING) ? 1 : 0;
    case 16: case 17: case 18: case 20: case 210: case 211: case 212: case 213: case 214: case 215:
    case 217: case 243:
        return collision_value(c, n);
    case 22: return t->centreRadius;
    case 126: return t->hitDepth;
    case 127: return x4096(t->hitDirection);
    case 29: return placement ? placement->flags & 8 : 0;
    case 30: return placement ? placement->flags & 4 : 0;
    case 31: return t->stateFlags & STATE_CARRIED;
    case 32: return (t->runFlags & RUN_RIDER) ? 1 : 0;
    case 33: return (t->runFlags & RUN_RIDER_PLAYER) ? 1 : 0;
    case 124: return (t->stateFlags & STATE_STOOD_ON) ? 1 : 0;
    case 125: return (t->stateFlags & STATE_PLAYER_ON) ? 1 : 0;
    case 149: return t->stateFlags & 0x01;
    case 150: return t->stateFlags & 0x8000000;
    case 157: return (t->stateFlags & STATE_FROZEN) == STATE_FROZEN ? 1 : 0;
    case 166: return t->stateFlags & 0x8000;
    case 34: case 35: case 36: return pos[n - 34];
    case 37: case 38: case 39: return t->pose.angle[n - 37] & 0xFFFFFF;
    case 132: case 133: case 134: return t->prevPose.pos[n - 132];
    case 139: case 140: case 141: return t->prevPose.angle[n - 139] & 0xFFFFFF;
    case 41: return playerstrat ? fix_yaw_to(playerstrat->pose.pos, pos) : 0;
    case 45: return cached_player_distance(t);
    case 47: case 49: return t->scale[1];
    case 48: return t->scale[0];
    case 50: return t->scale[2];
    case 54: return t->var54;
    case 55: return t->var55;
    case 56: return t->var56;
    case 138: return t->opacity;
    case 154: return x4096(t->hitSphere);
    case 186: return t->boundingRadius;
    case 187: return t->idWord;
    case 188: return t->hitBy;
    case 201: return t->playerDistSq;
    case 226: return x4096(anim_frame_count(t));
    case 233: return t->animSet;
    case 249: return t->wpCurrent;
    case 98: return caller->wpHead ? 4096 : 0;
    case 99: return gStratRegister1 ? fix_dist3(gStratRegister1->pose.pos, pos) : kFarAway;
    case 100: return gStratRegister1 ? fix_dist_xz(gStratRegister1->pose.pos, pos) : kFarAway;
    case 107: return playerstrat ? fix_dist_xz(playerstrat->pose.pos, pos) : kFarAway;
    case 202: return playerstrat ? fix_dist_xz_sq(playerstrat->pose.pos, pos) : kFarAway;
    case 227: return fix_yaw_to(gCameraAimPoint, pos);
    case 101: case 102: case 103: case 129: return region_value(t, n);
    case 164: case 165: {
        u32* a = placement_arg(t, n - 164);
        return a ? *a : 0;
    }
    // Camera and special strats.
    case 57: return strat_addr(playerstrat);
    case 65: return gCameraTargetStrat ? -1 : 0;
    case 66: return gStratRegister3 ? -1 : 0;
    case 182: return gCameraStrat ? gCameraStrat->stateFlags & 0x800000 : 0;
    case 68: return camera_distance(gCameraTargetStrat, false);
    case 69: return camera_distance(gStratRegister3, false);
    case 72: return camera_distance(gCameraTargetStrat, true);
    case 73: return camera_distance(gStratRegister3, true);
    case 70:
        return gCameraStrat && gCameraTargetStrat
                   ? strat_angle_diff(gCameraTargetStrat->pose.angle[1], gCameraStrat->pose.angle[1])
                   : 0;
    case 148:
        return gCameraStrat && (gCameraStrat->stateFlags & 0x800000) && playerstrat
                   ? fix_dist_xz(playerstrat->pose.pos, gCameraPose.pos)
                   : 0;
    case 58: case 59: case 60: return gCameraAimPoint[n - 58];
    case 121: case 122: case 123: return gCameraPos[n - 121];
    case 143: return gCameraWord;
    case 120: return static_cast<i32>(gZoneHeight);
    case 85: case 86: case 87: case 145: case 183: case 184: case 239: case 240: case 241:
        return slope_value(t, n);
    // The virtual pad; the stick direction also turned by the camera's yaw.
    case 42: return static_cast<i32>(gMenuButtons);
    case 43: return static_cast<i32>(gMenuReleased);
    case 44: return static_cast<i32>(gMenuPressed);
    case 75: return gPadStickX;
    case 76: return gPadStickY;
    case 77: return gPadStickMagnitude;
    case 78: return x4096(gPadStickDirection & 4095);
    case 79: return x4096((gPadStickDirection + gCameraPose.angle[1]) & 4095);
    // Pad words that the pad does not keep: the second pad angle, its
    // camera-relative form and the pad mode.
    case 67: case 80: case 81: case 82: case 83: case 84: case 88: case 90:
        return x4096(sGameWords[n]);
    // The current level and progress.
    case 61: return x4096(Zvk.DB.Tribe);
    case 62: return x4096(Zvk.DB.Level);
    case 63: return x4096(Zvk.DB.Map);
    case 64: return x4096(Zvk.DB.Type);
    case 190: {
        u32* coins = map_coin_entry();
        return coins ? *coins : 0;
    }
    case 147: {
        i32 i = app_level_index(Zvk.DB.Tribe, Zvk.DB.Level, Zvk.DB.Type);
        return i >= 0 && i < kProgressMaps ? x4096(gMapFlags[i]) : 0;
    }
    case 92: case 189: return gHealth;
    case 160: return gHudFlags;
    case 161: return gColumnLeft;
    case 162: return gColumnRight;
    case 163: return gMenuEvent;
    case 169: return gHealthMax;
    case 179: return gHudItemMask;
    case 191: return gGameTally;
    case 192: return gLevelTally;
    case 218: return gBarMarker;
    case 232: return gBarValue;
    case 236: return gHudRequest;
    case 250: return gFindCount;
    case 108: return x4096(gLookInverted);
    case 91: case 93: case 128: case 172: case 173: return x4096(sGameWords[n]);
    case 159: return gOptionsScriptWord;
    case 135: case 136: case 155: case 156: case 171: case 174: case 175: case 181: case 228:
    case 229: case 230: case 231: case 244: case 265:
        return sGameWords[n];
    case 151: return gHiddenFeatures & 0x20;
    case 178: return gHiddenFeatures & 0x10;
    case 234: return gHiddenFeatures & 0x02;
    // World.
    case 51: return x4096(gStratCount);
    case 52: return x4096(static_cast<i32>(gStratPoolSize));
    case 142: return gWorldFlags & 0x80000;
    case 144: return gMap ? x4096(gMap->last_word & 0xFFFF) : 0;
    case 153: return gStratClock;
    case 242: return (t->stateFlags & 0x10000) ? add32(gDrawRange, 0x800) : 0x3E8000;
    case 110: return textbox_is_open(1) ? 0 : 4096;
    case 111: return textbox_is_open(2) ? 0 : 4096;
    case 137: return textbox_is_open(1) || textbox_is_open(2) ? 0 : 4096;
    case 106: return gRender.screen_get_transition_done() == 0 ? 4096 : 0;
    case 203: case 204: return sAudioWords[n - 203];
    case 253: return gAudio.stream_get_speech_state(gSpeechLine) == 2 ? 1 : 0;
    case 94: case 96: return 84;
    case 95: case 97: return 123;
    case 130: case 131: return 42;
    }
    return 0;
}

void vm_read_var(Strat* caller, Strat* target, i32 number)
{
    if (!is_defined(number)) {
        debug_print("vm: %s: no variable %d", strat_name(caller), number);
        strat_push(caller, 0);
        return;
    }
    strat_push(caller, vm_var_value(caller, target, number));
}

// The effects player's default hearing distance follows the two audio words.
static void audio_word_requested(i32 which)
{
    if (sAudioWords[which] == sAudioSeen[which])
        return;
    sAudioSeen[which] = sAudioWords[which];
    i32 a = static_cast<i32>(sAudioWords[0]);
    i32 b = static_cast<i32>(sAudioWords[1]);
    i32 sum = static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(a) + static_cast<u32>(b) * static_cast<u32>(b));
    i32 s = sum >> 12;
    gAudio.snd_set_hearing_distance(4 * sat_i32(std::sqrt(s / 4096.0) * 4096.0));
}

static u32 field(const void* p)
{
    return addr_of(p);
}

u32 vm_var_address(Strat* caller, Strat* t, i32 n)
{
    CollisionRecord* c = strat_collision(t);
    Waypoint* w = current_waypoint(t);
    switch (n) {
    case 4: return w ? field(&w->wpWordA) : 0;
    case 6: case 7: case 8: return w ? field(&w->position[n - 6]) : 0;
    case 185: return w ? field(&w->wpWordB) : 0;
    case 16: return c ? field(&c->floorHeight) : 0;
    case 210: return c ? field(&c->height) : 0;
    case 217: return c ? field(&c->wallRadius) : 0;
    case 22: return field(&t->centreRadius);
    case 34: case 35: case 36: return field(&t->pose.pos[n - 34]);
    case 37: case 38: case 39: return field(&t->pose.angle[n - 37]);
    case 132: case 133: case 134: return field(&t->prevPose.pos[n - 132]);
    case 139: case 140: case 141: return field(&t->prevPose.angle[n - 139]);
    case 138: return field(&t->opacity);
    case 186: return field(&t->boundingRadius);
    case 187: return field(&t->idWord);
    case 249: return field(&t->wpCurrent);
    case 164: case 165: {
        u32* a = placement_arg(t, n - 164);
        if (!t->placement)
            debug_print(n == 164 ? "\x9C%s: Doesn't have a MapStrat (&Param1->Stack)"
                                 : "\x9C%s: Doesn't have a MapStrat (&Param2->Stack)",
                        strat_name(t));
        return a ? field(a) : 0;
    }
    case 58: case 59: case 60: return vm_word_address(reinterpret_cast<u32*>(&gCameraAimPoint[n - 58]));
    case 121: case 122: case 123: return vm_word_address(reinterpret_cast<u32*>(&gCameraPos[n - 121]));
    case 143: return vm_word_address(reinterpret_cast<u32*>(&gCameraWord));
    case 120: return vm_word_address(&gZoneHeightOverride);
    case 160: return vm_word_address(&gHudFlags);
    case 161: return vm_word_address(reinterpret_cast<u32*>(&gColumnLeft));
    case 162: return vm_word_address(reinterpret_cast<u32*>(&gColumnRight));
    case 163: return vm_word_address(reinterpret_cast<u32*>(&gMenuEvent));
    case 169: return vm_word_address(reinterpret_cast<u32*>(&gHealthMax));
    case 179: return vm_word_address(&gHudItemMask);
    case 189: return vm_word_address(reinterpret_cast<u32*>(&gHealth));
    case 191: return vm_word_address(reinterpret_cast<u32*>(&gGameTally));
    case 192: return vm_word_address(reinterpret_cast<u32*>(&gLevelTally));
    case 218: return vm_word_address(reinterpret_cast<u32*>(&gBarMarker));
    case 232: return vm_word_address(reinterpret_cast<u32*>(&gBarValue));
    case 236: return vm_word_address(reinterpret_cast<u32*>(&gHudRequest));
    case 250: return vm_word_address(reinterpret_cast<u32*>(&gFindCount));
    case 159: return vm_word_address(&gOptionsScriptWord);
    case 181: case 228: case 229: case 230: case 231: return vm_word_address(&sGameWords[n]);
    case 190: {
        u32* coins = map_coin_entry();
        return coins ? vm_word_address(coins) : 0;
    }
    case 203: case 204:
        audio_word_requested(n - 203);
        return vm_word_address(&sAudioWords[n - 203]);
    }
    return 0;
}

// Stores through the variable's address, so a 16-bit field keeps its width;
// the current waypoint takes only waypoints of the map.
void vm_var_store(Strat* caller, Strat* target, i32 number, u32 v)
{
    u32 addr = vm_var_address(caller, target, number);
    if (!addr) {
        debug_print("vm: %s: variable %d cannot be stored", strat_name(caller), number);
        return;
    }
    if (number == 249 && !map_waypoint_at(v))
        v = 0;
    vm_store(addr, v);
}
