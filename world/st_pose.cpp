// Strat commands that copy poses between strats, waypoints and the saved
// pose, and that put strats into map regions and checkpoints.
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/fix_math.h"
#include "game/game_services.h"
#include "render/render_services.h"
#include "world/collide_record.h"
#include "world/map.h"
#include "world/map_lookup.h"
#include "world/strat_cmd.h"
#include "world/vm_ops.h"

i32 gRegionStep;
// Holds an address, not a pointer, and is turned back into a region through map_region_at on
// restore.
u32 gCheckpointRegion;
Pose gCheckpointPose;

void stCopyRegister1Pose(Strat* s)
{
    // A null register leaves the pose unchanged, as do the player and parent copies below.
    if (gStratRegister1)
        s->pose = gStratRegister1->pose;
}

void stCopyPlayerPose(Strat* s)
{
    if (playerstrat)
        s->pose = playerstrat->pose;
}

void stCopyParentPose(Strat* s)
{
    if (Strat* p = strat_at(s->parent))
        s->pose = p->pose;
}

void stPoseFromWaypoint(Strat* s)
{
    const Waypoint* w = map_waypoint_at(s->wpCurrent);
    if (!w)
        return;
    for (int k = 0; k < 3; ++k) {
        // Waypoint angles are stored unscaled and shifted up by 12, so a stored 1024 becomes
        // 0x400000 in the strat's pose.
        s->pose.angle[k] = static_cast<i32>(w->angle[k] << 12);
        s->pose.pos[k] = static_cast<i32>(w->position[k]);
    }
    s->pose.posW = static_cast<i32>(w->unset2);
}

void stSavePose(Strat* s) { s->savedPose = s->pose; }
void stRestorePose(Strat* s) { s->pose = s->savedPose; }

void stRestorePosition(Strat* s)
{
    // Only the position comes back; the angles keep their current values.
    for (int k = 0; k < 3; ++k)
        s->pose.pos[k] = s->savedPose.pos[k];
}

void stMoveToPlayer(Strat* s)
{
    if (!playerstrat)
        return;
    for (int k = 0; k < 3; ++k)
        s->pose.pos[k] = playerstrat->pose.pos[k];
    s->pose.posW = playerstrat->pose.posW;
}

void stMoveToPlayerXZ(Strat* s)
{
    if (!playerstrat)
        return;
    s->pose.pos[0] = playerstrat->pose.pos[0];
    s->pose.pos[2] = playerstrat->pose.pos[2];
}

void stSetCentre(Strat* s)
{
    // Pops z first, so the script pushes x, y and z in that order. Each value is cut to 16 bits.
    for (int k = 3; k-- > 0;)
        s->centreOffset[k] = static_cast<i16>(strat_pop(s));
}

void stSetShadowHeight(Strat* s) { s->shadowHeight = st_pop(s); }

void strat_apply_region(Strat* s, const MapRegion* r)
{
    if (CollisionRecord* c = strat_collision(s)) {
        c->contactFlags = 0;
        c->floorPiece = 65534;
        c->ceilingRef = 65535;
    }
    gZoneHeight = static_cast<u32>(-65536);
    gZoneHeightOverride = 0;
    if (!(r->flags & REGION_FLAG_NO_MOVE)) {
        for (int k = 0; k < 3; ++k)
            s->pose.pos[k] = static_cast<i32>(r->position[k] & 0x0FFFFF00);
        s->pose.angle[1] = static_cast<i32>((r->flag_yaw & REGION_YAW) << 12);
    }
    gRender.world_apply_region(0);
    // Music changes only in play mode, for a nonzero track that differs from the current one. A
    // repeated track keeps playing without a restart.
    if (gGameMode == MODE_PLAY && r->music != 0 && r->music != gModeMusicTrack) {
        gAudio.stream_stop_music();
        gModeMusicTrack = r->music;
        gAudio.stream_play_music(static_cast<i32>(r->music), 0);
    }
}

void stSaveCheckpoint(Strat*)
{
    // Saves whatever start region is current, not one looked up from the strat.
    gCheckpointRegion = addr_of(gStartRegion);
    if (playerstrat)
        gCheckpointPose = playerstrat->pose;
}

// The checkpoint's region must be one of the loaded map's.
void stRestoreCheckpoint(Strat*)
{
    MapRegion* r = map_region_at(gCheckpointRegion);
    gStartRegion = r;
    if (!playerstrat)
        return;
    // An unknown address leaves gStartRegion null and skips the region step. The saved pose is
    // applied last, so it overrides the region's position and yaw.
    if (r)
        strat_apply_region(playerstrat, r);
    playerstrat->pose = gCheckpointPose;
}

// Unless the region keeps the strat where it entered, the strat steps on
// by the region's step along its new yaw.
void stEnterRegion(Strat* s)
{
    MapRegion* r = map_find_region_under(s);
    if (!r)
        return;
    gStartRegion = r;
    strat_apply_region(s, r);
    if (r->flag_yaw & REGION_TILE_BELOW)
        return;
    // Set only on this path, so a region with the tile-below flag leaves the previous step in
    // place.
    gRegionStep = r->step;
    i32 yaw = s->pose.angle[1] >> 12;
    // The step is scaled by the yaw's 12-bit sine for x and its cosine for z, then added with
    // 32-bit wrapping.
    s->pose.pos[0] = add32(s->pose.pos[0], static_cast<i32>((static_cast<i64>(fix_sin(yaw)) * r->step) >> 12));
    s->pose.pos[2] = add32(s->pose.pos[2], static_cast<i32>((static_cast<i64>(fix_cos(yaw)) * r->step) >> 12));
}
