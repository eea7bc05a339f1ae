// Temporary bodies for the world parts not built yet: collision, emitters,
// weather and text boxes. Delete each part when the real one lands.
#include "world/world_services.h"

void collide_walls(Strat*) {}
void collide_floor(Strat*) {}
void collide_player_strats() {}
void collide_clear_slope_cache() {}
i32 collide_slope_word(Strat*, i32) { return 0; }
void emitter_free_index(u8) {}
i32 weather_flash_word() { return 0; }
bool textbox_is_open(i32) { return false; }
i32 gSpeechLine = -1;
