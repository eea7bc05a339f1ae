// Where the level wads are found: the "Wads" folder of the data files.
#include "world/level.h"

#include "core/file_find.h"
#include "platform/plat_files.h"

#include <cstdio>

namespace {
constexpr const char* kWadFolder = "Wads";
char sFailure[1024];
char sName[64];
}

std::FILE* level_open_wad_file(const char* name)
{
    std::snprintf(sName, sizeof sName, "%s", name);
    const char* path = file_find_path(kWadFolder, name);
    if (!path) {
        char where[768];
        file_describe_search(kWadFolder, where, sizeof where);
        // Where the program's folder is unknown or a path was too long to
        // open, the file may well be there.
        char why[160];
        if (const char* no_dir = file_find_no_program_dir())
            std::snprintf(why, sizeof why, "cannot be looked for beside the program: the program's folder cannot be "
                          "known (%s)", no_dir);
        else
            std::snprintf(why, sizeof why, "%s",
                          file_find_too_long() ? "cannot be opened: its path is too long for the system" : "is missing");
        std::snprintf(sFailure, sizeof sFailure, "%s/%s %s; looked in %s", kWadFolder, name, why, where);
        return nullptr;
    }
    PlatOpenStatus status;
    std::FILE* f = plat_open_read(path, kWadMaxBytes, &status);
    if (!f)
        level_note_refused(path, status.reason);
    return f;
}

void level_note_refused(const char* path, const char* why)
{
    char where[768];
    file_describe_search(kWadFolder, where, sizeof where);
    std::snprintf(sFailure, sizeof sFailure, "%s/%s was refused (%s: %s); looked in %s", kWadFolder, sName, path, why,
                  where);
}

const char* level_load_failure()
{
    return sFailure;
}
