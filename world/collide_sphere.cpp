// Collision spheres: the centre sphere of every strat and the spheres that
// ride on the bones of its current animation frame; the pass that tests
// the player's spheres against every strat that can hit or be hit.
#include "world/collide.h"

#include "core/fix_math.h"
#include "core/le_bytes.h"
#include "render/render_services.h"
#include "world/collide_poly.h"
#include "world/strat.h"

void collide_sphere_world(i32 out[4], const Strat* s, u32 i)
{
    i32 o[3] = {s->centreOffset[0], s->centreOffset[1], s->centreOffset[2]};
    i32 r = s->centreRadius;
    // A bone sphere whose entry, bone or frame does not exist is the
    // centre sphere.
    if (i >= 1 && i <= s->sphereCount && strat_anim_ok(s->animSet)) {
        const u8* e = static_cast<const u8*>(addr_bytes(s->sphereTable + 4ull * (i - 1), 4));
        if (e && anim_bone_offset(s->animSet, static_cast<u32>(s->animFrame), e[0], o))
            r = le_u16(e + 2);
    }
    const i32* m = s->matrix;
    for (int k = 0; k < 3; ++k) {
        i64 v = ((static_cast<i64>(o[0]) * m[k]) >> 12) + ((static_cast<i64>(o[1]) * m[3 + k]) >> 12) +
                ((static_cast<i64>(o[2]) * m[6 + k]) >> 12);
        out[k] = add32(s->pose.pos[k], static_cast<i32>(v));
    }
    out[3] = r;
}

// The player's spheres, computed once per pass; a player with more than
// the cache holds has the rest computed as they are needed.
struct PlayerSpheres {
    static constexpr u32 kCached = 64;
    const Strat* p;
    i32 cached[kCached][4];

    explicit PlayerSpheres(const Strat* player) : p(player)
    {
        for (u32 k = 0; k < kCached && k <= player->sphereCount; ++k)
            collide_sphere_world(cached[k], player, k);
    }
    void get(u32 k, i32 out[4]) const
    {
        if (k < kCached) {
            for (int i = 0; i < 4; ++i)
                out[i] = cached[k][i];
        } else {
            collide_sphere_world(out, p, k);
        }
    }
};

// The first touching pair of S's spheres (j up) and the player's (k down);
// false when none touch. Spheres exactly r1 + r2 apart do not touch.
static bool spheres_touch(const PlayerSpheres& ps, const Strat* s, i32 pk[4], i32 sj[4], u32* k)
{
    for (u32 j = 0; j <= s->sphereCount; ++j) {
        collide_sphere_world(sj, s, j);
        for (u32 kk = ps.p->sphereCount + 1; kk-- > 0;) {
            ps.get(kk, pk);
            i64 r = static_cast<i64>(pk[3]) + sj[3];
            if (fix_dist3_sq(pk, sj) < (r * r) >> 12) {
                *k = kk;
                return true;
            }
        }
    }
    return false;
}

// How deep and from where the player was hit, and by which of its spheres.
static void record_touch(Strat* p, Strat* s, const i32 pk[4], const i32 sj[4], u32 k)
{
    if (s->runFlags & RUN_HIT_DEPTH) {
        // Kept in 16 bits; far spheres can touch through the wrapped squared
        // distance, so the difference is taken wide first.
        i64 depth = static_cast<i64>(pk[3]) + sj[3] - fix_dist3(pk, sj);
        p->hitDepth = s->hitDepth = static_cast<i16>(depth);
        i32 yaw = fix_yaw_to(pk, sj) >> 12;
        p->hitDirection = static_cast<u16>(yaw);
        s->hitDirection = static_cast<u16>((yaw - 2048) & 4095);
    }
    p->hitSphere = s->hitSphere = static_cast<u8>(k);
}

static void hit_events(Strat* p, Strat* s)
{
    bool playerHittable = !(p->runFlags & RUN_NEVER_HIT);
    if (s->runFlags & RUN_HIT_MUTUAL) {
        if (playerHittable)
            collide_mark_hit(p, s->idWord);
        collide_mark_hit(s, p->idWord);
        return;
    }
    if (s->runFlags & RUN_HITS_PLAYER) {
        if (p->runFlags & RUN_HITS_OTHERS)
            collide_mark_hit(s, p->idWord);
        else if (playerHittable)
            collide_mark_hit(p, s->idWord);
    }
    if (s->runFlags & RUN_HIT_BY_PLAYER)
        collide_mark_hit(s, p->idWord);
}

void collide_player_strats()
{
    Strat* p = playerstrat;
    if (!p)
        return;
    PlayerSpheres ps(p);
    p->hitDepth = -1;
    p->hitBy = 0;
    for (Strat* s = strat_at(gStratList); s; s = strat_at(s->next)) {
        if (!(s->runFlags & RUN_HIT_KINDS) || (s->stateFlags & STATE_FROZEN) == STATE_FROZEN || (s->runFlags & RUN_PLAYER))
            continue;
        i64 reach = s->boundingRadius;
        if (!(p->runFlags & RUN_ANY_DISTANCE) && s->playerDistSq > reach * reach)
            continue;
        if (s->stateFlags & STATE_HAS_FACES) {
            // A platform is touched once for each time a wall-testing strat
            // stood on it.
            if (!(s->stateFlags & STATE_RIDER_WALLS))
                continue;
            s->stateFlags &= ~STATE_RIDER_WALLS;
        } else {
            i32 pk[4], sj[4];
            u32 k;
            if (!(s->stateFlags & STATE_SPAWNED) || !spheres_touch(ps, s, pk, sj, &k))
                continue;
            record_touch(p, s, pk, sj, k);
        }
        hit_events(p, s);
    }
}
