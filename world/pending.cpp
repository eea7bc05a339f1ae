// Temporary stand-ins for the game world until it is built: no player, a
// camera at rest, closed text boxes; the level's wad name and folder as the
// loader gives them. Delete each part when the real one lands.
#include "world/world_services.h"

#include "shell/file_find.h"
#include "world/level.h"
#include "world/strat.h"

Strat* playerstrat;
Pose gCameraPose;
LevelRecord gLevel;

bool textbox_is_open(i32) { return false; }

bool level_wad_name(const LevelRecord* level, char* out, size_t size)
{
    static const char kKinds[] = {'L', 'B', 'S', 'I'};
    if (level->type < 0 || level->type > 3)
        return false;
    int n = std::snprintf(out, size, "T%01d%c%01dM%03d.wad", level->tribe, kKinds[level->type], level->level,
                          level->map);
    return n > 0 && static_cast<size_t>(n) < size;
}

std::FILE* level_open_wad_file(const char* name)
{
    const char* path = file_find_path("Wads", name);
    return path ? std::fopen(path, "rb") : nullptr;
}
