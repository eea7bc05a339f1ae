// The lock files of the one writer. A lock is a file no one else could
// have opened, and so no one else can hold locked. A missing one is made at
// its name, which every file system can do; anything else of the player's
// at the name is replaced, one copy at a time under a lock on the folder,
// so no copy ever renames over another's lock.
#include "platform/plat_clock.h"
#include "platform/plat_file_walk.h"
#include "platform/plat_files_status.h"
#include "platform/plat_quit.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plat_writer;

namespace {

// A lock file replaced while it is taken is taken again this many times.
constexpr int kLockTries = 5;
// How long a lock on a lock file's folder, which our copies hold for a
// moment, is waited for, on the clock: a busy machine's pauses run long.
constexpr u32 kGuardWaitMs = 5000;

// Whether `st` is a lock: a regular file of the player's that no one else
// could have opened (and so could hold locked), whatever names the file
// system shows of it (FUSE and NFS keep a removed name of an open file as
// a hidden second one).
bool is_lock(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Whether the name settled in `t` still holds `st`.
bool still_there(const Target& t, const struct stat& st)
{
    struct stat now;
    return fstatat(t.dir.fd, t.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, st);
}

enum LockStep { LOCK_TAKEN, LOCK_HELD, LOCK_AGAIN, LOCK_FAILED };

// A lock file the folder held in `t` did not let be made (errno says why):
// the folder is named.
LockStep refuse_making(Target* t, PlatOpenStatus* s)
{
    plat_open_refuse_errno(s, errno);
    t->dir.failed_at = t->dir.at;
    return LOCK_FAILED;
}

// Locks `fd`, the file `st` found at the name settled in `t`: taken while
// the name still holds it, held when another has it. `fd` goes to `out`
// or is closed.
LockStep hold_lock(const Target& t, int fd, const struct stat& st, int* out, PlatOpenStatus* s)
{
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            *out = fd;
            return LOCK_HELD;
        }
        plat_open_refuse_errno(s, errno);
        close(fd);
        return LOCK_FAILED;
    }
    if (!still_there(t, st)) {
        close(fd);
        return LOCK_AGAIN;
    }
    *out = fd;
    return LOCK_TAKEN;
}

// Takes the lock file found at the name settled in `t`: opened for writing
// where its mode lets (NFS locks only what is open for writing), else for
// reading.
LockStep take_lock(const Target& t, int* out, PlatOpenStatus* s)
{
    constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
    race_point(t.dir.fd, t.name);
    int fd = openat(t.dir.fd, t.name.c_str(), O_RDWR | kFlags);
    if (fd < 0 && errno == EACCES)
        fd = openat(t.dir.fd, t.name.c_str(), O_RDONLY | kFlags);
    struct stat st;
    if (fd < 0) {
        if (errno == ENOENT)
            return LOCK_AGAIN;
        plat_open_refuse_errno(s, errno);
        return LOCK_FAILED;
    }
    if (fstat(fd, &st) != 0 || !same_file(st, t.st)) {
        close(fd);
        return LOCK_AGAIN;
    }
    return hold_lock(t, fd, st, out, s);
}

// Makes the lock at the free name settled in `t`, in place: 0600 from its
// making, so no one else can open it, and a copy that finds it before it
// is locked takes it instead.
LockStep create_lock(Target* t, int* out, PlatOpenStatus* s)
{
    race_point(t->dir.fd, t->name);
    int fd = openat(t->dir.fd, t->name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    struct stat st;
    if (fd < 0) {
        if (errno == EEXIST)
            return LOCK_AGAIN;
        return refuse_making(t, s);
    }
    if (fstat(fd, &st) != 0) {
        plat_open_refuse_errno(s, errno);
        close(fd);
        return LOCK_FAILED;
    }
    // The umask may have taken the owner's bits.
    if ((st.st_mode & 0600) != 0600)
        fchmod(fd, 0600);
    return hold_lock(*t, fd, st, out, s);
}

// Locks the folder `fd` for one copy's look and rename. Our copies hold it
// for a moment; a process of another user's (anyone who can read the
// folder can lock it) is waited out only so long. A file system that
// cannot lock a folder (NFS) leaves the step unguarded.
bool guard_folder(int fd, PlatOpenStatus* s)
{
    const u32 start = plat_ms_time();
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return true;
        if (plat_ms_time() - start >= kGuardWaitMs || plat_quit_requested())
            return plat_open_refuse(s, PLAT_OPEN_DENIED, "its folder is held locked by another process");
        plat_sleep_ms(1);
    }
    return true;
}

