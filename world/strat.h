#pragma once
// Strats: the scripted objects of a level (player, camera, enemies, pickups,
// platforms, effects). The records live in the strat pool inside the
// address space; each strat's block (locals, value stack, trigger slots,
// extra list) and collision record live in the block heap. Links between
// records are 32-bit addresses.
#include "platform/plat_types.h"

struct MapRecord;
struct MapStrat;
struct CollisionRecord;

// Angles are 24-bit turns (12-bit table angle << 12); positions are 20.12.
struct Pose {
    i32 angle[3];  // pitch, yaw, roll
    i32 spare;
    i32 pos[3];
    i32 posW;
};
static_assert(sizeof(Pose) == 32);

struct TriggerSlot {
    u32 type;  // TRIGGER_DISABLED, else the kind of event that fires it
    u32 param;
    u32 handler;  // code address
    u32 counter;
};
static_assert(sizeof(TriggerSlot) == 16);
// Its type then matches no kind, so the slot never fires.
constexpr u32 TRIGGER_DISABLED = 0x80000000;

struct Strat {
    u32 pc;
    u32 next;  // also links the free list
    u32 prev;
    u32 parent;
    u32 model;    // StratModel address
    u32 animSet;  // AnimSet address
    u32 name;     // address of a terminated text
    i32 playerDist;  // cache, 0 = not computed
    Pose pose;
    Pose prevPose;
    i32 scale[3];
    u32 spare1;
    i32 matrix[9];  // 4.12, rows
    i32 translation[3];
    Pose savedPose;
    u32 collision;  // CollisionRecord address
    u16 wordC;  // set by stSetWordC; nothing reads it
    u16 sphereCount;
    u32 sphereTable;
    i16 centreOffset[3];
    i16 centreRadius;
    i16 hitDepth;
    u16 hitDirection;  // 12-bit angle
    u32 bonePoint[3];  // where stBonePoint last found a bone, 20.12
    u32 spare2;
    u32 runFlags;
    u32 stateFlags;
    u32 placement;  // MapStrat address
    u32 block;      // StratBlock address: local 0
    u32 triggers;   // address of the first TriggerSlot
    u16 eventBits;
    u16 waitCounter;
    u32 triggerCount;
    u32 stackPtr;  // address of the next free stack word
    i32 stackDepth;
    i32 opacity;  // 4096 = opaque
    i32 animFrame;
    u16 animSpeed;  // 4096 = one frame a tick
    u16 animPhase;
    u32 wpHead;
    u32 wpTail;
    u32 wpCurrent;
    u32 wpSaved;
    u32 shadowTexture;
    i32 shadowSize;
    u8 hitSphere;
    u8 byteFF[2];  // 0xFF from strat_clear; nothing else writes or reads them
    u8 tint[3];
    u8 tintOverride;
    u8 spareByte;
    u32 creationFlags;
    i32 boundingRadius;
    u32 idWord;
    u32 hitBy;
    i32 playerDistSq;  // units of 1/64 world unit, squared
    i32 shadowHeight;
    u8 emitters[4];  // 255 = none
};
static_assert(sizeof(Strat) == 340);

constexpr i32 kStratStackWords = 20;
constexpr u32 kStratPoolSpare = 30;

