// Where the level wads are found.
#include "world/level.h"

#include <string>

// Until the data-file resolver is in place the "Wads" folder is looked up
// in the current folder only.
std::FILE* level_open_wad_file(const char* name)
{
    std::string path = std::string("Wads/") + name;
    return std::fopen(path.c_str(), "rb");
}
