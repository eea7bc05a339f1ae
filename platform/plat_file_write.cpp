// The one writer: every file the program writes by a name it did not choose
// goes through here, whole (a temporary file renamed over it) or as a
// stream. One walk decides what a write may touch: the folder written in is
// reached one name at a time from the root and held open, each step judged
// on what is held, so nothing renamed or linked after a check changes where
// a byte goes. A regular file only, never by waiting on a FIFO or device,
// through a link only where no one but the player could have put it, and
// folders made only on the way to the game's own.
// Trust follows the folder. Where no one but the player (and root) can add,
// remove or rename its names, the player's own file with one name is written
// in place, as any program would. Where others can, a stream goes only into
// a file this run made: a new file renamed over the name, so a second name,
// which may be anyone's, never sees a byte. The lock files, taken on the
// same walk, are plat_file_lock.cpp's.
#include "platform/plat_files.h"

#include "platform/plat_file_walk.h"
#include "platform/plat_files_status.h"
#include "platform/plat_registry.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat_writer {

// How many links a path may go through, as the kernel allows.
constexpr int kMaxLinks = 40;
// A folder made on the way that is gone again before it is opened (only in
// a folder others can write) is made again this many times.
constexpr int kMakeTries = 3;
// A name whose file is renamed over between its open and its look (on
// FUSE) is looked at again this many times.
constexpr int kLookTries = 3;
// Our temporary files: "<name>.tmp-<pid>-XXXXXX", X one of kTempChars.
constexpr const char* kTempTag = ".tmp-";
constexpr const char kTempChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kTempRandom = 6;
constexpr int kTempTries = 100;
// Every process number of this system is below the kernel's limit of
// process numbers, whatever pid_max is set to.
constexpr long kPidLimit = 1L << 22;
// The walk along the current folder's path that reaches another folder
// (one renamed on the way meanwhile) is tried again this many times.
constexpr int kCwdTries = 3;
// How many files started anew this run are remembered for appending; the
// oldest is forgotten past that (the program keeps a handful: the log, the
// diagnostics, the sound dump).
constexpr int kMadeMax = 8;
// The most of the process's status read for its umask.
constexpr u64 kStatusMaxBytes = 64u << 10;
// Why a link is not followed, for its folder or one on the way to it.
constexpr const char* kOtherUsersFolder = "a link in another user's folder";
// The current folder's way from the root could not be walked (a folder
// above closed to the player, mounted over, unmounted), or kept leading
// elsewhere: its entries are trusted as little as another user's folder's.
constexpr const char* kWayUnknown = "a link where the way from the root is unknown";
constexpr const char* kCwdMoved = "the current folder moved";
constexpr const char* kOthersFolder = "a link in a folder others can write";
constexpr const char* kOthersLink = "a link owned by another user";
constexpr const char* kLinkLoop = "a loop of links";
constexpr const char* kLinkToNothing = "a link to nothing";
// The most a kept-aside copy takes where no second name can be made.
constexpr u64 kCopyMaxBytes = 16u << 20;

// `path` made absolute with "." and empty components dropped; "" when it
// holds ".." (where that leads depends on the links on the way, so such a
// path is never taken for one inside the game's folders) or the current
// folder is unknown.
std::string plain_path(const std::string& path)
{
    if (path.empty())
        return {};
    std::string full = path;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return {};
        full = std::string(cwd) + "/" + path;
    }
    std::string out;
    size_t at = 0;
    while (at < full.size()) {
        size_t end = full.find('/', at);
        if (end == std::string::npos)
            end = full.size();
        std::string part = full.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return {};
        out += "/" + part;
    }
    return out.empty() ? "/" : out;
}

