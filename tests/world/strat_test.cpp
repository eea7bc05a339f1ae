// The strat pool, spawning and the per-tick update.
#include "tests/world/world_fixture.h"
#include "world/collide_record.h"

namespace {

class StratPool : public WorldTest {
protected:
    // A script that only halts, for strats that must not do anything.
    void idle_code()
    {
        ScriptAssembler a;
        a.halt();
        load(a);
    }

    // The heap keeps a HeapBlock header just before each block, so the header's size field gives
    // the block's length in words.
    u32 heap_words(u32 addr) { return addr_ptr<HeapBlock>(addr - sizeof(HeapBlock))->size; }
};

TEST_F(StratPool, PoolIsTheLimitPlusThirtyAndReplayDoesNotGrowIt)
{
    idle_code();
    // The pool is the map's limit plus 30, so 5 gives 35 records. Building it again on replay sets
    // that size anew instead of adding to it.
    map_->strat_limit = 5;
    for (int replay = 0; replay < 3; ++replay) {
        pool();
        EXPECT_EQ(gStratPoolSize, 35u);
        EXPECT_EQ(map_->strat_limit, 5u) << "the map keeps its own limit";
    }
    // All 35 records go live, and the next spawn finds the free list empty.
    for (int i = 0; i < 35; ++i)
        ASSERT_NE(spawn(gStratCode), nullptr) << i;
    EXPECT_EQ(spawn(gStratCode), nullptr) << "the 36th live strat is refused";
    EXPECT_EQ(gStratCount, 35);
}

TEST_F(StratPool, ArgumentsReachTheLocalsInPushOrder)
{
    idle_code();
    pool();
    Strat* creator = spawn(gStratCode, 0);
    // Each case pushes values on the creator, then spawns a child that pops argc of them into its
    // locals in push order. {10} with argc 3 gives 0, 0, 10, and extra arguments beyond the locals
    // are popped and dropped. argc 1 with three values pushed takes only 9 and leaves depth 2.
    struct Case {
        const char* what;
        std::vector<u32> pushed;
        u32 argc, locals;
        std::vector<u32> expected;
        i32 creatorDepthAfter;
    } cases[] = {
        {"three arguments", {10, 20, 30}, 3, 3, {10, 20, 30}, 0},
        {"more arguments than locals", {10, 20, 30}, 3, 2, {10, 20}, 0},
        {"more arguments than the creator holds", {10}, 3, 3, {0, 0, 10}, 0},
        {"fewer arguments than locals", {7, 8, 9}, 1, 2, {9, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The creator's stack is emptied between cases so each case starts from depth 0.
        creator->stackPtr = creator->block;
        creator->stackDepth = 0;
        for (u32 v : c.pushed)
            strat_push(creator, v);
        SpawnRequest r{creator, c.argc, 0, 0, 0, 0, 0};
        Strat* child = strat_spawn(r, Pose{}, gStratCode, c.locals, 1);
        ASSERT_NE(child, nullptr);
        for (u32 i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(*strat_local(child, static_cast<i32>(i)), c.expected[i]) << "local " << i;
        EXPECT_EQ(creator->stackDepth, c.creatorDepthAfter);
        EXPECT_EQ(strat_at(child->parent), creator);
    }
}

TEST_F(StratPool, BlockLayout)
{
    idle_code();
    pool();
    Strat* s = spawn(gStratCode, 0, 0);
    // With no locals and no triggers, the block is the 20-word stack alone and no sphere table is
    // set.
    EXPECT_EQ(heap_words(s->block), 20u) << "locals 0 and triggers 0: the stack alone";
    EXPECT_EQ(s->sphereTable, 0u);
    SpawnRequest r{nullptr, 0, 2, 0, 3, 0, 0};
    // Offsets are in bytes. 5 locals take 20 bytes, so the stack starts at +20, and its 20 words
    // end at +100, where the triggers start. 8 trigger words later, at +132, the 3-word sphere
    // table begins, giving 36 words in all.
    Strat* t = strat_spawn(r, Pose{}, gStratCode, 5, 0);
    EXPECT_EQ(heap_words(t->block), 5u + 20 + 8 + 3);
    EXPECT_EQ(t->stackPtr, t->block + 20);
    EXPECT_EQ(t->triggers, t->block + 100);
    EXPECT_EQ(t->sphereTable, t->block + 132);
    // A fresh strat is marked spawned, has hit depth -1 and shadow height -4096 (-1.0), and is
    // named "Blank".
    EXPECT_EQ(t->stateFlags, STATE_SPAWNED);
    EXPECT_EQ(t->hitDepth, -1);
    EXPECT_EQ(t->shadowHeight, -4096);
    EXPECT_STREQ(strat_name(t), "Blank");
}

// Every colliding strat gets the whole record with its wall part, since
// scripts can turn wall tests on later and variables read that part.
TEST_F(StratPool, CollisionRecordAlwaysHasItsWallPart)
{
    idle_code();
    pool();
    // Each of these three flags gives a 16-word collision record with the defaults below, while
    // flag 0x1 alone gives none.
    for (u32 flags : {0x8000u, 0x80000u, 0x40000u}) {
        SCOPED_TRACE(flags);
        Strat* s = spawn(gStratCode, 0, 0, flags);
        CollisionRecord* c = strat_collision(s);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(heap_words(s->collision), 16u);
        EXPECT_EQ(c->floorPiece, 0xFFFE);
        EXPECT_EQ(c->ceilingRef, 0xFFFF);
        EXPECT_EQ(c->spawnWord, 512);
        EXPECT_EQ(c->height, 4096);
        EXPECT_EQ(c->wallRadius, 1024);
        EXPECT_EQ(c->wallType, 0);
    }
    EXPECT_EQ(spawn(gStratCode, 0, 0, 0x1)->collision, 0u);
}

TEST_F(StratPool, SpawnWithoutHeapRoomIsRefused)
{
    idle_code();
    pool();
    Strat* creator = spawn(gStratCode, 0);
    strat_push(creator, 1);
    strat_push(creator, 2);
    for (u32 words : {1000u, 1u}) {
        // Drain the heap in 1000-word pieces, then word by word, so not even a small block is
        // left.
        while (mem_heap_alloc_words(words)) {
        }
    }
    // The failed spawn must still pop its two arguments from the creator and return the record it
    // took, leaving one live strat.
    u32 freeBefore = gStratFreeList;
    SpawnRequest r{creator, 2, 0, 0, 0, 0, 0};
    EXPECT_EQ(strat_spawn(r, Pose{}, gStratCode, 4, 1), nullptr);
    EXPECT_EQ(creator->stackDepth, 0) << "the creator's arguments are consumed";
    EXPECT_EQ(gStratFreeList, freeBefore) << "the record goes back on the free list";
    EXPECT_EQ(gStratCount, 1);
    EXPECT_TRUE(traced("no room in the block heap"));
}

TEST_F(StratPool, RecycledRecordStartsClean)
{
    ScriptAssembler a;
    a.remove();
    load(a);
    map_->strat_limit = 0;
    pool();
    // With one record in the pool and on the free list, the next spawn has to reuse the record
    // this strat held.
    gStratPoolSize = 1;  // one record, so the next spawn reuses it
    gStratFreeList = strat_addr(&gStratPool[0]);
    gStratPool[0].next = 0;
    Strat* s = spawn(gStratCode);
    s->animFrame = 7;
    s->hitBy = 9;
    s->bonePoint[0] = 3;
    s->wordC = 5;
    // The script removes the strat: the first update marks it and the second frees it.
    strat_update_all();
    strat_update_all();
    EXPECT_EQ(gStratCount, 0);
    // The reused record comes back with every field set above back at 0.
    Strat* t = spawn(gStratCode);
    ASSERT_EQ(t, s);
    EXPECT_EQ(t->animFrame, 0);
    EXPECT_EQ(t->hitBy, 0u);
    EXPECT_EQ(t->bonePoint[0], 0u);
    EXPECT_EQ(t->wordC, 0);
}

TEST_F(StratPool, RemovalIsDeferredToTheNextUpdate)
{
    ScriptAssembler a;
    a.remove();
    load(a);
    pool();
    Strat* s = spawn(gStratCode);
    // The first update runs the script, which marks the strat. It stays listed and counted until
    // the second update unlinks it and pushes its record on the free list.
    strat_update_all();
    EXPECT_EQ(gStratCount, 1) << "marked, not freed";
    EXPECT_EQ(gStratList, strat_addr(s));
    strat_update_all();
    EXPECT_EQ(gStratCount, 0);
    EXPECT_EQ(gStratList, 0u);
    EXPECT_EQ(gStratFreeList, strat_addr(s));
}

TEST_F(StratPool, WaitSkipsTicksAndTriggerScans)
{
    ScriptAssembler a;
    // The loop waits 3 ticks and then adds 4096 to global 0, and the handler adds 4096 to global
    // 1, as the expected values show.
    a.label("top").wait(3).globalAddr(0).op(71).jump("top");
    a.label("handler").globalAddr(1).op(71).ret();
    load(a);
    pool();
    Strat* s = spawn(gStratCode, 0, 1);
    TriggerSlot* t = addr_ptr<TriggerSlot>(s->triggers);
    *t = {2, 4096, gStratCode + a.offset("handler"), 4096};  // fires every tick it is scanned
    strat_update_all();  // fires, then the script waits 3
    EXPECT_EQ(gScriptGlobals[1], 4096u);
    // These three ticks are the wait: neither the loop body nor the trigger scan runs.
    for (int i = 0; i < 3; ++i)
        strat_update_all();
    EXPECT_EQ(gScriptGlobals[0], 0u) << "three ticks skipped";
    EXPECT_EQ(gScriptGlobals[1], 4096u) << "no scans while waiting";
    strat_update_all();
    EXPECT_EQ(gScriptGlobals[0], 4096u);
    EXPECT_EQ(gScriptGlobals[1], 2u * 4096);
}

// Each case runs `ticks` ticks; the handler counts its runs in global 0.
TEST_F(StratPool, TriggerTypes)
{
    // Each slot runs for the given ticks with the given run flags added. An 8192 timer on 4096
    // ticks fires every second tick, 6 / 2 = 3. Type 0x80000002 is type 2 with its top bit set and
    // never fires. The far-player slot fires on both ticks, while the near one never does.
    struct Case {
        const char* what;
        TriggerSlot slot;
        u32 runFlags;
        int ticks;
        u32 fired;
    } cases[] = {
        {"periodic timer every 2 ticks", {2, 8192, 0, 8192}, 0, 6, 3},
        {"periodic timer off the grid never refires", {2, 5000, 0, 4096}, 0, 6, 1},
        {"one-shot timer", {32, 0, 0, 8192}, 0, 6, 1},
        {"run flag 0x4000000 fires once", {4, 0, 0, 0}, RUN_TRIGGER4, 3, 1},
        {"disabled", {0x80000002, 8192, 0, 4096}, 0, 3, 0},
        {"player near, no player tracked", {128, 64, 0, 0}, 0, 2, 0},
        {"player far", {256, 64, 0, 0}, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ScriptAssembler a;
        a.label("top").op(43, -1);
        a.label("handler").globalAddr(0).op(71).ret();
        load(a);
        pool();
        Strat* s = spawn(gStratCode, 0, 1);
        s->runFlags |= c.runFlags;
        TriggerSlot slot = c.slot;
        // The handler's address is known only after assembling, so it is patched into the copied
        // slot.
        slot.handler = gStratCode + a.offset("handler");
        *addr_ptr<TriggerSlot>(s->triggers) = slot;
        for (int i = 0; i < c.ticks; ++i)
            strat_update_all();
        EXPECT_EQ(gScriptGlobals[0], c.fired * 4096);
        EXPECT_EQ(s->stackDepth, 0) << "every handler returned";
        EXPECT_FALSE(s->runFlags & RUN_HALT);
    }
}

TEST_F(StratPool, TriggerDoesNotFireOnAFullStack)
{
    ScriptAssembler a;
    // Twenty pushes fill the 20-word stack before the loop, which leaves no room to call a
    // handler.
    for (int i = 0; i < 20; ++i)
        a.push(i);
    a.label("top").op(43, -1);
    a.label("handler").ret();
    load(a);
    pool();
    Strat* s = spawn(gStratCode, 0, 1);
    strat_update_all();
    ASSERT_EQ(s->stackDepth, 20);
    *addr_ptr<TriggerSlot>(s->triggers) = {2, 4096, gStratCode + a.offset("handler"), 4096};
    strat_update_all();
    EXPECT_EQ(s->stackDepth, 20);
    EXPECT_TRUE(traced("stack full, trigger 0 not fired"));
    EXPECT_EQ(addr_ptr<TriggerSlot>(s->triggers)->type, 2u) << "the slot itself is intact";
}

TEST_F(StratPool, FrozenStratKeepsItsState)
{
    ScriptAssembler a;
    // The script stores 4096 in variable 34, which the test reads back as pose x, and then loops.
    a.label("top").varAddr(34).push(4096).op(77).op(43, -1);
    load(a);
    pool();
    Pose p{};
    p.pos[0] = 100;
    Strat* s = spawn(gStratCode, 0, 0, 0, p);
    // While frozen, the pose and the previous pose both stay at 100, so the script's store has not
    // taken effect.
    s->stateFlags |= STATE_FROZEN;
    s->model = 1;
    strat_update_all();
    EXPECT_EQ(s->pose.pos[0], 100);
    EXPECT_EQ(s->prevPose.pos[0], 100);
    s->stateFlags &= ~STATE_FROZEN;
    // Once unfrozen, the store moves x to 4096. The previous pose also reads 4096 after the tick,
    // and STATE_MOVED is set.
    strat_update_all();
    EXPECT_EQ(s->pose.pos[0], 4096);
    EXPECT_EQ(s->prevPose.pos[0], 4096);
    EXPECT_TRUE(s->stateFlags & STATE_MOVED);
}

TEST_F(StratPool, PlayerHitDepthIsClampedToHalfItsRadius)
{
    idle_code();
    pool();
    playerstrat = spawn(gStratCode);
    playerstrat->centreRadius = 1001;
    // A strat at the player's place that hits with depth: 1001 + 1024 deep.
    Strat* hitter = spawn(gStratCode);
    hitter->runFlags |= 0x100000 | 0x4000;
    strat_update_all();
    // The hitter's depth is the player's radius plus 1024, 1001 + 1024 = 2025. The player's own
    // depth is held to half its radius: 1001 / 2 = 500 in integer division.
    EXPECT_EQ(hitter->hitDepth, 2025);
    EXPECT_EQ(playerstrat->hitDepth, 500);
}

TEST_F(StratPool, PlayerDistanceIsTrackedOnRequest)
{
    idle_code();
    pool();
    Pose far{};
    far.pos[0] = 64 * 100;
    playerstrat = spawn(gStratCode);
    Strat* tracked = spawn(gStratCode, 0, 0, 0, far);
    Strat* other = spawn(gStratCode, 0, 0, 0, far);
    tracked->stateFlags |= STATE_TRACK_PLAYER;
    strat_update_all();
    // 6400 units is 100 in 1/64 units, so the tracked strat gets 100 * 100. The strat without
    // STATE_TRACK_PLAYER reads 0x200000.
    EXPECT_EQ(tracked->playerDistSq, 100 * 100);
    EXPECT_EQ(other->playerDistSq, 0x200000);
}

// Counting strats (each stamps the order it ran in, from global 0, into
// local 0 and counts its runs in local 1) among runaway strats that spin
// without yielding, with budgets small enough to count by hand.
class StratPassBudget : public StratPool {
protected:
    void SetUp() override
    {
        StratPool::SetUp();
        // Each strat may run at most 100 instructions a tick and the whole pass at most 250, small
        // enough for one runaway to hit.
        gVmRunBudget = 100;
        gStratPassBudget = 250;
        ScriptAssembler a;
        a.label("count").global(0).push(1).op(73).setGlobal(0).global(0).setLocal(0);
        a.local(1).push(1).op(73).setLocal(1).to(43, "count");  // 11 instructions a tick
        // The spin loop is five instructions. It adds 1 to local 1 each round and never yields.
        a.label("spin").local(1).push(1).op(73).setLocal(1).jump("spin");
        load(a);
        pool();
        // The list runs head first: counters c0, c1, a spinner, c2, two
        // spinners, c3.
        const char* order[] = {"count", "spin", "spin", "count", "spin", "count", "count"};
        for (const char* script : order) {
            // Spawning puts each strat at the list head, so inserting each at the front of its
            // vector makes index 0 the first of its kind in the list.
            Strat* s = spawn(gStratCode + a.offset(script), 2);
            (script[0] == 'c' ? counters_ : spinners_).insert(script[0] == 'c' ? counters_.begin() : spinners_.begin(), s);
        }
    }
    void TearDown() override
    {
        // The budgets are globals, so their defaults are put back for the tests that follow.
        gVmRunBudget = kVmRunBudget;
        gStratPassBudget = kStratPassBudget;
        StratPool::TearDown();
    }
    static u32 ran_at(const Strat* s) { return *strat_local(const_cast<Strat*>(s), 0); }
    static u32 runs(const Strat* s) { return *strat_local(const_cast<Strat*>(s), 1); }
    // Counts the traced lines that report a pass cut short, as the first tick produces.
    int pass_traces() const
    {
        int n = 0;
        for (const std::string& l : gTraceLines)
            n += l.find("update pass ran") != std::string::npos;
        return n;
    }
    std::vector<Strat*> counters_, spinners_;
};

TEST_F(StratPassBudget, ARunawayTickEndsAtTheBudgetAndTheNextStartsWhereItStopped)
{
    Strat* c3 = counters_[3];
    strat_update_all();
    // c0 11, c1 11, spinner 100, c2 11, spinner 100, the last spinner cut
    // at the 17 left: c3 is not reached.
    EXPECT_EQ(pass_traces(), 1);
    EXPECT_EQ(runs(c3), 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runs(counters_[i]), 1u) << i;
    EXPECT_EQ(runs(spinners_[2]), 3u) << "17 instructions: three loops of five and two more";

    strat_update_all();
    EXPECT_EQ(runs(c3), 1u);
    EXPECT_LT(ran_at(c3), ran_at(counters_[0])) << "the pass started where the last one stopped";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runs(counters_[i]), 2u) << "then wrapped round to the others, once each";
    // The lines are not cleared between these two ticks, so the count staying at 1 means the
    // second tick added no report.
    EXPECT_EQ(pass_traces(), 1) << "it reached every strat";

    // However long the runaways go on, every strat keeps running: in these
    // 22 ticks, c3 every other one.
    for (int t = 0; t < 20; ++t) {
        // Clearing the trace each tick lets every tick be checked for at most one cut.
        gTraceLines.clear();
        strat_update_all();
        EXPECT_LE(pass_traces(), 1);
    }
    for (Strat* c : counters_)
        EXPECT_GE(runs(c), 11u);

    // Without the runaways, ticks run the whole list in its order again.
    for (Strat* s : spinners_)
        s->runFlags |= RUN_REMOVE;
    // The first update marks the spinners and the second frees them, so the third runs the four
    // counters alone.
    strat_update_all();
    strat_update_all();
    gTraceLines.clear();
    strat_update_all();
    // Without a cut, the counters run head first, each stamping a higher global count than the one
    // before it.
    EXPECT_EQ(pass_traces(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(ran_at(counters_[i]), ran_at(counters_[i + 1])) << i;
}

// Animation from a real strat block: a set of 4 frames with events.
class StratAnim : public WorldTest {
protected:
    Strat* animated(u32 frames, u16 speed)
    {
        // Builds a level with one set of the given frame count, whose event bit doubles from frame
        // 0 to frame 3. The strat then animates at the given speed in 20.12 frames a tick.
        StratBlockBuilder block;
        AnimSetBuilder set;
        set.frames = frames;
        set.events = {{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}};
        block.sets.push_back(set);
        MapBuilder map;
        map.strat_limit = 4;
        EXPECT_TRUE(load_level(block, map, [](ScriptAssembler& a) { a.label("top").op(43, -1); }));
        Strat* s = spawn(code("top"));
        s->animSet = gStratCode + block.set_offsets[0];
        s->runFlags |= RUN_ANIMATING;
        s->animSpeed = speed;
        return s;
    }
};

TEST_F(StratAnim, DoubleSpeedStepsTwoFramesAndStopsAtTheLast)
{
    Strat* s = animated(4, 8192);
    // At 8192 the strat moves two frames, from 0 to 2, and eventBits holds the events of the
    // frames it stepped from.
    strat_update_all();
    EXPECT_EQ(s->animFrame, 2);
    EXPECT_EQ(s->eventBits, 0x1 | 0x2) << "the events of both frames stepped from";
    // The next step would pass frame 3, so the animation stops there. This tick's bits replace the
    // previous ones rather than adding to them.
    strat_update_all();
    EXPECT_EQ(s->animFrame, 3);
    EXPECT_FALSE(s->runFlags & RUN_ANIMATING);
    EXPECT_EQ(s->eventBits, 0x4 | 0x8);
}

TEST_F(StratAnim, OneFrameATickCollectsThatFramesEvents)
{
    Strat* s = animated(4, 4096);
    // One frame a tick: the event of frame 1 shows in the second tick.
    strat_update_all();
    EXPECT_EQ(s->eventBits, 0x1);
    strat_update_all();
    EXPECT_EQ(s->eventBits, 0x2);
}

TEST_F(StratAnim, SetWithoutFramesStops)
{
    Strat* s = animated(0, 4096);
    // With no frames there is nothing to step to, so the first update stops the animation at frame
    // 0.
    strat_update_all();
    EXPECT_FALSE(s->runFlags & RUN_ANIMATING);
    EXPECT_EQ(s->animFrame, 0);
}

TEST_F(StratAnim, UnknownSetIsNotPlayed)
{
    Strat* s = animated(4, 4096);
    // gStratCode + 4 is not the start of a set in the block, so the update does not play it.
    s->animSet = gStratCode + 4;
    strat_update_all();
    EXPECT_FALSE(s->runFlags & RUN_ANIMATING);
}

// Placements from a loaded map.
TEST_F(WorldTest, PlacementsSpawnAtLevelStart)
{
    StratBlockBuilder block;
    MapBuilder map;
    map.strat_limit = 2;
    // arg_index 1 and arg_count 2 take 20 and 30 from the map's argument table for this placement,
    // and its third local stays 0.
    map.args = {10, 20, 30};
    MapBuilder::Waypoint w;
    w.link = 1;
    map.waypoints = {w, MapBuilder::Waypoint{}};
    // The block is built first so that code_offset is known for the placements.
    block.build();
    MapBuilder::Placement p;
    p.script = block.code_offset;
    p.position = {4096, 8192, 12288};
    p.angle = {1, 2, 3};
    p.arg_count = 2;
    p.arg_index = 1;
    p.locals = 3;
    p.waypoint = 0;
    MapBuilder::Placement hidden = p;
    hidden.flags = 2;
    // There are three placements, the middle one hidden by flag 2. The pool is the limit of 2 plus
    // 30.
    map.placements = {p, hidden, p};
    ASSERT_TRUE(load_level(block, map, [](ScriptAssembler& a) { a.label("top").halt(); }));
    EXPECT_EQ(gStratPoolSize, 32u);
    EXPECT_EQ(gStratCount, 2) << "the hidden placement is not spawned";
    Strat* s = strat_at(gStratList);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(*strat_local(s, 0), 20u);
    EXPECT_EQ(*strat_local(s, 1), 30u);
    EXPECT_EQ(*strat_local(s, 2), 0u);
    EXPECT_EQ(s->pose.pos[1], 8192);
    // The placement angle 3 is stored shifted up 12 bits. A strat from the map has no parent, and
    // its waypoint head and current both point at waypoint 0.
    EXPECT_EQ(s->pose.angle[2], 3 << 12);
    EXPECT_EQ(s->parent, 0u);
    EXPECT_EQ(s->wpHead, gMap->waypoints);
    EXPECT_EQ(s->wpCurrent, gMap->waypoints);
    EXPECT_EQ(s->wpTail, gMap->waypoints + 48);
    EXPECT_NE(s->placement, 0u);
    EXPECT_EQ(s->pc, code("top"));
}

}  // namespace
