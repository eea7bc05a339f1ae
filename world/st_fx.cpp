// Strat commands of particles, emitters, weather, trails, map lights and
// piece models. Arguments come off the stack last pushed first.
#include "core/addr_space.h"
#include "core/fix_math.h"
#include "render/render_services.h"
#include "world/fx.h"
#include "world/map.h"
#include "world/map_pieces.h"
#include "world/strat_cmd.h"
#include "world/vm_ops.h"

namespace {

// (vx, vy, vz) pushed in that order.
void pop_vector(Strat* s, i32 v[3])
{
    // The top value is z, so a script pushes x, then y, then z before calling any command that
    // uses this.
    v[2] = st_pop(s);
    v[1] = st_pop(s);
    v[0] = st_pop(s);
}

}  // namespace

void stSpawnParticle(Strat* s)
{
    // The script pushes the type, the scale, the three vector words and the value, so they come
    // off in reverse with the value first.
    u32 value = strat_pop(s);
    i32 v[3];
    pop_vector(s, v);
    i32 scale = st_pop(s);
    u32 type = strat_pop(s);
    // The particle starts at the strat's own position. The strat itself is passed along with it.
    fx_spawn_particle(scale, type, s->pose.pos, v, value, s);
}

void stDefineEmitter(Strat* s)
{
    u32 value = strat_pop(s);
    i32 v[3];
    pop_vector(s, v);
    i32 scale = st_pop(s);
    u32 type = strat_pop(s);
    // The handle is pushed first and lies below every other argument. Each later emitter command
    // takes the same handle as a plain integer.
    u32 handle = static_cast<u32>(st_pop_int(s));
    emitter_define(handle, scale, type, v, value, s);
}

void stSetEmitterParams(Strat* s)
{
    i32 gravity = st_pop(s);
    i32 floorOrOffset = st_pop(s);
    i32 life = st_pop(s);
    i32 size = st_pop(s);
    u32 handle = static_cast<u32>(st_pop_int(s));
    // The arguments reach emitter_set_params in push order, the reverse of the order they were
    // popped.
    emitter_set_params(handle, size, life, floorOrOffset, gravity, s);
}

void stSetEmitterColour(Strat* s)
{
    // The colour word is popped raw with strat_pop, while a, b and c come through st_pop.
    u32 colour = strat_pop(s);
    i32 c = st_pop(s);
    i32 b = st_pop(s);
    i32 a = st_pop(s);
    u32 handle = static_cast<u32>(st_pop_int(s));
    emitter_set_colour(handle, a, b, c, colour, s);
}

void stEmit(Strat* s)
{
    i32 spacing = st_pop_int(s);
    u32 count = static_cast<u32>(st_pop_int(s));
    u32 handle = static_cast<u32>(st_pop_int(s));
    // Emission happens at the strat's current position, read when the command runs.
    emitter_emit(handle, count, spacing, s->pose.pos, s);
}

void stEmitPlain(Strat* s)
{
    i32 spacing = st_pop(s);
    u32 count = static_cast<u32>(st_pop_int(s));
    u32 handle = static_cast<u32>(st_pop_int(s));
    emitter_emit_plain(handle, count, spacing, s->pose.pos, s);
}

void stEmitDir(Strat* s)
{
    i32 v[3];
    // The direction vector sits on top of the stack, above the spacing, count and handle.
    pop_vector(s, v);
    i32 spacing = st_pop_int(s);
    u32 count = static_cast<u32>(st_pop_int(s));
    u32 handle = static_cast<u32>(st_pop_int(s));
    emitter_emit_dir(handle, count, spacing, s->pose.pos, v, s);
}

void stFreeEmitter(Strat* s)
{
    emitter_free(static_cast<u32>(st_pop_int(s)), s);
}

void stSetWeather(Strat* s)
{
    // Popped in reverse, so the script pushes the x wind, the middle value, the z wind and then
    // the material.
    gWeatherMaterial = strat_pop(s);
    gWindZ = static_cast<i16>(st_pop_int(s));
    gWindThird = st_pop_int(s);
    gWindX = static_cast<i16>(st_pop_int(s));
    // Any nonzero wind turns weather on and keeps existing drops. All three at zero clears the
    // drops and resets the pulse.
    if (gWindX || gWindZ || gWindThird) {
        gWeatherOn = 1;
        return;
    }
    fx_drops_clear();
    gWeatherOn = 0;
    gWeatherPulse = 0;
}