// Closes `fd` and removes our temporary file `tmp` (after the close: FUSE
// keeps the name of an open file that is removed).
void drop_temp(const Target& t, int fd, const std::string& tmp)
{
    if (fd < 0)
        return;
    close(fd);
    unlinkat(t.dir.fd, tmp.c_str(), 0);
}

// Puts a new lock, made aside and locked, in place of the file `t.st`
// still at the name settled in `t`. Where the file system keeps no modes
// (a file made 0600 shows more), the player's file with one name is the
// lock as it is.
LockStep put_new_lock(Target* t_made, int* out, PlatOpenStatus* s)
{
    const Target& t = *t_made;
    std::string tmp;
    int fd = make_temp(t.dir.fd, t.name, &tmp);
    struct stat made;
    if (fd < 0)
        return refuse_making(t_made, s);
    if (fstat(fd, &made) != 0) {
        plat_open_refuse_errno(s, errno);
        drop_temp(t, fd, tmp);
        return LOCK_FAILED;
    }
    if ((made.st_mode & 077) != 0 && t.st.st_nlink == 1) {
        drop_temp(t, fd, tmp);
        return take_lock(t, out, s);
    }
    race_point(t.dir.fd, t.name);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || renameat(t.dir.fd, tmp.c_str(), t.dir.fd, t.name.c_str()) != 0) {
        plat_open_refuse_errno(s, errno);
        drop_temp(t, fd, tmp);
        return LOCK_FAILED;
    }
    if (!still_there(t, made)) {
        close(fd);
        return LOCK_AGAIN;
    }
    *out = fd;
    return LOCK_TAKEN;
}

// Replaces the file of the player's at the name settled in `t`, which
// another user could have opened and so could hold locked, with a new
// lock. One copy at a time, under a lock on the folder from the look to
// the rename, so no copy ever renames over another's lock.
LockStep replace_lock(Target* t, int* out, PlatOpenStatus* s)
{
    int guard = openat(t->dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (guard < 0)
        return refuse_making(t, s);
    LockStep step = LOCK_FAILED;
    if (guard_folder(guard, s))
        step = still_there(*t, t->st) ? put_new_lock(t, out, s) : LOCK_AGAIN;
    close(guard);
    return step;
}

}  // namespace

int plat_open_lock(const char* path, bool* held, std::string* why)
{
    *held = false;
    PlatOpenStatus s;
    Target t;
    const std::string name_given = path ? path : "";
    // Never through a link at its own name, and never refused as read-only:
    // a lock is only opened to be locked.
    constexpr WriteRule kLockRule = {false, true, false, false};
    if (!walk_to_folder(name_given, kLockRule.make_missing, &t, &s)) {
        *why = account(name_given, t, s);
        return -1;
    }
    for (int tries = 0; tries < kLockTries; tries++) {
        if (!settle_name(&t, kLockRule, &s))
            break;
        // Someone else's file would let its owner decide whether we run.
        if (t.exists && t.st.st_uid != geteuid()) {
            plat_open_refuse(&s, PLAT_OPEN_DENIED, "belongs to another user");
            break;
        }
        int fd = -1;
        LockStep step = !t.exists        ? create_lock(&t, &fd, &s)
                        : is_lock(t.st) ? take_lock(t, &fd, &s)
                                        : replace_lock(&t, &fd, &s);
        if (step == LOCK_FAILED)
            break;
        if (step == LOCK_TAKEN)
            remove_stale_temps(t.dir.fd, t.name);
        if (step != LOCK_AGAIN) {
            *held = step == LOCK_HELD;
            return fd;
        }
        plat_open_refuse(&s, PLAT_OPEN_DENIED, "the lock file keeps being replaced");
    }
    *why = account(name_given, t, s);
    return -1;
}
