#include "platform/plat_registry_file.h"

#include "platform/plat_clock.h"
#include "platform/plat_files.h"
#include "platform/plat_quit.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How far a file's times may lag behind the change they record. Times with
// a fraction of a second come from the kernel's coarse clock, a tick of a
// few milliseconds; whole seconds from a file system that keeps no fraction
// (two-second steps on FAT).
constexpr i64 kSecondNs = 1'000'000'000;
constexpr i64 kFineGrainNs = 100'000'000;
constexpr i64 kWholeGrainNs = 2 * kSecondNs;
// Another writer holds the lock for one read, change and replace: a few
// milliseconds, more while a slow disk flushes. It is asked for again this
// often.
constexpr u32 kLockPollMs = 5;

std::string reason(const std::string& path, int err)
{
    return path + ": " + std::strerror(err);
}

i64 now_ns()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<i64>(ts.tv_sec) * kSecondNs + ts.tv_nsec;
}

PlatRegStamp stamp_of(const struct stat& st)
{
    return {true,
            static_cast<u64>(st.st_dev),
            static_cast<u64>(st.st_ino),
            static_cast<u64>(st.st_size),
            static_cast<i64>(st.st_mtim.tv_sec) * kSecondNs + st.st_mtim.tv_nsec,
            static_cast<i64>(st.st_ctim.tv_sec) * kSecondNs + st.st_ctim.tv_nsec};
}

// A change after `read_at` shows in the stamp only when the file's times
// lie at least one timestamp grain before it.
bool settled_at(const PlatRegStamp& s, i64 read_at)
{
    if (!s.exists)
        return true;
    i64 grain = (s.mtime_ns % kSecondNs || s.ctime_ns % kSecondNs) ? kFineGrainNs : kWholeGrainNs;
    return s.mtime_ns + grain <= read_at && s.ctime_ns + grain <= read_at;
}

}  // namespace

bool plat_reg_same_stamp(const PlatRegStamp& a, const PlatRegStamp& b)
{
    if (!a.exists || !b.exists)
        return a.exists == b.exists;
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime_ns == b.mtime_ns &&
           a.ctime_ns == b.ctime_ns;
}

bool plat_reg_file_stamp(const std::string& path, PlatRegStamp* out, std::string* why)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        *out = stamp_of(st);
        return true;
    }
    *out = {};
    if (errno == ENOENT || errno == ENOTDIR)
        return true;
    *why = reason(path, errno);
    return false;
}

bool plat_reg_file_read(const std::string& path, std::string* text, PlatRegStamp* stamp, bool* settled,
                        std::string* why)
{
    text->clear();
    *stamp = {};
    *settled = true;
    i64 read_at = now_ns();
    PlatOpenStatus status;
    std::FILE* f = plat_open_read(path.c_str(), kRegFileMaxBytes, &status);
    if (!f) {
        if (status.result == PLAT_OPEN_MISSING)
            return true;
        *why = path + ": " + status.reason;
        return false;
    }
    int fd = fileno(f);
    struct stat st;
    bool ok = false;
    if (fstat(fd, &st) != 0) {
        *why = reason(path, errno);
    } else {
        // Read to the end, not to the size asked before: a file that grew
        // past the limit meanwhile is refused too.
        char buf[65536];
        text->reserve(static_cast<size_t>(st.st_size));
        ok = true;
        while (text->size() <= kRegFileMaxBytes) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                *why = reason(path, errno);
                ok = false;
            }
            if (n <= 0)
                break;
            text->append(buf, static_cast<size_t>(n));
        }
        if (ok && text->size() > kRegFileMaxBytes) {
            *why = path + ": larger than 1 MB";
            ok = false;
        }
        *stamp = stamp_of(st);
        *settled = settled_at(*stamp, read_at);
    }
    std::fclose(f);
    if (!ok)
        text->clear();
    return ok;
}

bool plat_reg_file_replace(const std::string& path, const std::string& text, PlatRegStamp* stamp, bool* settled,
                           std::string* why)
{
    i64 written_at = now_ns();
    std::string written;
    if (!plat_file_replace(path.c_str(), text.data(), text.size(), why, &written))
        return false;
    struct stat now;
    *stamp = stat(written.c_str(), &now) == 0 ? stamp_of(now) : PlatRegStamp{};
    *settled = settled_at(*stamp, written_at);
    return true;
}

bool plat_reg_file_lock(const std::string& path, int* fd, std::string* why)
{
    const std::string lock_path = plat_write_target(path.c_str()) + kRegLockSuffix;
    const u32 start = plat_ms_time();
    for (;;) {
        bool held = false;
        *fd = plat_open_lock(lock_path.c_str(), &held, why);
        if (*fd < 0)
            return false;
        if (!held)
            return true;
        // Asked again from the name each time: the lock counts only while
        // the name holds the file locked.
        close(*fd);
        *fd = -1;
        const bool quit = plat_quit_requested();
        if (quit || plat_ms_time() - start >= kRegLockWaitMs) {
            *why = lock_path + (quit ? ": held by another writer when a quit was requested"
                                     : ": held by another writer for too long");
            return false;
        }
        plat_sleep_ms(kLockPollMs);
    }
}

void plat_reg_file_unlock(int fd)
{
    // Closing the only descriptor of the lock file releases the lock.
    if (fd >= 0)
        close(fd);
}