void stSetWeatherStyle(Strat* s)
{
    // Style 0 updates drops and draws streaks, and style 1 idles drops, draws flakes and zeroes
    // the pulse. Any other value keeps the current pair.
    switch (st_pop_int(s)) {
    case 0:
        gWeatherUpdate = fx_drops_update;
        gWeatherDraw = gRender.fxdraw_weather_streaks;
        break;
    case 1:
        gWeatherUpdate = fx_drops_idle;
        gWeatherDraw = gRender.fxdraw_weather_flakes;
        gWeatherPulse = 0;
        break;
    default: break;
    }
}

void stTakeTrail(Strat* s)
{
    u32 a = static_cast<u32>(st_pop_int(s));
    u32 b = static_cast<u32>(st_pop_int(s));
    // Takes the first trail with no owner. With a null trail array, or every trail owned, it
    // pushes 0 instead.
    for (u32 i = 0; gTrails && i < kTrailCount; ++i) {
        Trail& t = gTrails[i];
        if (t.owner)
            continue;
        t.owner = strat_addr(s);
        t.count = 0;
        // The top of the stack becomes anchor A; stAddTrailPair reads both anchors as bone
        // numbers.
        t.anchorA = a;
        t.anchorB = b;
        // The trail's address is the handle that stAddTrailPair and stReleaseTrail pop back.
        strat_push(s, addr_of(&t));
        return;
    }
    strat_push(s, 0);
}

void stAddTrailPair(Strat* s)
{
    u32 colourA = strat_pop(s);
    u32 colourB = strat_pop(s);
    // The handle lies under the two colours. An address that trail_at rejects makes the command do
    // nothing.
    Trail* t = trail_at(strat_pop(s));
    if (!t)
        return;
    i32 p[3];
    // Every call adds two points, anchor A's bone point first, so the trail's points always come
    // in A, B pairs.
    strat_bone_point(s, t->anchorA, p);
    trail_add_point(t, p, colourA);
    strat_bone_point(s, t->anchorB, p);
    trail_add_point(t, p, colourB);
}

void stReleaseTrail(Strat* s)
{
    // The point count is not cleared here; the next stTakeTrail on this trail resets it to 0.
    if (Trail* t = trail_at(strat_pop(s)))
        t->owner = 0;
}

// The installed light with flag byte 2 nearest the point; the table has
// no loader, so with none installed this pushes 0.
void stNearestMapLight(Strat* s)
{
    i32 p[3];
    pop_vector(s, p);
    u32 best = 0;
    // Only a squared distance below 1000000 can win. On a tie the earlier record is kept.
    i64 bestDist = 1000000;
    for (u32 i = 0; i < gMapLightTableCount; ++i) {
        // Records lie back to back from gMapLightTable. The pushed handle is the record's address,
        // not its index.
        u32 addr = gMapLightTable + i * static_cast<u32>(sizeof(MapLightRecord));
        const MapLightRecord* r = map_light_record_at(addr);
        if (!r || r->flags != 2)
            continue;
        i64 d = fix_dist3_sq(p, r->pos);
        if (d < bestDist) {
            bestDist = d;
            best = addr;
        }
    }
    strat_push(s, best);
}

void stSetMapLight(Strat* s)
{
    i32 intensity = st_pop(s);
    // Expects an address like the one stNearestMapLight pushes, lying under the intensity.
    u32 addr = strat_pop(s);
    MapLightRecord* r = map_light_record_at(addr);
    if (!r)
        return;
    r->intensity = static_cast<u32>(intensity);
    // Turns the address back into an index, so an address three records past the table start gives
    // light 3.
    map_set_light((addr - gMapLightTable) / static_cast<u32>(sizeof(MapLightRecord)));
    map_relight(*r, intensity);
}

void stUseSecondModel(Strat* s)
{
    map_use_group_model(s->pose.pos, true);
}

void stUseFirstModel(Strat* s)
{
    map_use_group_model(s->pose.pos, false);
}
