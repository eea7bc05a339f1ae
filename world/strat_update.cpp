// One tick of the strat world: removals, animation, trigger slots, scripts,
// collision, carrying riders, matrices and the player's hits.
#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/debug.h"
#include "core/fix_math.h"
#include "core/mem_pools.h"
#include "render/render_services.h"
#include "world/collide_record.h"
#include "world/strat.h"
#include "world/vm.h"
#include "world/world_services.h"

#include <cstring>
#include <vector>

u32 gStratClock;

static bool frozen(const Strat* s)
{
    return (s->stateFlags & STATE_FROZEN) == STATE_FROZEN;
}

static void free_strat(Strat* s)
{
    if (u32* block = addr_ptr<u32>(s->block))
        mem_heap_free(block);
    if (CollisionRecord* c = strat_collision(s))
        mem_heap_free(c);
    gAudio.snd_stop_owner_effects(s, -1);
    for (u8& e : s->emitters) {
        if (e != 255)
            emitter_free_index(e);
        e = 255;
    }
    s->block = s->collision = s->triggers = s->stackPtr = 0;
    s->stateFlags = 0;
    s->runFlags = 0;
    strat_unlink(s);
    s->prev = 0;
    s->next = gStratFreeList;
    gStratFreeList = strat_addr(s);
    gStratCount -= 1;
}


static void apply_root_motion(Strat* s, const AnimSet& a)
{
    i16 step[4];
    const void* p = addr_bytes(a.root_motion + sizeof(AnimRootStep) * static_cast<u32>(s->animFrame), sizeof step);
    if (!p)
        return;
    std::memcpy(step, p, sizeof step);
    const i32* m = s->matrix;
    for (int axis = 0; axis < 3; ++axis) {
        i64 sum = ((4ll * step[0] * m[axis]) >> 12) + ((4ll * step[1] * m[3 + axis]) >> 12) +
                  ((4ll * step[2] * m[6 + axis]) >> 12) + 2;
        s->pose.pos[axis] = add32(s->pose.pos[axis], static_cast<i32>(sum >> 2));
    }
    s->pose.angle[1] = static_cast<i32>(static_cast<u32>(s->pose.angle[1]) + (static_cast<u32>(step[3]) << 12));
}

static void step_animation(Strat* s)
{
    AnimSet a;
    // A set with no frames, or none at all, has nothing to play.
    if (!strat_anim_ok(s->animSet) || !anim_load(s->animSet, &a) || a.frame_count == 0) {
        s->runFlags &= ~RUN_ANIMATING;
        return;
    }
    u32 phase = static_cast<u32>(s->animPhase) + s->animSpeed;
    while (phase >= 4096) {
        phase -= 4096;
        for (u32 i = 0; i < a.event_count; ++i) {
            u16 ev[2];
            const void* p = addr_bytes(a.events + 4ull * i, sizeof ev);
            if (!p)
                break;
            std::memcpy(ev, p, sizeof ev);
            if (ev[0] == s->animFrame)
                s->eventBits |= ev[1];
        }
        if (a.root_motion)
            apply_root_motion(s, a);
        if (s->animFrame >= static_cast<i32>(a.frame_count) - 1) {
            s->runFlags &= ~RUN_ANIMATING;
            break;
        }
        s->animFrame += 1;
        if (a.vertex_frames)
            anim_decode_frame(s->model, s->animSet, static_cast<u32>(s->animFrame));
    }
    s->animPhase = static_cast<u16>(phase);
}

static i32 square32(u32 v)
{
    return static_cast<i32>(v * v);
}

static bool trigger_fires(Strat* s, TriggerSlot& t)
{
    switch (t.type) {
    case 2:
        t.counter -= 4096;
        if (t.counter != 0)
            return false;
        t.counter = t.param;
        return true;
    case 4:
        if (!(s->runFlags & RUN_TRIGGER4))
            return false;
        s->runFlags &= ~RUN_TRIGGER4;
        return true;
    case 32:
        t.counter -= 4096;
        if (t.counter != 0)
            return false;
        t.type = 0;
        return true;
    case 64: return (s->eventBits >> (t.param & 31)) & 1;
    case 128: return s->playerDistSq <= square32(t.param);
    case 256: return s->playerDistSq >= square32(t.param);
    case 512: {
        const CollisionRecord* c = strat_collision(s);
        return c && (c->contactFlags & (COLL_MAP_WALL | COLL_STRAT_WALL));
    }
    }
    return false;
}