// Run flags (runFlags). Bits the engine never reads are the scripts' own:
// they set them with commands named after the bit and read them back.
constexpr u32 RUN_YIELD = 0x02;  // the script's turn ends this tick
constexpr u32 RUN_REMOVE = 0x04;  // freed at the strat's next update
constexpr u32 RUN_ANIMATING = 0x08;
constexpr u32 RUN_HALT = 0x10;  // the script does not run
constexpr u32 RUN_LIFTED = 0x20;  // drawn 1/256 of a unit higher
constexpr u32 RUN_TRIGGERS_OFF = 0x40;
constexpr u32 RUN_FACING = 0x80;  // drawn facing the camera
constexpr u32 RUN_SKIP_STRAT_WALLS = 0x200;
constexpr u32 RUN_SKIP_STRAT_FLOORS = 0x400;
constexpr u32 RUN_PLAYER = 0x800;  // the player: its wall contacts raise hits
constexpr u32 RUN_SCRIPT_1000 = 0x1000;
constexpr u32 RUN_SCRIPT_2000 = 0x2000;
// Hit kinds of a strat that others touch: touching marks both, it hits the
// player, the player hits it, the touch's depth is recorded. Any of the
// first three keeps its distance to the player and lets a player's wall
// contact with it raise hits; any of the four puts it in the sphere pass.
constexpr u32 RUN_HIT_MUTUAL = 0x4000;
constexpr u32 RUN_HITS_PLAYER = 0x10000;
constexpr u32 RUN_HIT_BY_PLAYER = 0x20000;
constexpr u32 RUN_HIT_DEPTH = 0x100000;
constexpr u32 RUN_TOUCH_HITS = RUN_HIT_MUTUAL | RUN_HITS_PLAYER | RUN_HIT_BY_PLAYER;
constexpr u32 RUN_HIT_KINDS = RUN_TOUCH_HITS | RUN_HIT_DEPTH;
// On the player: strats at any distance are tested.
constexpr u32 RUN_ANY_DISTANCE = RUN_HITS_PLAYER;
constexpr u32 RUN_FLOOR_TEST = 0x8000;  // each tick
constexpr u32 RUN_WALL_TEST = 0x40000;  // each tick
// Kept on solid ground: stopped where no floor is found, never dropped
// onto a floor above.
constexpr u32 RUN_SOLID_GROUND = RUN_WALL_TEST | RUN_SKIP_STRAT_WALLS;
constexpr u32 RUN_CEILING_SEARCH = 0x200000;
constexpr u32 RUN_RIDER = 0x400000;  // a carried rider stands on this strat
constexpr u32 RUN_RIDER_PLAYER = 0x800000;  // the carried rider is the player
constexpr u32 RUN_HIDDEN = 0x1000000;  // not drawn
constexpr u32 RUN_TRIGGER4 = 0x4000000;  // hit this tick: fires trigger type 4
// Collision ignores polygon type 18 instead of 17; the camera has it.
constexpr u32 RUN_SWAP_IGNORED = 0x8000000;
constexpr u32 RUN_HITS_OTHERS = 0x10000000;  // a player that hits what hits it
constexpr u32 RUN_NEVER_HIT = 0x40000000;  // on the player: nothing marks it hit
constexpr u32 RUN_SCRIPT_80000000 = 0x80000000;
// State flags (stateFlags).
// Read by script variables; no command or pass sets them, so they read 0.
// The camera's 0x800000 also gates its distance to the player.
constexpr u32 STATE_SCRIPT_1 = 0x01;
constexpr u32 STATE_SCRIPT_800000 = 0x800000;
constexpr u32 STATE_SCRIPT_8000000 = 0x8000000;
constexpr u32 STATE_CARRIED = 0x02;  // carried by the strat it stands on
// Set at spawn: the sphere shape, the one the player's spheres test.
constexpr u32 STATE_SPAWNED = 0x04;
constexpr u32 STATE_SHAPE_1 = 0x08;
// A model with faces: solid to other strats, and it casts a shadow.
constexpr u32 STATE_HAS_FACES = 0x20;
constexpr u32 STATE_RIDER_WALLS = 0x40;  // a wall-testing rider stands on it
constexpr u32 STATE_SCRIPT_80 = 0x80;
// Keeps its floor record when no floor is found; map walls of any slope count.
constexpr u32 STATE_STEADY = 0x100;
constexpr u32 STATE_SCRIPT_200 = 0x200;
constexpr u32 STATE_SHAPE_2 = 0x400;
constexpr u32 STATE_TRACK_PLAYER = 0x4000;  // the distance to the player is kept
constexpr u32 STATE_NOT_DRAWN = 0x8000;  // set by the strat pass each frame
constexpr u32 STATE_PAUSE_UNSEEN = 0x10000;
// Not drawn while it pauses unseen: skipped by every pass.
constexpr u32 STATE_FROZEN = STATE_NOT_DRAWN | STATE_PAUSE_UNSEEN;
constexpr u32 STATE_ZONE_VISIBLE = 0x40000;  // in a zone seen this frame
constexpr u32 STATE_FACETED = 0x80000;  // faceted lighting
constexpr u32 STATE_SCRIPT_100000 = 0x100000;  // the other choice beside faceted
constexpr u32 STATE_SCRIPT_200000 = 0x200000;
constexpr u32 STATE_SCRIPT_400000 = 0x400000;
// Something stands on this strat; it then casts no shadow.
constexpr u32 STATE_STOOD_ON = 0x1000000;
constexpr u32 STATE_PLAYER_ON = 0x2000000;
constexpr u32 STATE_MOVED = 0x20000000;  // this tick
// Drawn when the parent is, not by its own distance.
constexpr u32 STATE_FOLLOWS_PARENT = 0x40000000;
// Creation flags.
constexpr u32 CREATE_FULL_COLLISION = 0x40000;
constexpr u32 CREATE_FLOOR_COLLISION = 0x80000 | 0x8000;
constexpr u32 CREATE_COLLIDES = 0x40000 | 0x8000;

