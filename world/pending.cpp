// Temporary bodies for the world parts not built yet: collision and the
// pad. Delete each part when the real one lands.
#include "world/world_services.h"

void collide_walls(Strat*) {}
void collide_floor(Strat*) {}
void collide_player_strats() {}
void collide_clear_slope_cache() {}
i32 collide_slope_word(Strat*, i32) { return 0; }
i32 pad_script_word(i32) { return 0; }