bool below_or_at(const std::string& path, const std::string& dir)
{
    return path == dir || dir == "/" ||
           (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

// A folder that may be made: one of the game's own (the per-user data
// folder and the settings store's folder, as the environment names them
// now), below one, or on the way to one.
bool may_make(const std::string& dir)
{
    for (const std::string& own : {std::string(plat_user_data_dir()), plat_folder_of(plat_reg_store_path())}) {
        std::string plain = own.empty() || own == "." ? std::string() : plain_path(own);
        if (!plain.empty() && plain != "/" && (below_or_at(dir, plain) || below_or_at(plain, dir)))
            return true;
    }
    return false;
}

bool players(uid_t uid)
{
    return uid == geteuid() || uid == 0;
}

bool players(const struct stat& st)
{
    return players(st.st_uid);
}

bool sticky(mode_t mode)
{
    return (mode & S_ISVTX) != 0;
}

// Whether anyone but the player could make, move or swap an entry of the
// folder: its owner, when that is another user (who can give it any mode),
// and its group or anyone else where its mode lets them write it.
bool others_may_write(const WayStep& folder)
{
    return !players(folder.uid) || (folder.mode & (S_IWGRP | S_IWOTH)) != 0;
}

// A name still to walk. `lexical` is the path the caller named up to and
// with it, for a name of the caller's own path: such a name may be made
// when missing, on the way to the game's own folders. Empty for the names
// of a link's text.
struct WayName {
    std::string name;
    std::string lexical;
};

// Whether no one but the player (and root) can add, remove or rename names
// in the folder the walk holds: its way trusted, and no one else may write
// it. There the player's own file is the player's alone to write in place.
bool private_folder(const Walk& w)
{
    return !w.way.back().untrusted && !others_may_write(w.way.back());
}

std::string path_in(const std::string& dir, const std::string& name)
{
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Opens the folder `name` (relative to `at`) as a walk holds folders, with
// what it is in `st`; -1 with errno.
int open_folder(int at, const char* name, struct stat* st)
{
    int fd = openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && fstat(fd, st) != 0) {
        int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// Holds `fd` as the folder reached, `st` being what it is.
void walk_hold(Walk* w, int fd, const struct stat& st, const char* untrusted, const std::string& at)
{
    if (w->fd >= 0)
        close(w->fd);
    w->fd = fd;
    w->way.push_back({st.st_dev, st.st_ino, st.st_mode, st.st_uid, untrusted});
    w->at = at;
}

bool walk_root(Walk* w, PlatOpenStatus* s)
{
    struct stat st;
    int fd = open_folder(AT_FDCWD, "/", &st);
    if (fd < 0) {
        int err = errno;
        w->failed_at.assign(1, '/');  // GCC 12 sees a false overlap in = "/"
        return plat_open_refuse_errno(s, err);
    }
    w->way.clear();
    w->rooted = true;
    walk_hold(w, fd, st, players(st) ? nullptr : kOtherUsersFolder, "/");
    return true;
}

// ".." of the first folder of a way that does not start at the root: the
// folder above it as it is now, no better trusted.
bool walk_up_unknown(Walk* w, PlatOpenStatus* s)
{
    struct stat st;
    int fd = open_folder(w->fd, "..", &st);
    if (fd < 0) {
        int err = errno;
        w->failed_at = w->at;
        return plat_open_refuse_errno(s, err);
    }
    const char* untrusted = w->way.back().untrusted;
    const std::string at = path_in(w->at, "..");
    w->way.clear();
    walk_hold(w, fd, st, untrusted, at);
    return true;
}

// "..": back to the folder the walk came from, which must still be the
// folder above the one held (it is looked up from what is held, so a
// folder moved meanwhile shows).
bool walk_up(Walk* w, PlatOpenStatus* s)
{
    if (w->way.size() < 2 && !w->rooted)
        return walk_up_unknown(w, s);
    if (w->way.size() < 2)
        return true;  // ".." of the root is the root
    const WayStep above = w->way[w->way.size() - 2];
    struct stat st;
    int fd = open_folder(w->fd, "..", &st);
    if (fd < 0 || st.st_dev != above.dev || st.st_ino != above.ino) {
        int err = fd < 0 ? errno : ENOENT;
        if (fd >= 0)
            close(fd);
        w->failed_at = w->at;
        return plat_open_refuse_errno(s, err);
    }
    close(w->fd);
    w->fd = fd;
    w->way.pop_back();
    w->at = plat_folder_of(w->at);
    return true;
}

// Pushes the names of `path` onto `todo`, the first one last.
void push_names(const std::string& path, bool lexical, std::vector<WayName>* todo)
{
    size_t end = path.size();
    while (end > 0) {
        size_t slash = path.rfind('/', end - 1);
        size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (end > begin)
            todo->push_back({path.substr(begin, end - begin), lexical ? path.substr(0, end) : std::string()});
        if (slash == std::string::npos)
            break;
        end = slash;
    }
}

// Why an entry `st` of the folder held could have been put there by
// someone other than the player; null when it could not. The player's and
// root's entries are trusted, below folders that are trusted too; a folder
// others can write lets them put anything there, but the sticky bit keeps
// them from moving a folder of the player's (/tmp above a folder of the
// player's), never from putting a link.
const char* entry_untrusted(const Walk& w, const struct stat& st)
{
    const WayStep& here = w.way.back();
    if (here.untrusted)
        return here.untrusted;
    if (!players(st))
        return S_ISLNK(st.st_mode) ? kOthersLink : kOtherUsersFolder;
    if (others_may_write(here) && (!sticky(here.mode) || S_ISLNK(st.st_mode)))
        return kOthersFolder;
    return nullptr;
}

// Reads the link held by `fd` into `text`, closing `fd`: refused with
// `refused` when that is set, or as a loop past the walk's count of links
// or a text too long.
bool read_link(int fd, const char* refused, Walk* w, std::string* text, PlatOpenStatus* s)
{
    char buf[PATH_MAX];
    ssize_t n = refused ? 0 : readlinkat(fd, "", buf, sizeof buf);
    close(fd);
    if (refused)
        return plat_open_refuse(s, PLAT_OPEN_LINK, refused);
    if (++w->links > kMaxLinks || n <= 0 || static_cast<size_t>(n) == sizeof buf)
        return plat_open_refuse(s, PLAT_OPEN_LINK, kLinkLoop);
    text->assign(buf, static_cast<size_t>(n));
    return true;
}

// Steps from the folder held into its entry `next`: a folder is held in its
// place; a link is read into `link` (the walk goes on through its text)
// where no one but the player could have put it, and refused otherwise. A
// missing folder of the caller's own path is made where the game may make
// it, then entered like any other.
bool walk_step(Walk* w, const WayName& next, std::string* link, PlatOpenStatus* s)
{
    const std::string at = path_in(w->at, next.name);
    link->clear();
    for (int tries = 0;; tries++) {
        int fd = openat(w->fd, next.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            int err = errno;
            if (err == ENOENT && tries < kMakeTries && !next.lexical.empty() && may_make(next.lexical)) {
                if (mkdirat(w->fd, next.name.c_str(), 0755) == 0 || errno == EEXIST)
                    continue;
                err = errno;
            }
            w->failed_at = at;
            return plat_open_refuse_errno(s, err);
        }
        struct stat st;
        if (fstat(fd, &st) != 0) {
            int err = errno;
            close(fd);
            w->failed_at = at;
            return plat_open_refuse_errno(s, err);
        }
        const char* untrusted = entry_untrusted(*w, st);
        if (S_ISLNK(st.st_mode))
            return read_link(fd, untrusted, w, link, s);
        if (!S_ISDIR(st.st_mode)) {
            close(fd);
            w->failed_at = at;
            return plat_open_refuse_errno(s, ENOTDIR);
        }
        walk_hold(w, fd, st, untrusted, at);
        return true;
    }
}

// How many names the plain path `path` has.
size_t depth(const std::string& path)
{
    size_t n = 0;
    for (size_t at = 0; at < path.size(); at++)
        n += path[at] != '/' && (at == 0 || path[at - 1] == '/');
    return n;
}

// Walks from the folder held (the root for an absolute `path`) to the
// folder `path`, through its links. Names of `path` itself may be made
// where missing when `make` is set (only on the way to the game's own
// folders); the names a link's text brings never are. `base` is the plain
// path of the folder held, for a relative `path` that may make folders.
bool walk_to(Walk* w, const std::string& path, bool make, PlatOpenStatus* s, const std::string& base = {})
{
    std::vector<WayName> todo;
    // The caller's names are walked as the plain path names them (".",
    // empty names dropped), so that each carries the path the game's own
    // folders are matched against; a path through ".." is walked as it is
    // and nothing on it is made.
    const bool absolute = !path.empty() && path[0] == '/';
    std::string plain;
    if (make && (absolute || !base.empty()))
        plain = plain_path(absolute ? path : path_in(base, path));
    push_names(plain.empty() ? path : plain, !plain.empty(), &todo);
    // The names of `base` are those of the folder already held.
    if (!plain.empty() && !absolute)
        todo.resize(todo.size() - depth(base));
    if (!path.empty() && path[0] == '/' && !walk_root(w, s))
        return false;
    std::string link;
    while (!todo.empty()) {
        WayName next = std::move(todo.back());
        todo.pop_back();
        if (next.name == ".")
            continue;
        if (next.name == "..") {
            if (!walk_up(w, s))
                return false;
            continue;
        }
        if (!walk_step(w, next, &link, s))
            return false;
        if (link.empty())
            continue;
        push_names(link, false, &todo);
        if (link[0] == '/' && !walk_root(w, s))
            return false;
    }
    return true;
}

// Starts a walk at the root, where every path is judged from. A relative
// path starts at the current folder, held as the process finds it: the walk
// from the root along its path as the system names it tells how far its
// entries are to be trusted, and must end at the very folder held (one
// renamed on the way meanwhile leads elsewhere, and is walked again). Where
// that walk cannot be done, the writes still go into the folder held, its
// way taken as unknown. The path's own names are walked from there.
bool walk_from_root(Walk* w, const std::string& path, bool make, PlatOpenStatus* s)
{
    if (!path.empty() && path[0] == '/')
        return walk_to(w, path, make, s);
    struct stat here_st;
    int here = open_folder(AT_FDCWD, ".", &here_st);
    if (here < 0) {
        int err = errno;
        w->failed_at.assign(1, '.');
        return plat_open_refuse_errno(s, err);
    }
    char cwd[PATH_MAX];
    const char* unknown = kWayUnknown;
    for (int tries = 0; tries <= kCwdTries; tries++) {
        // An unreachable folder's path is not one from the root.
        if (!getcwd(cwd, sizeof cwd) || cwd[0] != '/')
            break;
        PlatOpenStatus walked;
        w->links = 0;
        const bool reached = walk_to(w, cwd, false, &walked);
        if (reached && w->way.back().dev == here_st.st_dev && w->way.back().ino == here_st.st_ino) {
            close(here);
            w->failed_at.clear();
            return walk_to(w, path, make, s, cwd);
        }
        // Only a name renamed on the way meanwhile is worth another walk.
        if (reached || walked.result == PLAT_OPEN_MISSING)
            unknown = kCwdMoved;
        else
            break;
    }
    w->way.clear();
    w->failed_at.clear();
    w->links = 0;
    w->rooted = false;
    walk_hold(w, here, here_st, unknown, ".");
    return walk_to(w, path, make, s);
}

bool walk_copy(const Walk& from, Walk* to, PlatOpenStatus* s)
{
    to->fd = fcntl(from.fd, F_DUPFD_CLOEXEC, 0);
    if (to->fd < 0)
        return plat_open_refuse_errno(s, errno);
    to->way = from.way;
    to->at = from.at;
    to->links = from.links;
    to->rooted = from.rooted;
    return true;
}

// Called when the writer has judged what stands at a name and before it
// acts on it (tests that change the name in between).
void (*sRaceHook)(int folder, const char* name);

void race_point(int folder, const std::string& name)
{
    if (sRaceHook)
        sRaceHook(folder, name.c_str());
}

// Set where tests stand in for a file system without renameat2's flags and
// without hard links (exFAT through FUSE).
bool sWithoutLinks;

int rename_flags(int from_dir, const char* from, int to_dir, const char* to, unsigned flags)
{
    if (sWithoutLinks) {
        errno = EINVAL;
        return -1;
    }
    return renameat2(from_dir, from, to_dir, to, flags);
}

int hard_link(int from_dir, const char* from, int to_dir, const char* to)
{
    if (sWithoutLinks) {
        errno = EPERM;
        return -1;
    }
    return linkat(from_dir, from, to_dir, to, 0);
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file this run started anew, with a descriptor of its own for appending,
// opened while its owner could still write it (the umask may leave it
// read-only): appends go into nothing else, whatever its mode is now.
struct MadeFile {
    dev_t dev;
    ino_t ino;
    int append_fd;
};
MadeFile sMade[kMadeMax];
int sMadeCount;
// Any thread may append to the debug log.
std::mutex sMadeLock;

// Keeps the files in the order they were made, so the oldest is the one
// forgotten past kMadeMax.
void made_drop(int at)
{
    close(sMade[at].append_fd);
    std::copy(sMade + at + 1, sMade + sMadeCount, sMade + at);
    sMadeCount--;
}

// Forgets every file that has no name left (the player deleted it): its
// descriptor would hold its space until exit.
void made_prune()
{
    for (int i = sMadeCount - 1; i >= 0; i--) {
        struct stat now;
        if (fstat(sMade[i].append_fd, &now) != 0 || now.st_nlink == 0)
            made_drop(i);
    }
}

int made_find(const struct stat& st)
{
    made_prune();
    for (int i = 0; i < sMadeCount; i++)
        if (sMade[i].dev == st.st_dev && sMade[i].ino == st.st_ino)
            return i;
    return -1;
}

bool made_this_run(const struct stat& st)
{
    std::lock_guard<std::mutex> hold(sMadeLock);
    return made_find(st) >= 0;
}

// Remembers `made`; a file of ours it was renamed over has no name left,
// and goes.
void made_remember(const struct stat& made, int append_fd)
{
    std::lock_guard<std::mutex> hold(sMadeLock);
    made_prune();
    if (sMadeCount == kMadeMax)
        made_drop(0);
    sMade[sMadeCount++] = {made.st_dev, made.st_ino, append_fd};
}

void made_forget(const struct stat& st)
{
    std::lock_guard<std::mutex> hold(sMadeLock);
    if (int at = made_find(st); at >= 0)
        made_drop(at);
}

// A descriptor appending to `st` when this run made it; -1 otherwise.
int made_append_fd(const struct stat& st)
{
    std::lock_guard<std::mutex> hold(sMadeLock);
    int at = made_find(st);
    return at < 0 ? -1 : fcntl(sMade[at].append_fd, F_DUPFD_CLOEXEC, 0);
}

// The process's file-mode mask. Setting it to read it would change it for
// every thread meanwhile: the kernel shows it in the process's status
// (Linux 4.7 on); only where it does not is it set and set back, once, and
// kept.
mode_t process_umask()
{
    std::FILE* f = plat_open_read("/proc/self/status", kStatusMaxBytes);
    if (f) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found)
            return mode_t(mask & 0777);
    }
    static const mode_t kept = [] {
        mode_t was = umask(022);
        umask(was);
        return was;
    }();
    return kept;
}

// What a write asks of the file at its name, beyond its being a regular
// file of the player's or one in a folder no one else can change.
enum FileAsk : u32 {
    // Its mode lets its owner write it: asked of a file that was there
    // before, whose mode is its owner's word (a file just made has the
    // mode the umask gave it).
    ASK_OWNER_WRITES = 1,
    // It has no other name: a write in place reaches the file by every
    // name it has, and a second name may be anyone's (where the system
    // lets users link to others' files).
    ASK_ONE_NAME = 2,
    // It is the player's own, not root's or anyone else's.
    ASK_PLAYERS = 4,
};

// Whether the file `st` at the name settled in `t` is the player's to
// write: a regular file; not another user's in a folder others could
// change (theirs to read and to swap); and what `asks` adds. The owner's
// bits are asked even of root: a file made read-only is left alone as its
// owner asked.
bool file_writable(const Target& t, const struct stat& st, u32 asks, PlatOpenStatus* s)
{
    if (!S_ISREG(st.st_mode))
        return plat_open_refuse(s, PLAT_OPEN_NOT_REGULAR, "not a regular file");
    if (st.st_uid != geteuid() && ((asks & ASK_PLAYERS) || others_may_write(t.dir.way.back())))
        return plat_open_refuse(s, PLAT_OPEN_DENIED, "belongs to another user");
    if ((asks & ASK_ONE_NAME) && st.st_nlink != 1)
        return plat_open_refuse(s, PLAT_OPEN_DENIED, "has more than one name");
    // A file this run made is its own to write, whatever mode the umask
    // gave it.
    if (!(asks & ASK_OWNER_WRITES) || made_this_run(st))
        return true;
    bool lets = st.st_uid == geteuid() ? (st.st_mode & S_IWUSR) != 0
                                       : faccessat(t.dir.fd, t.name.c_str(), W_OK, AT_EACCESS) == 0;
    return lets || plat_open_refuse(s, PLAT_OPEN_READ_ONLY, "read-only");
}

// Settles what stands at `t->name` in the folder held, before anything is
// opened: a FIFO, device, socket or folder is refused; a link is followed
// only where the player made it (the player's own link, every folder on its
// way trusted and its own folder writable by no one else, sticky or not),
// on to its end's folder by the same walk, and only to a regular file that
// is there (a link to nothing is never made into a file, nor are folders
// for it); a file that is not the player's to write is refused.
bool settle_name(Target* t, const WriteRule& rule, PlatOpenStatus* s)
{
    t->exists = false;
    if (t->name.empty() || t->name == "." || t->name == "..")
        return plat_open_refuse(s, PLAT_OPEN_NOT_REGULAR, "not a regular file");
    for (int renamed = 0;;) {
        int fd = openat(t->dir.fd, t->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            int err = errno;
            t->end_missing = t->through_link && err == ENOENT;
            if (t->through_link)
                return err == ENOENT || err == ENOTDIR ? plat_open_refuse(s, PLAT_OPEN_LINK, kLinkToNothing)
                                                       : plat_open_refuse_errno(s, err);
            return err == ENOENT || plat_open_refuse_errno(s, err);
        }
        struct stat st;
        if (fstat(fd, &st) != 0) {
            int err = errno;
            close(fd);
            // FUSE forgets a file renamed over between the open and the
            // look: the name holds another now, looked at again.
            if (err == ENOENT && renamed++ < kLookTries)
                continue;
            return plat_open_refuse_errno(s, err);
        }
        if (rule.new_only) {
            close(fd);
            return plat_open_refuse(s, PLAT_OPEN_EXISTS, "already there");
        }
        if (!S_ISLNK(st.st_mode)) {
            close(fd);
            t->st = st;
            t->exists = file_writable(*t, st, rule.owner_writes ? u32(ASK_OWNER_WRITES) : 0u, s);
            return t->exists;
        }
        if (!rule.follow) {
            close(fd);
            return plat_open_refuse(s, PLAT_OPEN_NOT_REGULAR, "not a regular file");
        }
        const WayStep& folder = t->dir.way.back();
        const char* refused = st.st_uid != geteuid() ? kOthersLink
                              : folder.untrusted     ? folder.untrusted
                              : others_may_write(folder) ? kOthersFolder
                                                          : nullptr;
        std::string text;
        if (!read_link(fd, refused, &t->dir, &text, s))
            return false;
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        size_t slash = text.rfind('/');
        t->name = slash == std::string::npos ? text : text.substr(slash + 1);
        t->through_link = true;
        if (slash != std::string::npos && !walk_to(&t->dir, slash == 0 ? "/" : text.substr(0, slash), false, s)) {
            t->dir.failed_at.clear();
            return s->result == PLAT_OPEN_MISSING ? plat_open_refuse(s, PLAT_OPEN_LINK, kLinkToNothing) : false;
        }
        if (t->name.empty() || t->name == "." || t->name == "..")
            return plat_open_refuse(s, PLAT_OPEN_NOT_REGULAR, "not a regular file");
    }
}

// Walks to the folder of `path` and holds it in `t`, with the file's name
// in it.
bool walk_to_folder(const std::string& path, bool make, Target* t, PlatOpenStatus* s)
{
    *s = {};
    if (path.empty())
        return plat_open_refuse_errno(s, ENOENT);
    size_t slash = path.rfind('/');
    t->name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return walk_from_root(&t->dir, folder, make, s);
}

// Where a write to `path` goes: its folder walked and held, and what stands
// at its name settled (settle_name). `given`, when asked for, holds the
// folder of the name given, before any link at the name is followed.
bool write_target(const std::string& path, const WriteRule& rule, Target* t, Walk* given, PlatOpenStatus* s)
{
    if (!walk_to_folder(path, rule.make_missing, t, s))
        return false;
    if (given && !walk_copy(t->dir, given, s))
        return false;
    return settle_name(t, rule, s);
}

// "<path>: <reason>" for a write to `path` that failed: a system error met
// on the way names the folder where it was met, anything else the path.
std::string account(const std::string& path, const Target& t, const PlatOpenStatus& s)
{
    return (t.dir.failed_at.empty() ? path : t.dir.failed_at) + ": " + s.reason;
}

// The folder to name in a message about the file's own folder: the one
// given, or where a link at its name led.
std::string folder_named(const std::string& path, const Target& t)
{
    return t.through_link ? t.dir.at : plat_folder_of(path);
}

// Opens the file settled in `t` with `flags`: made (with `perm`) when
// nothing was there, and refused when anything has taken the name since;
// never through a link, never waiting. What was opened is judged again on
// its descriptor, with `asks`. -1 on failure.
int open_target(const Target& t, int flags, mode_t perm, u32 asks, PlatOpenStatus* s)
{
    flags |= O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
    int fd = openat(t.dir.fd, t.name.c_str(), flags, perm);
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST)
            plat_open_refuse(s, PLAT_OPEN_EXISTS, "already there");
        else if (err == ELOOP)
            plat_open_refuse(s, PLAT_OPEN_LINK, "a symbolic link");
        else
            plat_open_refuse_errno(s, err);
        return -1;
    }
    race_point(t.dir.fd, t.name);
    struct stat st;
    if (fstat(fd, &st) != 0)
        plat_open_refuse_errno(s, errno);
    else if (file_writable(t, st, asks, s) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        return fd;
    else if (s->result == PLAT_OPEN_OK)
        plat_open_refuse_errno(s, errno);
    close(fd);
    return -1;
}

bool write_all(int fd, const void* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, static_cast<const char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes "<name>.tmp-<pid>-XXXXXX" new in the folder held by `dirfd`, for
// this process alone; -1 with errno when no name is free.
int make_temp(int dirfd, const std::string& name, std::string* tmp)
{
    const std::string prefix = name + kTempTag + std::to_string(getpid()) + "-";
    for (int i = 0; i < kTempTries; i++) {
        unsigned char bytes[kTempRandom];
        if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
            return -1;
        *tmp = prefix;
        for (unsigned char b : bytes)
            *tmp += kTempChars[b % (sizeof kTempChars - 1)];
        int fd = openat(dirfd, tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Renames our temporary file `tmp` to the name settled in `t`: over the
// file found there, or only while the name is still free where it was free
// (where the file system can tell). False with errno.
bool put_in_place(const Target& t, const std::string& tmp)
{
    // A file system that cannot keep the name (EINVAL), or a kernel older
    // than the call (ENOSYS), takes the plain rename.
    int moved = t.exists ? -1 : rename_flags(t.dir.fd, tmp.c_str(), t.dir.fd, t.name.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (t.exists || errno == EINVAL || errno == ENOSYS))
        moved = renameat(t.dir.fd, tmp.c_str(), t.dir.fd, t.name.c_str());
    return moved == 0;
}

// The permission bits of the file that replaces the one settled in `t`:
// the old one's, never its set-id or sticky bits (a file that runs as its
// owner is not made here); 0666 less the umask for a new one.
mode_t mode_for(const Target& t)
{
    return t.exists ? t.st.st_mode & 0777 : 0666 & ~process_umask();
}

// The process number of `entry` when it is named exactly as make_temp
// names a temporary file of `name` ("<name>.tmp-<pid>-XXXXXX", the number
// as the system writes it and within what a process could have); 0 when
// it is not.
pid_t temp_writer(const std::string& entry, const std::string& name)
{
    const std::string prefix = name + kTempTag;
    if (entry.size() <= prefix.size() + 1 + kTempRandom || entry.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const size_t at = prefix.size(), dash = entry.size() - kTempRandom - 1;
    if (entry[dash] != '-' || entry[at] == '0' || entry.find_first_not_of("0123456789", at) != dash ||
        entry.find_first_not_of(kTempChars, dash + 1) != std::string::npos)
        return 0;
    long pid = std::strtol(entry.c_str() + at, nullptr, 10);  // saturates past what a long holds
    return pid < kPidLimit ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files of `name` in the folder held by `dirfd`
// whose writer is gone: this process (its write is over) or one that no
// longer runs. A live writer's file is left to it, and so is anything that
// cannot be a leftover of ours: only a regular file of the player's with
// one name, named exactly as ours are, is removed.
void remove_stale_temps(int dirfd, const std::string& name)
{
    int fd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fd < 0 ? nullptr : fdopendir(fd);
    if (!d) {
        if (fd >= 0)
            close(fd);
        return;
    }
    while (dirent* e = readdir(d)) {
        pid_t pid = temp_writer(e->d_name, name);
        struct stat st;
        if (pid == 0 || (pid != getpid() && !(kill(pid, 0) != 0 && errno == ESRCH)) ||
            fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() || st.st_nlink != 1)
            continue;
        unlinkat(dirfd, e->d_name, 0);
    }
    closedir(d);
}

// Starts the file settled in `t` anew for a stream: a new file made aside
// (O_EXCL) and renamed into place, so another name of what stood there
// keeps its bytes, with mode_for's bits. The writer remembers it as this
// run's, to append to. Its descriptor, or -1.
int start_anew(const Target& t, PlatOpenStatus* s)
{
    std::string tmp;
    int fd = make_temp(t.dir.fd, t.name, &tmp);
    if (fd < 0) {
        plat_open_refuse_errno(s, errno);
        return -1;
    }
    // The descriptor for appending is opened while the owner may write the
    // file, and must be of the very file made.
    struct stat made;
    struct stat again;
    int append = -1;
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && fstat(fd, &made) == 0 &&
              (append = openat(t.dir.fd, tmp.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) >= 0 &&
              fstat(append, &again) == 0 && same_file(made, again) && fchmod(fd, mode_for(t)) == 0;
    int err = ok ? 0 : errno;
    if (ok) {
        race_point(t.dir.fd, t.name);
        ok = put_in_place(t, tmp);
        err = errno;
    }
    if (!ok) {
        unlinkat(t.dir.fd, tmp.c_str(), 0);
        if (append >= 0)
            close(append);
        close(fd);
        if (err == EEXIST)
            plat_open_refuse(s, PLAT_OPEN_EXISTS, "already there");
        else
            plat_open_refuse_errno(s, err ? err : EIO);
        return -1;
    }
    made_remember(made, append);
    remove_stale_temps(t.dir.fd, t.name);
    return fd;
}

// Opens the file settled in `t` to write it in place, at its end or
// emptied: only the player's own file with one name, in a folder no one
// else can change, where no one else can have put or renamed it.
int open_in_place(const Target& t, bool empty, PlatOpenStatus* s)
{
    if (!private_folder(t.dir)) {
        plat_open_refuse(s, PLAT_OPEN_DENIED, "not made by this run");
        return -1;
    }
    int fd = open_target(t, empty ? O_WRONLY : O_WRONLY | O_APPEND, 0, ASK_OWNER_WRITES | ASK_ONE_NAME | ASK_PLAYERS, s);
    if (fd >= 0 && empty && ftruncate(fd, 0) != 0) {
        plat_open_refuse_errno(s, errno);
        close(fd);
        return -1;
    }
    return fd;
}

// Opens a stream on the file settled in `t`: a new file only where the name
// is free; started anew, or emptied in place where no new file can be made
// beside it; or, for appending, the file this run made there (made when
// nothing is there), else the file in place.
std::FILE* open_stream(const Target& t, u32 mode, PlatOpenStatus* s)
{
    int fd = -1;
    if (mode == PLAT_WRITE_NEW) {
        fd = open_target(t, O_WRONLY | O_CREAT | O_EXCL, 0666, ASK_ONE_NAME, s);
    } else if (mode == PLAT_WRITE_TRUNCATE || !t.exists) {
        fd = start_anew(t, s);
        // The player's 0555 folder lets no new file be made beside the old.
        if (fd < 0 && t.exists && private_folder(t.dir))
            fd = open_in_place(t, true, s);
    } else if ((fd = made_append_fd(t.st)) >= 0) {
        race_point(t.dir.fd, t.name);
    } else {
        fd = open_in_place(t, false, s);
    }
    if (fd < 0)
        return nullptr;
    std::FILE* f = fdopen(fd, mode == PLAT_WRITE_APPEND ? "ab" : "wb");
    if (!f) {
        plat_open_refuse_errno(s, errno);
        close(fd);
    }
    return f;
}

// Copies the regular file settled in `from` to the one settled in `to`
// with the original's permission bits (an older regular file there is
// replaced), at most kCopyMaxBytes; false with `why` when either cannot
// be, leaving no part-made copy.
bool copy_file(const Target& from, const std::string& from_path, const Target& to, const std::string& to_path,
               std::string* why)
{
    PlatOpenStatus s;
    std::FILE* in = plat_open_read_at(from.dir.fd, from.name.c_str(), false, kCopyMaxBytes, &s);
    if (!in) {
        *why = from_path + ": " + s.reason;
        return false;
    }
    std::string tmp;
    int fd = make_temp(to.dir.fd, to.name, &tmp);
    std::FILE* out = fd < 0 ? nullptr : fdopen(fd, "wb");
    bool ok = out && fchmod(fd, from.st.st_mode & 0777) == 0;
    char buf[16384];
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0)
        ok = std::fwrite(buf, 1, n, out) == n;
    ok = ok && !std::ferror(in) && std::fflush(out) == 0 && fsync(fd) == 0;
    int err = ok ? 0 : errno;
    std::fclose(in);
    if (out && std::fclose(out) != 0 && ok) {
        ok = false;
        err = errno;
    } else if (!out && fd >= 0) {
        close(fd);
    }
    if (ok && !put_in_place(to, tmp)) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (fd >= 0)
            unlinkat(to.dir.fd, tmp.c_str(), 0);
        *why = to_path + ": " + std::strerror(err ? err : EIO);
    }
    return ok;
}

}  // namespace plat_writer

using namespace plat_writer;

bool plat_path_taken(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

std::FILE* plat_open_write(const char* path, u32 mode, PlatOpenStatus* status)
{
    PlatOpenStatus local;
    PlatOpenStatus* s = status ? status : &local;
    Target t;
    if (!write_target(path ? path : "", {mode == PLAT_WRITE_NEW, true, true}, &t, nullptr, s))
        return nullptr;
    return open_stream(t, mode, s);
}

void plat_write_discard(std::FILE* f, const char* path)
{
    struct stat made;
    const bool known = fstat(fileno(f), &made) == 0;
    std::fclose(f);
    if (known)
        made_forget(made);
    PlatOpenStatus s;
    Target t;
    struct stat st;
    // Only the file this stream wrote: whatever has the name now is left.
    if (known && walk_to_folder(path ? path : "", false, &t, &s) &&
        fstatat(t.dir.fd, t.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && same_file(st, made))
        unlinkat(t.dir.fd, t.name.c_str(), 0);
}

bool plat_file_replace(const char* path, const void* data, size_t size, std::string* why, std::string* written)
{
    std::string local;
    std::string* w = why ? why : &local;
    PlatOpenStatus s;
    Target t;
    const std::string name_given = path ? path : "";
    if (!write_target(name_given, {false, true, true}, &t, nullptr, &s)) {
        *w = account(name_given, t, s);
        return false;
    }
    const mode_t mode = mode_for(t);
    const std::string dir = folder_named(name_given, t);
    std::string tmp;
    int fd = make_temp(t.dir.fd, t.name, &tmp);
    if (fd < 0) {
        *w = dir + ": " + std::strerror(errno);
        return false;
    }
    bool ok = fchmod(fd, mode) == 0 && write_all(fd, data, size) && fsync(fd) == 0;
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    const bool temp_written = ok;
    if (ok) {
        ok = put_in_place(t, tmp);
        err = errno;
    }
    const std::string target = t.through_link ? path_in(t.dir.at, t.name) : name_given;
    if (ok) {
        remove_stale_temps(t.dir.fd, t.name);
        if (written)
            *written = target;
        return true;
    }
    unlinkat(t.dir.fd, tmp.c_str(), 0);
    *w = err == EEXIST ? target + ": already there" : (temp_written ? target : dir) + ": " + std::strerror(err);
    return false;
}

std::string plat_write_target(const char* path)
{
    PlatOpenStatus s;
    Target t;
    const std::string name_given = path ? path : "";
    // As plat_file_replace walks and follows, but making nothing; a link's
    // end that is not there yet is where a writer through another name may
    // make it meanwhile.
    if ((write_target(name_given, {false, false, true, false}, &t, nullptr, &s) || t.end_missing) && t.through_link)
        return path_in(t.dir.at, t.name);
    return name_given;
}

void plat_set_write_race_hook(void (*hook)(int folder, const char* name))
{
    sRaceHook = hook;
}

void plat_set_write_without_links(bool on)
{
    sWithoutLinks = on;
}

bool plat_file_keep_aside(const char* path, const char* suffix, std::string* where, std::string* why)
{
    PlatOpenStatus s;
    Target from;
    Target aside;
    const std::string name_given = path ? path : "";
    if (write_target(name_given, {false, false, true}, &from, &aside.dir, &s) && !from.exists)
        plat_open_refuse_errno(&s, ENOENT);
    if (!from.exists) {
        *why = account(name_given, from, s);
        return false;
    }
    // Beside the name asked for, never beside the end of its link: that
    // folder is not the game's, and a file there of the copy's name is not
    // ours to replace. An older copy is replaced only when it is a regular
    // file the writer may write.
    const std::string aside_path = name_given + suffix;
    const size_t slash = name_given.rfind('/');
    aside.name = (slash == std::string::npos ? name_given : name_given.substr(slash + 1)) + suffix;
    // Never through a link: the copy is kept by the name given.
    constexpr WriteRule kAsideRule = {false, false, false};
    if (!settle_name(&aside, kAsideRule, &s)) {
        *why = aside_path + ": " + s.reason;
        return false;
    }
    // The bytes are kept under a second name of the same file, so the file
    // stays in place (and a link to it leads somewhere) for the write that
    // replaces it; where no second name can be made (another file system,
    // one without them), they are copied.
    auto second_name = [&] {
        return hard_link(from.dir.fd, from.name.c_str(), aside.dir.fd, aside.name.c_str()) == 0;
    };
    if (!second_name() &&
        !(errno == EEXIST && unlinkat(aside.dir.fd, aside.name.c_str(), 0) == 0 && second_name())) {
        if (!settle_name(&aside, kAsideRule, &s)) {
            *why = aside_path + ": " + s.reason;
            return false;
        }
        if (!copy_file(from, name_given, aside, aside_path, why))
            return false;
    }
    *where = aside_path;
    return true;
}
