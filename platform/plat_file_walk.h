#pragma once
// Inside the platform's one writer: the walk to the folder a write goes to,
// and the name settled in it, which the writes (plat_file_write.cpp) and
// the locks (plat_file_lock.cpp) share.
#include "platform/plat_files.h"

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace plat_writer {

// One folder on the way, as it was when the walk entered it.
struct WayStep {
    dev_t dev;
    ino_t ino;
    mode_t mode;
    uid_t uid;
    // Why an entry in it could be someone else's doing; null where it could
    // not. Once set it holds for every folder below.
    const char* untrusted;
};

// The folder a walk has reached, held open (O_PATH), with the way down to
// it from the root.
struct Walk {
    int fd = -1;
    std::vector<WayStep> way;
    std::string at;  // its path as reached, free of links
    int links = 0;
    // The way starts at the root; false for the current folder held where
    // its way could not be walked, whose ".." is looked up, not known.
    bool rooted = true;
    // Where a system error was met ("<folder>: <error>" names it); empty
    // for a refusal that concerns the path asked for.
    std::string failed_at;

    Walk() = default;
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk()
    {
        if (fd >= 0)
            close(fd);
    }
};

// What a write asks of the file it goes to, at the name it reached.
struct WriteRule {
    bool new_only;      // refused when anything has the name
    bool make_missing;  // missing folders made on the way to the game's own
    bool follow;        // a link at the file's own name is followed (under the rule)
    bool owner_writes = true;  // a file there must let its owner write it
};

// A file to write: its name in the folder held.
struct Target {
    Walk dir;
    std::string name;
    bool exists = false;
    bool through_link = false;  // reached through a link at the name given
    bool end_missing = false;   // that link's end is a free name in its folder
    struct stat st {};
};

// Walks to the folder of `path` and holds it in `t`, with the file's name
// in it; missing folders made where `make` and the game may make them.
bool walk_to_folder(const std::string& path, bool make, Target* t, PlatOpenStatus* s);
// Settles what stands at `t->name` in the folder held, under `rule`, before
// anything is opened; `t->exists` says whether a file the rule lets be
// written is there.
bool settle_name(Target* t, const WriteRule& rule, PlatOpenStatus* s);
// "<path>: <reason>" for a write to `path` that failed: a system error met
// on the way names the folder where it was met, anything else the path.
std::string account(const std::string& path, const Target& t, const PlatOpenStatus& s);
// Called when the writer has judged what stands at a name and before it
// acts on it (tests that change the name in between).
void race_point(int folder, const std::string& name);
bool same_file(const struct stat& a, const struct stat& b);
// Makes "<name>.tmp-<pid>-XXXXXX" new in the folder held by `dirfd`, for
// this process alone; -1 with errno when no name is free.
int make_temp(int dirfd, const std::string& name, std::string* tmp);
// Removes the temporary files of `name` in the folder held by `dirfd`
// whose writer is gone (this process, or one that no longer runs): only a
// regular file of the player's with one name, named exactly as ours are.
void remove_stale_temps(int dirfd, const std::string& name);

}  // namespace plat_writer
