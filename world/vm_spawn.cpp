// Spawn commands (a child strat from inline words and the stack) and the
// list-order commands that move a strat next to the player or register 1.
#include "core/addr_space.h"
#include "core/debug.h"
#include "render/render_services.h"
#include "world/strat_cmd.h"
#include "world/vm_ops.h"

// Inline words: argument count, locals, trigger slots, creation flags,
// extra list length. The script address is on top of the arguments.
static void spawn_child(Strat* s, bool inheritFlags, bool linkAfter, const Pose* pose)
{
    u32 script = strat_pop(s);
    u32 argc = vm_fetch(s);
    u32 locals = vm_fetch(s);
    u32 triggers = vm_fetch(s);
    u32 flags = vm_fetch(s);
    u32 extra = vm_fetch(s);
    SpawnRequest r{s, argc, triggers, inheritFlags ? flags | s->creationFlags : flags, extra, linkAfter, 0};
    if (!vm_code_range(script, 4)) {
        debug_print("vm: %s: child script %08x is not in the code", strat_name(s), script);
        strat_drop_args(s, argc);
        return;
    }
    strat_spawn(r, pose ? *pose : s->pose, script, locals, 1);
}

void stSpawnChild(Strat* s)
{
    spawn_child(s, true, false, nullptr);
}

void stSpawnChildAfterSelf(Strat* s)
{
    spawn_child(s, true, true, nullptr);
}

// The translation of bone b in the current frame, in 20.12; false when the
// set, the bone or the frame does not exist.
static bool bone_offset(const Strat* s, u32 bone, i32 out[3])
{
    out[0] = out[1] = out[2] = 0;
    return strat_anim_ok(s->animSet) && anim_bone_offset(s->animSet, static_cast<u32>(s->animFrame), bone, out);
}

bool strat_bone_point(Strat* s, u32 bone, i32 out[3])
{
    i32 o[3];
    bool found = bone_offset(s, bone, o);
    strat_build_matrix(s);
    const i32* m = s->matrix;
    for (int k = 0; k < 3; ++k) {
        i64 v = ((static_cast<i64>(o[0]) * m[k]) >> 12) + ((static_cast<i64>(o[1]) * m[3 + k]) >> 12) +
                ((static_cast<i64>(o[2]) * m[6 + k]) >> 12) + s->translation[k];
        out[k] = static_cast<i32>(static_cast<u32>(v));
    }
    return found;
}

// A bone that does not exist gives the creator's position.
void stSpawnChildAtBone(Strat* s)
{
    u32 at = s->pc;
    s->pc += 20;
    u32 bone = vm_fetch(s);
    u32 after = s->pc;
    Pose pose = s->pose;
    strat_bone_point(s, bone, pose.pos);
    s->pc = at;
    spawn_child(s, false, false, &pose);
    s->pc = after;
}

void strat_move_next_to(Strat* s, Strat* other, bool before)
{
    if (!other || !other->block) {
        vm_retry(s);
        return;
    }
    if (other == s)
        return;
    strat_unlink(s);
    if (before)
        strat_link_before(s, other);
    else
        strat_link_after(s, other);
}

void stMoveAfterRegister1(Strat* s)
{
    strat_move_next_to(s, gStratRegister1, false);
}

void stMoveAfterPlayer(Strat* s)
{
    strat_move_next_to(s, playerstrat, false);
}

void stMoveBeforePlayer(Strat* s)
{
    strat_move_next_to(s, playerstrat, true);
}
