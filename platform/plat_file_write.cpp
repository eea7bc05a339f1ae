// The one writer: every file the program writes by a name it did not
// choose goes through here, whole (a temporary file renamed over it) or as a
// stream. One check decides what a write may touch: a regular file only,
// never by waiting on a FIFO or device, through a link only where no one
// but the player could have put it, and folders made only on the way to
// the game's own.
#include "platform/plat_files.h"

#include "platform/plat_files_status.h"
#include "platform/plat_registry.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How many links a path may go through, as the kernel allows.
constexpr int kMaxLinks = 40;
// Our temporary files: "<name>.tmp-<pid>-XXXXXX".
constexpr const char* kTempTag = ".tmp-";
// Why a link is not followed, for its folder or one on the way to it.
constexpr const char* kOtherUsersFolder = "a link in another user's folder";
constexpr const char* kOthersFolder = "a link in a folder others can write";
constexpr const char* kOthersLink = "a link owned by another user";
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

// The game's own folders: the per-user data folder and the settings
// store's folder, as the environment names them now.
std::vector<std::string> own_folders()
{
    std::vector<std::string> out;
    for (const std::string& dir : {std::string(plat_user_data_dir()), plat_folder_of(plat_reg_store_path())}) {
        std::string plain = dir.empty() || dir == "." ? std::string() : plain_path(dir);
        if (!plain.empty() && plain != "/")
            out.push_back(plain);
    }
    return out;
}

// A folder that may be made: one of the game's own, below one, or on the
// way to one.
bool may_make(const std::string& dir)
{
    for (const std::string& own : own_folders())
        if (below_or_at(dir, own) || below_or_at(own, dir))
            return true;
    return false;
}

