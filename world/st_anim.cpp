// Strat commands that set a strat's animation, frame and speed, its scale,
// its collision probe and its colour.
#include "render/render_services.h"
#include "world/collide_record.h"
#include "world/map.h"
#include "world/strat_cmd.h"
#include "world/vm_ops.h"

// The strat's animation set, loaded; false without one.
static bool load_set(const Strat* s, AnimSet* a)
{
    return strat_anim_ok(s->animSet) && anim_load(s->animSet, a);
}

static void show_frame(const Strat* s, const AnimSet& a)
{
    if (a.vertex_frames)
        anim_decode_frame(s->model, s->animSet, static_cast<u32>(s->animFrame));
}

// Only animation sets of the level or the default animations are played;
// anything else leaves the strat without one.
void stSetAnim(Strat* s)
{
    u32 set = strat_pop(s);
    AnimSet a{};
    s->animFrame = 0;
    s->animPhase = 0;
    if (!strat_anim_ok(set) || !anim_load(set, &a)) {
        s->animSet = 0;
        s->runFlags &= ~RUN_ANIMATING;
        return;
    }
    s->animSet = set;
    s->runFlags |= RUN_ANIMATING;
    show_frame(s, a);
}

// Steps frame by frame, wrapping at the frame count, so every frame on the
// way is decoded. A set without frames has nowhere to go; a negative frame
// means the first.
void stGotoFrame(Strat* s)
{
    i32 n = st_pop_int(s);
    AnimSet a{};
    if (!load_set(s, &a) || a.frame_count == 0)
        return;
    i32 last = static_cast<i32>(a.frame_count - 1 < 0x7FFFFFFF ? a.frame_count - 1 : 0x7FFFFFFF);
    i32 target = n < 0 ? 0 : n < last ? n : last;
    while (s->animFrame != target) {
        s->animFrame = s->animFrame >= 0 && s->animFrame < last ? s->animFrame + 1 : 0;
        show_frame(s, a);
    }
}

void stSetFrame(Strat* s)
{
    i32 n = st_pop_int(s);
    AnimSet a{};
    if (!load_set(s, &a))
        return;
    s->animFrame = n < 0 || static_cast<u32>(n) >= a.frame_count ? 0 : n;
    s->animSpeed = 0;
    s->runFlags |= RUN_ANIMATING;
}

void stSetAnimSpeed(Strat* s) { s->animSpeed = static_cast<u16>(strat_pop(s)); }

void stSetScale(Strat* s)
{
    i32 v = st_pop(s);
    s->scale[0] = s->scale[1] = s->scale[2] = v;
}

void stSetScaleX(Strat* s) { s->scale[0] = st_pop(s); }
void stSetScaleY(Strat* s) { s->scale[1] = st_pop(s); }
void stSetScaleZ(Strat* s) { s->scale[2] = st_pop(s); }

// The probe offsets are in the wall part of the collision record.
void stSetProbeOffset(Strat* s)
{
    i16 z = static_cast<i16>(strat_pop(s));
    i16 y = static_cast<i16>(strat_pop(s));
    i16 x = static_cast<i16>(strat_pop(s));
    if (CollisionRecord* c = strat_collision(s)) {
        c->probeOffsetX = x;
        c->probeOffsetY = y;
        c->probeOffsetZ = z;
    }
}

static u8 clamp_byte(i32 v)
{
    return static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v);
}

static void pop_colour(Strat* s, i32 rgb[3])
{
    for (int k = 3; k-- > 0;)
        rgb[k] = st_pop_int(s);
}

void stSetColour(Strat* s)
{
    i32 rgb[3];
    pop_colour(s, rgb);
    for (int k = 0; k < 3; ++k)
        s->tint[k] = static_cast<u8>(rgb[k]);
    s->tintOverride = 1;
}

void stClearColour(Strat* s) { s->tintOverride = 0; }

// Without a colour of its own the strat starts from the region's ambient
// colour.
void stAddColour(Strat* s)
{
    i32 rgb[3];
    pop_colour(s, rgb);
    for (int k = 0; k < 3; ++k) {
        i32 base = s->tintOverride ? s->tint[k] : gStartRegion ? gStartRegion->ambient[k] : 0;
        s->tint[k] = clamp_byte(base + rgb[k]);
    }
    s->tintOverride = 1;
}

void stTintAllStrats(Strat* s)
{
    i32 rgb[3];
    pop_colour(s, rgb);
    for (int k = 0; k < 3; ++k)
        gStratTint[k] = clamp_byte(rgb[k]);
    gStratTintOn = 1;
    for (Strat* t = strat_at(gStratList); t; t = strat_at(t->next)) {
        if (t->tintOverride)
            continue;
        for (int k = 0; k < 3; ++k)
            t->tint[k] = gStratTint[k];
        t->tintOverride = 1;
    }
}

void stGetRed(Strat* s) { st_push(s, s->tint[0] << 12); }
void stGetGreen(Strat* s) { st_push(s, s->tint[1] << 12); }
void stGetBlue(Strat* s) { st_push(s, s->tint[2] << 12); }
