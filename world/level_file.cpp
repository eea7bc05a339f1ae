// Where the level wads are found: the "Wads" folder of the data files.
#include "world/level.h"

#include "core/file_find.h"

std::FILE* level_open_wad_file(const char* name)
{
    const char* path = file_find_path("Wads", name);
    return path ? std::fopen(path, "rb") : nullptr;
}
