// Temporary bodies for the world parts and level data not built yet:
// collision, emitters, weather, text boxes, the animation decode, the pad
// and the loaded level's records. Delete each part when the real one lands.
#include "world/map_types.h"
#include "world/world_services.h"

#include <algorithm>
#include <vector>

void collide_walls(Strat*) {}
void collide_floor(Strat*) {}
void collide_player_strats() {}
void collide_clear_slope_cache() {}
i32 collide_slope_word(Strat*, i32) { return 0; }
void emitter_free_index(u8) {}
void anim_decode_frame(u32, i32, u32) {}
void world_save_region() {}
i32 weather_flash_word() { return 0; }
bool textbox_is_open(i32) { return false; }
i32 gSpeechLine = -1;
i32 pad_script_word(i32) { return 0; }

MapRecord* gMap;
u32 gStratCode;
u32 gStratCodeSize;
u32* gDefaultAnims;
u32 gDefaultAnimCount;
u32 gWorldFlags;

// The level loader knows its relocated records; until it lands, tests
// name them here.
std::vector<u32> gPendingModels;
std::vector<u32> gPendingAnimSets;

bool model_is_strat_model(u32 addr)
{
    return addr != 0 && std::find(gPendingModels.begin(), gPendingModels.end(), addr) != gPendingModels.end();
}

bool anim_is_set(u32 addr)
{
    if (addr == 0)
        return false;
    for (u32 i = 0; i < gDefaultAnimCount; ++i) {
        if (gDefaultAnims[i] == addr)
            return true;
    }
    return std::find(gPendingAnimSets.begin(), gPendingAnimSets.end(), addr) != gPendingAnimSets.end();
}
