// Weather: drops that fall round the camera's aim point with the wind, find
// the ground below them in the map and splash; and the flash pulse.
#include "core/addr_space.h"
#include "core/fix_math.h"
#include "core/rand.h"
#include "render/render_services.h"
#include "world/collide_poly.h"
#include "world/fx.h"
#include "world/map.h"
#include "world/strat.h"

// gDropCount drops. While gDrops is null, update and clear do nothing.
WeatherDrop* gDrops;
FxCallback gWeatherUpdate;
FxCallback gWeatherDraw;
u32 gWeatherOn;
u32 gWeatherMaterial;
// After each move a falling drop takes the wind as its horizontal speed.
i16 gWindX, gWindZ;
i32 gWindThird;
i32 gWeatherPulse;
i32 gWeatherPulseTimer;

namespace {

// A done flag of 0 counts as a running transition.
bool transition_running()
{
    return gRender.screen_get_transition_done() == 0;
}

// A flash of 8 updates at random intervals, never started mid-transition.
void pulse_update()
{
    // The || stops before the decrement, so a transition freezes the countdown. Bit 5 of v decides
    // whether to flash: a 32 lasts 8 updates, and otherwise the next try comes after 1..64
    // updates.
    if (gWeatherPulse == 0) {
        if (transition_running() || --gWeatherPulseTimer > 0)
            return;
        i32 masked = rand_next() & 127;
        i32 v = rand_next() - masked;
        gWeatherPulse = v & 32;
        gWeatherPulseTimer = gWeatherPulse == 32 ? 8 : (rand_next() & 63) + 1;
        return;
    }
    if (--gWeatherPulseTimer > 0)
        return;
    gWeatherPulse = 0;
    // After a flash, the quiet time is 32..287 updates.
    gWeatherPulseTimer = (rand_next() & 255) + 32;
}

void respawn(WeatherDrop* d)
{
    const i32* aim = gCameraAimPoint;
    d->active = 1;
    // Outside a transition, drops start 6144 above the aim point. During one, they start within
    // ±4095 of it, so the rain already fills the view.
    if (!transition_running()) {
        d->y = add32(aim[1], 6144);
    } else {
        i32 a = rand_next() & 0xFFF;
        i32 b = rand_next() & 0xFFF;
        d->y = add32(aim[1], a - b);
    }
    i32 a = rand_next() & 0xFFF;
    i32 b = rand_next() & 0xFFF;
    // x and z land within ±16380 of the aim point.
    d->x = add32(aim[0], (a - b) * 4);
    a = rand_next() & 0xFFF;
    b = rand_next() & 0xFFF;
    d->z = add32(aim[2], (a - b) * 4);
    d->vx = static_cast<i16>(rand_next() & 31);
    d->vz = static_cast<i16>(rand_next() & 31);
    // vy can come out as 0. Such a drop is switched off on the next update by the vy >= 0 test.
    d->vy = static_cast<i16>(-(rand_next() & 127));
    fx_drop_find_ground(d);
}

void fall(WeatherDrop* d)
{
    // Faster than -48, the drop looks 384 ahead; otherwise it looks eight updates of its speed
    // ahead.
    i32 lookAhead = d->vy < -48 ? -384 : d->vy * 8;
    i32 oldY = d->y;
    d->x = add32(d->x, d->vx);
    d->z = add32(d->z, d->vz);
    d->y = add32(d->y, d->vy);
    d->vx = gWindX;
    d->vz = gWindZ;
    d->vy = -256;
    if (static_cast<i64>(oldY) + lookAhead >= d->groundY)
        return;
    if (d->groundType == kSurfaceNoSplash) {
        d->active = 0;
        return;
    }
    // Splash: the wind speed is quartered and the drop rises at 64 from 16 above the ground. Its
    // positive vy switches it off on the next update.
    d->vx = static_cast<i16>(d->vx >> 2);
    d->vz = static_cast<i16>(d->vz >> 2);
    d->vy = 64;
    d->y = add32(d->groundY, 16);
}

// Tests the collision faces of one piece against the point, in the
// piece's frame (the probe starts one unit above the point).
void probe_piece(const CollidePiece& cp, const i32 point[3], FloorHit* out)
{
    const MapPiece& piece = *cp.piece;
    i64 dx = static_cast<i64>(point[0]) - static_cast<i32>(piece.position[0]);
    i64 dz = static_cast<i64>(point[2]) - static_cast<i32>(piece.position[2]);
    i64 h = static_cast<i64>(point[1]) - static_cast<i32>(piece.position[1]) + 4096;
    i64 lx = dx, lz = dz;
    i32 yaw = static_cast<i32>(piece.angle[1]);
    // A yaw of 4096 skips the rotation. Otherwise the offset turns by 4096 - yaw, masked to
    // 0..4095.
    if (yaw != 4096) {
        i32 a = sub32(4096, yaw) & 0xFFF;  // the piece's yaw word may be any value
        i64 s = fix_sin(a), c = fix_cos(a);
        lx = (s * dz + c * dx) >> 12;
        lz = (c * dz - s * dx) >> 12;
    }
    for (u32 i = 0; i < cp.mesh.count; ++i) {
        CollisionPoly f;
        collide_poly_load(cp.mesh, i, &f);
        // Only faces whose normal points up can be floors.
        i64 ny = f.normal[1] * 32;
        if (ny <= 0)
            continue;
        // The depth is the distance down from the probe start to the face plane. The nearest face
        // wins, because out->distance shrinks with each hit.
        i64 depth = -((static_cast<i64>(f.d) << 12) - f.normal[2] * 32 * lz - f.normal[0] * 32 * lx - ny * h) / ny;
        if (depth < 0 || depth >= out->distance)
            continue;
        // Flag bit 0 marks a four-edged face; otherwise it has three. Each edge allows a margin of
        // 128.
        int edges = (f.flags & 1) ? 4 : 3;
        bool inside = true;
        for (int e = 0; e < edges && inside; ++e) {
            const CollisionEdge& ed = f.edges[e];
            i64 v = ((ed.y * 32 * (h - depth) + ed.z * 32 * lz + ed.x * 32 * lx) >> 12) - ed.d;
            inside = v >= -128;
        }
        if (!inside)
            continue;
        out->height = static_cast<i32>(static_cast<i64>(static_cast<i32>(piece.position[1])) + h - depth);
        out->distance = static_cast<i32>(depth);
        out->surfaceType = f.type;
    }
}

}  // namespace