// Positions and angles wrap as 32-bit words do.
inline i32 add32(i32 a, i32 b)
{
    return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b));
}

inline i32 sub32(i32 a, i32 b)
{
    return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b));
}

struct SpawnRequest {
    Strat* creator;
    u32 argCount;
    u32 triggerCount;
    u32 creationFlags;
    u32 extraLength;
    u32 linkAfterCreator;
    u32 placement;  // MapStrat address or 0
};

// The pool and its lists.
extern Strat* gStratPool;
extern u32 gStratPoolSize;
extern u32 gStratFreeList;  // address of the first free record
extern u32 gStratList;      // address of the first active record
extern i32 gStratCount;
extern u32 gStratUpdateNext;
// The strat an update pass stopped before when it spent its budget: the
// next pass starts there (0 when the last pass ran to its end).
extern u32 gStratUpdateResume;
extern u8 gStratTint[3];
extern u32 gStratTintOn;
extern Strat* playerstrat;
extern Strat* gSavedPlayerStrat;
extern Strat* gCameraStrat;
extern Strat* gCameraTargetStrat;
extern Strat* gStratRegister1;
extern Strat* gStratRegister2;
extern Strat* gStratRegister3;
// Pairs of (camera strat, camera target strat); depth counts words.
extern u32 gCameraSaveStack[16];
extern i32 gCameraSaveDepth;

// No pool and no strat named anywhere: what a level starts from, and what
// is left when the memory the pool's strats point into goes away.
void strat_pool_reset();
void strat_pool_init(MapRecord* map);
Strat* strat_spawn(const SpawnRequest& request, const Pose& pose, u32 script, u32 locals, u32 parentFlag);
void strat_spawn_placed(MapRecord* map);
// Discards the arguments of a spawn that is refused.
void strat_drop_args(Strat* creator, u32 count);
void strat_clear(Strat* s);
// Where the strat's value stack starts: right before its trigger slots (0
// for a strat without a block, whose stack is a placement's argument list).
u32 strat_stack_base(const Strat* s);
void strat_push(Strat* s, u32 word);
u32 strat_pop(Strat* s);
// Steps the stack pointer back one word without changing the depth.
void strat_drop(Strat* s);
void strat_build_matrix(Strat* s);
void strat_player_distance(Strat* s);
void strat_update_player_distances();

// True for an animation set of the level or of the default animations:
// the only addresses a strat may play.
bool strat_anim_ok(u32 addr);

// Pool records by address: null unless `addr` is the start of a pool record.
Strat* strat_at(u32 addr);
u32 strat_addr(const Strat* s);
// Pool index of a record.
u32 strat_index(const Strat* s);
// The strat's name, "Blank" when it has none that can be read.
const char* strat_name(const Strat* s);
// Local i of the strat's block, or null outside the block.
u32* strat_local(Strat* s, i32 i);
CollisionRecord* strat_collision(const Strat* s);
// Unlinking and linking in the active list.
void strat_unlink(Strat* s);
void strat_link_after(Strat* s, Strat* after);
void strat_link_before(Strat* s, Strat* before);
void strat_link_head(Strat* s);

// One tick of every active strat.
void strat_update_all();
// Instructions one update pass may run over all its scripts. Scripts yield
// within a few hundred instructions, so only a tick of runaway scripts
// (each stopped by the run budget) meets it: some 13-17 ms of them in the
// Release build. The pass then ends, and the strats it did not reach run
// first next tick, before it wraps round to the others.
constexpr u32 kStratPassBudget = 2000000;
// The budget in force; tests lower it.
extern u32 gStratPassBudget;
extern u32 gStratClock;

// The camera strat's pose: yaw and pitch as 12-bit angles, position 20.12.
extern Pose gCameraPose;
extern i32 gCameraPos[4];
extern i32 gCameraAimPoint[3];
extern i32 gCameraWord;
void strat_camera_reset();
void strat_camera_to_listener();

// The signed difference a - b of two 24-bit angles, the short way round:
// -0x800FFF..0x7FF000.
i32 strat_angle_diff(i32 a, i32 b);
