#include "platform/plat_registry_file.h"

#include "platform/plat_files.h"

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
// How many links a path may go through, as the kernel allows.
constexpr int kMaxLinks = 40;
// Our temporary files: "<store name>.tmp-<pid>-XXXXXX".
constexpr const char* kTempTag = ".tmp-";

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

std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool make_parent_dirs(const std::string& path, std::string* why)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string dir = path.substr(0, at);
        if (mkdir(dir.c_str(), 0755) == 0)
            continue;
        int err = errno;
        struct stat st;
        if (err == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        *why = reason(dir, err == EEXIST ? ENOTDIR : err);
        return false;
    }
    return true;
}

bool write_all(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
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

}  // namespace

bool plat_reg_link_target(const std::string& path, std::string* out, std::string* why)
{
    std::string at = path;
    for (int hops = 0; hops <= kMaxLinks; hops++) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = at;
            return true;
        }
        char buf[PATH_MAX];
        ssize_t n = readlink(at.c_str(), buf, sizeof buf);
        if (n < 0 || static_cast<size_t>(n) == sizeof buf) {
            *why = reason(at, n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        std::string link(buf, static_cast<size_t>(n));
        at = link[0] == '/' ? link : folder_of(at) + "/" + link;
    }
    *why = reason(path, ELOOP);
    return false;
}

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
    std::string target;
    if (!plat_reg_link_target(path, &target, why))
        return false;
    // Only a regular file is replaced: a device, FIFO or folder at the end
    // of the links is not ours to turn into a file.
    mode_t mode = 0644;
    struct stat old;
    if (lstat(target.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) {
            *why = target + ": not a regular file";
            return false;
        }
        mode = old.st_mode & 07777;
    } else if (errno != ENOENT && errno != ENOTDIR) {
        *why = reason(target, errno);
        return false;
    }
    if (!make_parent_dirs(target, why))
        return false;
    const std::string dir = folder_of(target);
    const std::string name = target.substr(target.rfind('/') + 1);
    std::string tmp = dir + "/" + name + kTempTag + std::to_string(getpid()) + "-XXXXXX";
    i64 written_at = now_ns();
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        *why = reason(dir, errno);
        return false;
    }
    bool ok = fchmod(fd, mode) == 0 && write_all(fd, text) && fsync(fd) == 0;
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(tmp.c_str(), target.c_str()) == 0) {
        struct stat now;
        *stamp = stat(target.c_str(), &now) == 0 ? stamp_of(now) : PlatRegStamp{};
        *settled = settled_at(*stamp, written_at);
        remove_stale_temps(dir, name);
        return true;
    }
    if (ok)
        err = errno;
    unlink(tmp.c_str());
    *why = reason(ok ? target : dir, err);
    return false;
}

bool plat_reg_make_folders(const std::string& path, std::string* why)
{
    return make_parent_dirs(path, why);
}