void fx_drops_clear()
{
    for (u32 i = 0; gDrops && i < gDropCount; ++i)
        gDrops[i].active = 0;
}

void fx_drops_update()
{
    pulse_update();
    for (u32 i = 0; gDrops && i < gDropCount; ++i) {
        WeatherDrop* d = &gDrops[i];
        if (!d->active)
            respawn(d);
        else if (d->vy >= 0)
            d->active = 0;
        else
            fall(d);
    }
}

void fx_drops_idle() {}

void fx_drop_find_ground(WeatherDrop* d)
{
    FloorHit hit;
    i32 p[3] = {d->x, d->y, d->z};
    fx_floor_below(p, &hit);
    d->groundY = hit.height;
    d->groundType = hit.surfaceType;
}

// out starts at "no floor". Negative cells return it unchanged. Otherwise every piece of the cell
// under x >> 12, z >> 12 is probed.
void fx_floor_below(const i32 point[3], FloorHit* out)
{
    out->height = kFxNoFloor;
    out->distance = 1000000;
    out->surfaceType = 0;
    i32 cx = point[0] >> 12, cz = point[2] >> 12;
    if (cx < 0 || cz < 0)
        return;
    collide_cell_pieces(gMap, gMapModels, static_cast<u32>(cx), static_cast<u32>(cz),
                        [&](const CollidePiece& p) { probe_piece(p, point, out); });
}

i32 weather_flash_word()
{
    return gWeatherPulse;
}