// Makes the missing folders of `path` where the game may make them; any
// other missing folder fails the write, `where` naming the folder.
bool make_folders(const std::string& path, std::string* where, PlatOpenStatus* s)
{
    std::string full = plain_path(path);
    if (full.empty())
        return true;  // nothing is made; the open says what is missing
    for (size_t at = full.find('/', 1); at != std::string::npos; at = full.find('/', at + 1)) {
        std::string dir = full.substr(0, at);
        *where = dir;
        struct stat st;
        if (stat(dir.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return plat_open_refuse_errno(s, ENOTDIR);
            continue;
        }
        if (errno != ENOENT)
            return plat_open_refuse_errno(s, errno);
        if (!may_make(dir))
            return plat_open_refuse_errno(s, ENOENT);
        if (mkdir(dir.c_str(), 0755) != 0 && !(errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
            return plat_open_refuse_errno(s, errno == EEXIST ? ENOTDIR : errno);
    }
    *where = path;
    return true;
}

bool players(const struct stat& st)
{
    return st.st_uid == geteuid() || st.st_uid == 0;
}

bool others_may_write(mode_t mode)
{
    return (mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Pushes the components of `path` onto `todo`, the first one last.
void push_parts(const std::string& path, std::vector<std::string>* todo)
{
    size_t end = path.size();
    while (end > 0) {
        size_t slash = path.rfind('/', end - 1);
        size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (end > begin)
            todo->push_back(path.substr(begin, end - begin));
        if (slash == std::string::npos)
            break;
        end = slash;
    }
}

bool sticky(mode_t mode)
{
    return (mode & S_ISVTX) != 0;
}

// How far a way is held to the rule.
enum WayCheck : u32 {
    WAY_LINKS,  // the folder of a file written: only the links on it
    WAY_ALL,    // the folder holding a link: every folder on it, and itself
};

// Walks the folder `dir` as the system looks it up, through its links. A
// link met on the way is followed only where no one but the player could
// have put it or changed it: it belongs to the player or root (whose own
// links, /var/run and the like, only root could have made), and so does
// every folder above it, none of them writable by others unless sticky (the
// sticky bit keeps others from moving an entry of the player's: /tmp above
// a folder of the player's); the folder holding the link itself is
// writable by no one else, sticky or not, as for a link at a file's name.
// With WAY_ALL every folder on the way is held to the rule too, and `dir`
// itself, sticky or not, is writable by no one else, as the folder that
// holds a link must be: a name in a shared folder may have been taken
// before the player's program came. With WAY_LINKS a plain folder is not
// the rule's concern, and a missing tail is left to the write (made there,
// or reported missing).
bool way_is_players(const std::string& dir, u32 check, PlatOpenStatus* s)
{
    std::string full = dir;
    if (full.empty() || full[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return plat_open_refuse_errno(s, errno);
        full = std::string(cwd) + "/" + full;
    }
    std::vector<std::string> todo;
    push_parts(full, &todo);
    // The folders reached, free of links, from the root down: each one's
    // mode and why a link in it could have been put by someone else (null
    // where it could not).
    struct Reached {
        mode_t mode;
        const char* untrusted;
    };
    std::vector<Reached> way;
    std::string at;
    auto enter_root = [&] {
        struct stat st;
        if (lstat("/", &st) != 0)
            return plat_open_refuse_errno(s, errno);
        at.assign(1, '/');  // GCC 12 sees a false overlap in = "/"
        way.assign(1, {st.st_mode, players(st) ? nullptr : kOtherUsersFolder});
        return way.back().untrusted == nullptr || check == WAY_LINKS ||
               plat_open_refuse(s, PLAT_OPEN_LINK, way.back().untrusted);
    };
    if (!enter_root())
        return false;
    int links = 0;
    while (!todo.empty()) {
        std::string part = todo.back();
        todo.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            if (way.size() > 1) {
                at = plat_folder_of(at);
                way.pop_back();
            }
            continue;
        }
        std::string next = (at == "/" ? "" : at) + "/" + part;
        struct stat st;
        if (lstat(next.c_str(), &st) != 0) {
            if (check == WAY_LINKS && (errno == ENOENT || errno == ENOTDIR))
                return true;
            return plat_open_refuse_errno(s, errno);
        }
        // Why this entry could be someone else's doing.
        const Reached& here = way.back();
        const char* untrusted = here.untrusted;
        if (!untrusted && !players(st))
            untrusted = S_ISLNK(st.st_mode) ? kOthersLink : kOtherUsersFolder;
        // A sticky folder keeps others from moving a folder of the player's
        // in it, but a link is trusted only in a folder no one else writes.
        if (!untrusted && others_may_write(here.mode) && (!sticky(here.mode) || S_ISLNK(st.st_mode)))
            untrusted = kOthersFolder;
        if (untrusted && (check == WAY_ALL || S_ISLNK(st.st_mode)))
            return plat_open_refuse(s, PLAT_OPEN_LINK, untrusted);
        if (S_ISLNK(st.st_mode)) {
            char buf[PATH_MAX];
            ssize_t n = readlink(next.c_str(), buf, sizeof buf);
            if (++links > kMaxLinks || n <= 0 || static_cast<size_t>(n) == sizeof buf)
                return plat_open_refuse(s, PLAT_OPEN_LINK, "a loop of links");
            push_parts(std::string(buf, static_cast<size_t>(n)), &todo);
            if (buf[0] == '/' && !enter_root())
                return false;
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            return check == WAY_LINKS || plat_open_refuse_errno(s, ENOTDIR);
        at = next;
        way.push_back({st.st_mode, untrusted});
    }
    if (check == WAY_ALL && others_may_write(way.back().mode))
        return plat_open_refuse(s, PLAT_OPEN_LINK, kOthersFolder);
    return true;
}

// The file a chain of symbolic links ends at (`path` itself when it is no
// link or not there). Each link is followed only where the player made it:
// a link of the player's own, in a folder no one else could have put it in
// (way_is_players). False, with the reason, for any other link, a loop or a
// link too long.
bool link_end(const std::string& path, std::string* out, PlatOpenStatus* s)
{
    std::string at = path;
    for (int hops = 0; hops <= kMaxLinks; hops++) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = at;
            return true;
        }
        if (st.st_uid != geteuid())
            return plat_open_refuse(s, PLAT_OPEN_LINK, kOthersLink);
        if (!way_is_players(plat_folder_of(at), WAY_ALL, s))
            return false;
        char buf[PATH_MAX];
        ssize_t n = readlink(at.c_str(), buf, sizeof buf);
        if (n <= 0 || static_cast<size_t>(n) == sizeof buf)
            break;
        std::string link(buf, static_cast<size_t>(n));
        at = link[0] == '/' ? link : plat_folder_of(at) + "/" + link;
    }
    return plat_open_refuse(s, PLAT_OPEN_LINK, "a loop of links");
}

// The file mode lets us write it. The owner's bits are asked even of root:
// a file made read-only is left alone as its owner asked.
bool mode_lets_write(const std::string& path, const struct stat& st)
{
    if (st.st_uid == geteuid())
        return (st.st_mode & S_IWUSR) != 0;
    return access(path.c_str(), W_OK) == 0;
}

// Where a write to `path` goes, and whether a file is there already. What
// every write asks first, before anything is opened: a FIFO, device, socket
// or folder is refused, at the path or at the end of its links; a link is
// followed only where the player made it, at the file's name (link_end) or
// on the way to its folder or to the folder of its links' end
// (way_is_players), and only to a regular file that is there (a link to
// nothing is never made into a file, nor are folders for it); a file whose
// mode denies writing is left alone. When nothing is there, the file is to
// be made by its own name, its missing folders only on the way to the
// game's own (`make_missing`).
bool write_target(const std::string& path, bool new_only, bool make_missing, std::string* target, struct stat* st,
                  bool* exists, PlatOpenStatus* s)
{
    *s = {};
    *exists = false;
    if (path.empty())
        return plat_open_refuse_errno(s, ENOENT);
    *target = path;
    if (!way_is_players(plat_folder_of(path), WAY_LINKS, s))
        return false;
    if (lstat(path.c_str(), st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return plat_open_refuse_errno(s, errno);
        if (!make_missing)
            return errno == ENOENT || plat_open_refuse_errno(s, errno);
        return make_folders(path, target, s);
    }
    if (new_only)
        return plat_open_refuse(s, PLAT_OPEN_EXISTS, "already there");
    if (S_ISLNK(st->st_mode)) {
        if (!link_end(path, target, s) || !way_is_players(plat_folder_of(*target), WAY_LINKS, s)) {
            *target = path;
            return false;
        }
        if (lstat(target->c_str(), st) != 0) {
            int err = errno;
            *target = path;
            return err == ENOENT || err == ENOTDIR ? plat_open_refuse(s, PLAT_OPEN_LINK, "a link to nothing")
                                                   : plat_open_refuse_errno(s, err);
        }
    }
    // A refusal names the path asked for, not the end of its links.
    if (!S_ISREG(st->st_mode)) {
        *target = path;
        return plat_open_refuse(s, PLAT_OPEN_NOT_REGULAR, "not a regular file");
    }
    if (!mode_lets_write(*target, *st)) {
        *target = path;
        return plat_open_refuse(s, PLAT_OPEN_READ_ONLY, "read-only");
    }
    *exists = true;
    return true;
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

// Removes "<name>.tmp-<pid>-XXXXXX" files in `dir` whose writer is gone:
// this process (its write is over) or one that no longer runs. A live
// writer's file is left to it.
void remove_stale_temps(const std::string& dir, const std::string& name)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    const std::string prefix = name + kTempTag;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        if (entry.compare(0, prefix.size(), prefix) != 0)
            continue;
        size_t at = prefix.size();
        size_t dash = entry.find('-', at);
        if (dash == at || dash == std::string::npos || entry.size() != dash + 7 ||
            entry.find_first_not_of("0123456789", at) != dash)
            continue;
        pid_t pid = static_cast<pid_t>(std::strtol(entry.c_str() + at, nullptr, 10));
        if (pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH))
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// Copies the regular file `from` to a new file `to` (an older regular
// file there is replaced), at most kCopyMaxBytes; false with `why` when
// either cannot be, leaving no part-made copy.
bool copy_file(const std::string& from, const std::string& to, std::string* why)
{
    PlatOpenStatus s;
    std::FILE* in = plat_open_read(from.c_str(), kCopyMaxBytes, &s);
    if (!in) {
        *why = from + ": " + s.reason;
        return false;
    }
    std::FILE* out = plat_open_write(to.c_str(), PLAT_WRITE_TRUNCATE, &s);
    if (!out) {
        std::fclose(in);
        *why = to + ": " + s.reason;
        return false;
    }
    char buf[16384];
    size_t n;
    bool ok = true;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0)
        ok = std::fwrite(buf, 1, n, out) == n;
    ok = ok && !std::ferror(in) && std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    int err = ok ? 0 : errno;
    std::fclose(in);
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(to.c_str());
        *why = to + ": " + std::strerror(err ? err : EIO);
    }
    return ok;
}

std::string account(const std::string& path, const PlatOpenStatus& s)
{
    return path + ": " + s.reason;
}

}  // namespace

bool plat_make_folders_for(const char* path, std::string* why)
{
    PlatOpenStatus s{};
    std::string where = plat_folder_of(path);
    if (way_is_players(where, WAY_LINKS, &s) && make_folders(path, &where, &s))
        return true;
    if (why)
        *why = where + ": " + s.reason;
    return false;
}

bool plat_path_taken(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

std::FILE* plat_open_write(const char* path, u32 mode, PlatOpenStatus* status)
{
    PlatOpenStatus local;
    PlatOpenStatus* s = status ? status : &local;
    std::string target;
    struct stat st;
    bool exists;
    if (!write_target(path ? path : "", mode == PLAT_WRITE_NEW, true, &target, &st, &exists, s))
        return nullptr;
    // Non-blocking, never through a link, and made only when nothing is
    // there: whatever took the name since the check is refused, not used.
    int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
    flags |= exists ? 0 : O_CREAT | O_EXCL;
    flags |= mode == PLAT_WRITE_APPEND ? O_APPEND : 0;
    int fd = open(target.c_str(), flags, 0644);
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST)
            plat_open_refuse(s, PLAT_OPEN_EXISTS, "already there");
        else if (err == ELOOP)
            plat_open_refuse(s, PLAT_OPEN_LINK, "a symbolic link");
        else
            plat_open_refuse_errno(s, err);
        return nullptr;
    }
    std::FILE* f = nullptr;
    if (fstat(fd, &st) != 0)
        plat_open_refuse_errno(s, errno);
    else if (!S_ISREG(st.st_mode))
        plat_open_refuse(s, PLAT_OPEN_NOT_REGULAR, "not a regular file");
    else if ((mode == PLAT_WRITE_TRUNCATE && ftruncate(fd, 0) != 0) ||
             fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
             !(f = fdopen(fd, mode == PLAT_WRITE_APPEND ? "ab" : "wb")))
        plat_open_refuse_errno(s, errno);
    if (!f)
        close(fd);
    return f;
}

bool plat_file_replace(const char* path, const void* data, size_t size, std::string* why, std::string* written)
{
    std::string local;
    std::string* w = why ? why : &local;
    PlatOpenStatus s;
    std::string target;
    struct stat old;
    bool exists;
    const std::string name_given = path ? path : "";
    if (!write_target(name_given, false, true, &target, &old, &exists, &s)) {
        *w = account(target.empty() ? name_given : target, s);
        return false;
    }
    // The new file keeps the old one's permission bits.
    mode_t mode = exists ? old.st_mode & 07777 : 0644;
    const std::string dir = plat_folder_of(target);
    const std::string name = target.substr(target.rfind('/') + 1);
    std::string tmp = dir + "/" + name + kTempTag + std::to_string(getpid()) + "-XXXXXX";
    int fd = mkstemp(tmp.data());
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
    if (ok && rename(tmp.c_str(), target.c_str()) == 0) {
        remove_stale_temps(dir, name);
        if (written)
            *written = target;
        return true;
    }
    if (ok)
        err = errno;
    unlink(tmp.c_str());
    *w = (ok ? target : dir) + ": " + std::strerror(err);
    return false;
}

bool plat_file_keep_aside(const char* path, const char* suffix, std::string* where, std::string* why)
{
    PlatOpenStatus s;
    std::string target;
    struct stat st;
    bool exists;
    const std::string name_given = path ? path : "";
    if (write_target(name_given, false, false, &target, &st, &exists, &s) && !exists)
        plat_open_refuse_errno(&s, ENOENT);
    if (!exists) {
        *why = account(target.empty() ? name_given : target, s);
        return false;
    }
    // Beside the name asked for, never beside the end of its link: that
    // folder is not the game's, and a file there of the copy's name is not
    // ours to replace.
    std::string aside = name_given + suffix;
    // An older copy is replaced only when it is a regular file too.
    if (lstat(aside.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *why = aside + ": not a regular file";
        return false;
    }
    // The bytes are kept under a second name of the same file, so the file
    // stays in place (and a link to it leads somewhere) for the write that
    // replaces it; where no second name can be made (another file system,
    // one without them), they are copied.
    if (link(target.c_str(), aside.c_str()) != 0 &&
        !(errno == EEXIST && unlink(aside.c_str()) == 0 && link(target.c_str(), aside.c_str()) == 0) &&
        !copy_file(target, aside, why))
        return false;
    *where = aside;
    return true;
}
