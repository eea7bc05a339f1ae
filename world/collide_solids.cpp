// The solid strats a platform search can meet, kept for the collision pass
// so that each search visits them alone instead of the whole active list.
#include "world/collide.h"
#include "world/strat.h"

#include <vector>

static std::vector<Strat*> sSolids;
static bool sKept;

static void collect()
{
    sSolids.clear();
    for (Strat* t = strat_at(gStratList); t; t = strat_at(t->next)) {
        if (t->stateFlags & STATE_HAS_FACES)
            sSolids.push_back(t);
    }
}

void collide_keep_solids()
{
    collect();
    sKept = true;
}

void collide_drop_solids()
{
    sKept = false;
}

std::span<Strat* const> collide_solids()
{
    if (!sKept)
        collect();
    return sSolids;
}
