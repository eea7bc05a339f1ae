// Weather: drops that fall round the camera's aim point with the wind, find
// the ground below them in the map and splash; and the flash pulse.
#include "render/model.h"
#include "render/render_services.h"
#include "shell/addr_space.h"
#include "shell/fix_math.h"
#include "shell/le_bytes.h"
#include "shell/rand.h"
#include "world/fx.h"
#include "world/map.h"
#include "world/strat.h"

#include <cstring>

WeatherDrop* gDrops;
FxCallback gWeatherUpdate;
FxCallback gWeatherDraw;
u32 gWeatherOn;
u32 gWeatherMaterial;
i16 gWindX, gWindZ;
i32 gWindThird;
i32 gWeatherPulse;
i32 gWeatherPulseTimer;

namespace {

bool transition_running()
{
    return screen_get_transition_done() == 0;
}

// A flash of 8 updates at random intervals, never started mid-transition.
void pulse_update()
{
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
    gWeatherPulseTimer = (rand_next() & 255) + 32;
}

void respawn(WeatherDrop* d)
{
    const i32* aim = gCameraAimPoint;
    d->active = 1;
    if (!transition_running()) {
        d->y = add32(aim[1], 6144);
    } else {
        i32 a = rand_next() & 0xFFF;
        i32 b = rand_next() & 0xFFF;
        d->y = add32(aim[1], a - b);
    }
    i32 a = rand_next() & 0xFFF;
    i32 b = rand_next() & 0xFFF;
    d->x = add32(aim[0], (a - b) * 4);
    a = rand_next() & 0xFFF;
    b = rand_next() & 0xFFF;
    d->z = add32(aim[2], (a - b) * 4);
    d->vx = static_cast<i16>(rand_next() & 31);
    d->vz = static_cast<i16>(rand_next() & 31);
    d->vy = static_cast<i16>(-(rand_next() & 127));
    fx_drop_find_ground(d);
}

void fall(WeatherDrop* d)
{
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
    d->vx = static_cast<i16>(d->vx >> 2);
    d->vz = static_cast<i16>(d->vz >> 2);
    d->vy = 64;
    d->y = add32(d->groundY, 16);
}

struct FacePlane {
    u8 flags;
    u8 type;
    i8 n[3];
    i16 d;
    struct {
        i8 x, y, z;
        i16 d;
    } edges[4];
};

FacePlane load_face(const u8* b)
{
    FacePlane f{};
    f.flags = b[0];
    f.type = b[1];
    for (int k = 0; k < 3; ++k)
        f.n[k] = static_cast<i8>(b[2 + k]);
    f.d = le_i16(b + 6);
    for (int e = 0; e < 4; ++e) {
        const u8* p = b + 8 + 6 * e;
        f.edges[e] = {static_cast<i8>(p[0]), static_cast<i8>(p[1]), static_cast<i8>(p[2]), le_i16(p + 4)};
    }
    return f;
}

// Tests the faces of one piece's level model against the local point.
void probe_piece(const MapPiece& piece, u32 modelIndex, const i32 point[3], FloorHit* out)
{
    LevelModel m{};
    if (modelIndex >= gMapModelCount || !model_load_level(gMapModels + modelIndex * kLevelModelSize, &m))
        return;
    u32 faces = static_cast<u32>(m.collision_counts[0]) + m.collision_counts[1] + m.collision_counts[2];
    const u8* polys = faces ? static_cast<const u8*>(addr_bytes(m.collisions, faces * kCollisionPolySize)) : nullptr;
    if (!polys)
        return;
    i64 dx = static_cast<i64>(point[0]) - static_cast<i32>(piece.position[0]);
    i64 dz = static_cast<i64>(point[2]) - static_cast<i32>(piece.position[2]);
    i64 h = static_cast<i64>(point[1]) - static_cast<i32>(piece.position[1]) + 4096;
    i64 lx = dx, lz = dz;
    i32 yaw = static_cast<i32>(piece.angle[1]);
    if (yaw != 4096) {
        i32 a = (4096 - yaw) & 0xFFF;
        i64 s = fix_sin(a), c = fix_cos(a);
        lx = (s * dz + c * dx) >> 12;
        lz = (c * dz - s * dx) >> 12;
    }
    for (u32 i = 0; i < faces; ++i) {
        FacePlane f = load_face(polys + i * kCollisionPolySize);
        i64 ny = f.n[1] * 32;
        if (ny <= 0)
            continue;
        i64 depth = -((static_cast<i64>(f.d) << 12) - f.n[2] * 32 * lz - f.n[0] * 32 * lx - ny * h) / ny;
        if (depth < 0 || depth >= out->distance)
            continue;
        int edges = (f.flags & 1) ? 4 : 3;
        bool inside = true;
        for (int e = 0; e < edges && inside; ++e) {
            const auto& ed = f.edges[e];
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

void fx_floor_below(const i32 point[3], FloorHit* out)
{
    out->height = kFxNoFloor;
    out->distance = 1000000;
    out->surfaceType = 0;
    const MapRecord* map = gMap;
    i32 cx = point[0] >> 12, cz = point[2] >> 12;
    if (!map || cx < 0 || cz < 0 || static_cast<u32>(cx) >= map->width || static_cast<u32>(cz) >= map->depth)
        return;
    // The loader keeps the piece count below 65535.
    if (map->piece_count >= 0xFFFF)
        return;
    u64 cell = static_cast<u64>(cx) + static_cast<u64>(cz) * map->width;
    const u32* head = cell < map->cell_count ? addr_ptr<u32>(map->cell_heads + static_cast<u32>(cell) * 4) : nullptr;
    const MapPiece* pieces = static_cast<const MapPiece*>(addr_bytes(map->pieces, map->piece_count * sizeof(MapPiece)));
    const u32* models = static_cast<const u32*>(addr_bytes(map->piece_models, map->piece_count * 4));
    if (!head || !pieces || !models)
        return;
    // A cell never lists more nodes than there are pieces.
    u32 node = *head;
    for (u32 n = 0; node && n < map->piece_count; ++n) {
        const MapCellNode* c = addr_ptr<MapCellNode>(node);
        if (!c)
            return;
        node = c->next;
        if (c->piece < map->piece_count)
            probe_piece(pieces[c->piece], models[c->piece], point, out);
    }
}

i32 weather_flash_word()
{
    return gWeatherPulse;
}
