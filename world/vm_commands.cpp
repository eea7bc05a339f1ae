// Commands kept only to keep scripts in step: they drop their arguments,
// push a placeholder 0, skip an inline word, or do nothing.
#include "world/vm_ops.h"

static void drop(Strat* s, int n)
{
    for (int i = 0; i < n; ++i)
        strat_pop(s);
}

void stDrop1(Strat* s) { drop(s, 1); }
void stDrop2(Strat* s) { drop(s, 2); }
void stDrop3(Strat* s) { drop(s, 3); }
void stDrop4(Strat* s) { drop(s, 4); }
void stDrop5(Strat* s) { drop(s, 5); }

void stDrop1Push0(Strat* s)
{
    drop(s, 1);
    strat_push(s, 0);
}

void stDrop2Push0(Strat* s)
{
    drop(s, 2);
    strat_push(s, 0);
}

void stPush0(Strat* s) { strat_push(s, 0); }

// A music track number that this build does not play.
void stDropTrack(Strat* s) { drop(s, 1); }

void stSkipWordPush0(Strat* s)
{
    s->pc += 4;
    strat_push(s, 0);
}

void stSkipWord(Strat* s) { s->pc += 4; }
void stIdle(Strat*) {}