// A slot that fires interrupts the script: the pc goes on the stack and the
// handler runs, returning with opcode 179. With the stack full the slot
// does not fire, since the return address would be lost.
static void scan_triggers(Strat* s)
{
    for (u32 i = 0; i < s->triggerCount; ++i) {
        TriggerSlot* t = addr_elem<TriggerSlot>(s->triggers, s->triggerCount, i);
        if (!t || !trigger_fires(s, *t))
            continue;
        if (s->stackPtr + 4 > s->triggers) {
            debug_print("vm: %s: stack full, trigger %u not fired", strat_name(s), i);
            continue;
        }
        strat_push(s, s->pc);
        s->pc = t->handler;
    }
}

u32 gStratPassBudget = kStratPassBudget;

// Per pool record, the resumed pass that last visited it: a pass that starts
// where the last one stopped wraps round to the list head and passes over
// those it has already run.
static std::vector<u32> sVisitedBy;
static u32 sResumedPass;

// The strat the last pass stopped before, while it is still active.
static Strat* resume_point()
{
    Strat* s = strat_at(gStratUpdateResume);
    gStratUpdateResume = 0;
    return s && s->block ? s : nullptr;
}

// A strat that moves itself further down the list (opcodes 243-245) is
// visited again in the same pass; two strats moving past each other would
// do so for ever, so a pass ends after a bounded number of visits. A pass
// that has run its instruction budget ends before the next strat.
static void strat_pass()
{
    u32 visits = 0, spent = 0;
    Strat* resume = resume_point();
    bool wrapPending = resume && strat_addr(resume) != gStratList, wrapped = false;
    if (resume) {
        sResumedPass += 1;
        if (sVisitedBy.size() != gStratPoolSize)
            sVisitedBy.assign(gStratPoolSize, 0);
    }
    gStratUpdateNext = resume ? strat_addr(resume) : gStratList;
    for (;;) {
        Strat* s = strat_at(gStratUpdateNext);
        if (!s && wrapPending) {
            wrapPending = false;
            wrapped = true;
            gStratUpdateNext = gStratList;
            continue;
        }
        if (!s)
            break;
        if (++visits > 4 * gStratPoolSize) {
            debug_print("strat: update pass ended after %u visits", visits - 1);
            break;
        }
        if (resume) {
            u32& by = sVisitedBy[strat_index(s)];
            if (wrapped && by == sResumedPass) {
                gStratUpdateNext = s->next;
                continue;
            }
            by = sResumedPass;
        }
        if (spent >= gStratPassBudget) {
            debug_print("strat: update pass ran %u instructions; %s runs first next tick", spent, strat_name(s));
            gStratUpdateResume = strat_addr(s);
            break;
        }
        gStratUpdateNext = s->next;
        if (s->runFlags & RUN_REMOVE) {
            free_strat(s);
            continue;
        }
        if (frozen(s))
            continue;
        s->eventBits = 0;
        if (s->runFlags & RUN_ANIMATING)
            step_animation(s);
        if (s->triggerCount && !(s->runFlags & RUN_TRIGGERS_OFF) && s->waitCounter == 0)
            scan_triggers(s);
        s->runFlags &= ~RUN_YIELD;
        if (s->waitCounter)
            s->waitCounter -= 1;
        else
            spent += vm_run(s, gStratPassBudget - spent);
    }
}

static i32 half_sum(i32 a, i32 b)
{
    return static_cast<i32>((static_cast<i64>(a) + b) >> 1);
}

static void collision_pass()
{
    for (Strat* s = strat_at(gStratList); s; s = strat_at(s->next)) {
        s->runFlags &= ~(RUN_RIDER | RUN_RIDER_PLAYER);
        s->stateFlags &= ~(STATE_STOOD_ON | STATE_PLAYER_ON);
    }
    collide_keep_solids();
    for (Strat* s = strat_at(gStratList); s; s = strat_at(s->next)) {
        CollisionRecord* c = strat_collision(s);
        if (frozen(s) || !(s->creationFlags & CREATE_COLLIDES) || !c)
            continue;
        c->contactFlags &= ~(COLL_MAP_WALL | COLL_STRAT_WALL);
        if (s->runFlags & RUN_WALL_TEST) {
            i32* pos = s->pose.pos;
            const i32* prev = s->prevPose.pos;
            i32 dx = sub32(pos[0], prev[0]);
            i32 dz = sub32(pos[2], prev[2]);
            i32 d2 = static_cast<i32>(static_cast<u32>(dx) * static_cast<u32>(dx) + static_cast<u32>(dz) * static_cast<u32>(dz));
            // A fast player is first tested half-way, so a thin wall cannot be
            // passed in one step.
            if (s == playerstrat && d2 > 0 && d2 < 2000000) {
                i32 before[3] = {pos[0], pos[1], pos[2]};
                for (int k = 0; k < 3; ++k)
                    pos[k] = half_sum(prev[k], before[k]);
                collide_walls(s);
                for (int k = 0; k < 3; ++k)
                    pos[k] = add32(pos[k], sub32(before[k], prev[k]) >> 1);
            }
            collide_walls(s);
        }
        if (s->runFlags & RUN_FLOOR_TEST)
            collide_floor(s);
    }
    collide_drop_solids();
}

static void carry(Strat* r, Strat* p)
{
    for (int k = 0; k < 3; ++k)
        r->pose.pos[k] = add32(r->pose.pos[k], sub32(p->pose.pos[k], p->prevPose.pos[k]));
    if (p->pose.angle[1] != p->prevPose.angle[1]) {
        i32 dx = sub32(r->pose.pos[0], p->pose.pos[0]);
        i32 dz = sub32(r->pose.pos[2], p->pose.pos[2]);
        // Turned back by the previous 12-bit angle, then on by the new one,
        // as the collision frames turn: negating before the shift would be
        // a unit off whenever the low twelve bits are set.
        for (i32 a : {-(p->prevPose.angle[1] >> 12), p->pose.angle[1] >> 12}) {
            i64 s = fix_sin(a), c = fix_cos(a);
            i32 x = static_cast<i32>((s * dz + c * dx) >> 12);
            i32 z = static_cast<i32>((c * dz - s * dx) >> 12);
            dx = x;
            dz = z;
        }
        r->pose.pos[0] = add32(p->pose.pos[0], dx);
        r->pose.pos[2] = add32(p->pose.pos[2], dz);
        r->pose.angle[1] = static_cast<i32>(
            (static_cast<u32>(r->pose.angle[1]) + static_cast<u32>(p->pose.angle[1]) - static_cast<u32>(p->prevPose.angle[1])) &
            0xFFFFFF);
    }
    for (int k = 0; k < 3; ++k)
        r->prevPose.pos[k] = half_sum(r->prevPose.pos[k], r->pose.pos[k]);
}

static void platform_pass()
{
    for (Strat* r = strat_at(gStratList); r; r = strat_at(r->next)) {
        const CollisionRecord* c = strat_collision(r);
        if (frozen(r) || !(r->runFlags & (RUN_WALL_TEST | RUN_FLOOR_TEST)) || !c || !(c->contactFlags & COLL_STRAT_FLOOR))
            continue;
        if (c->floorStrat >= gStratPoolSize)
            continue;
        Strat* p = &gStratPool[c->floorStrat];
        p->stateFlags |= STATE_STOOD_ON;
        if (r->runFlags & RUN_PLAYER)
            p->stateFlags |= STATE_PLAYER_ON;
        if (r->stateFlags & STATE_CARRIED) {
            p->runFlags |= RUN_RIDER;
            if (r == playerstrat)
                p->runFlags |= RUN_RIDER_PLAYER;
            if (r->runFlags & RUN_WALL_TEST)
                p->stateFlags |= STATE_RIDER_WALLS;
            carry(r, p);
        }
    }
}

static void matrix_pass()
{
    for (Strat* s = strat_at(gStratList); s; s = strat_at(s->next)) {
        if (frozen(s))
            continue;
        strat_build_matrix(s);
        bool moved = s->model && std::memcmp(s->pose.pos, s->prevPose.pos, sizeof s->pose.pos) != 0;
        s->stateFlags = moved ? s->stateFlags | STATE_MOVED : s->stateFlags & ~STATE_MOVED;
        s->prevPose = s->pose;
    }
}

void strat_update_all()
{
    gStratClock += 4096;
    strat_update_player_distances();
    collide_clear_slope_cache();
    strat_pass();
    collision_pass();
    platform_pass();
    matrix_pass();
    collide_player_strats();
    if (playerstrat) {
        i16 h = static_cast<i16>(playerstrat->centreRadius / 2);
        if (playerstrat->hitDepth > h)
            playerstrat->hitDepth = h;
    }
}
