/*
 * Opens outside files for reading only when they are regular and within a size limit, reads bytes
 * at fixed offsets, finds the program's folder, resolves paths ignoring case, lists optical disc
 * mounts and shortens paths for messages. plat_open_read_at judges the name with fstatat before
 * opening and judges the descriptor again with fstat, and reports each refusal through
 * plat_open_refuse or its errno form. Two file-level overrides, the program folder and the mount
 * table path, are set by their setters and read by plat_program_dir and
 * plat_for_each_optical_root.
 */
#include "platform/plat_files.h"

#include "platform/plat_files_status.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static std::string sProgramDir;
// The flag, not an empty string, marks an override, so plat_set_program_dir("") makes
// plat_program_dir answer an empty folder instead of the real one.
static bool sProgramDirSet;
static std::string sMountsFile = "/proc/self/mounts";

// A limit in the words a message uses: "256 bytes", "64 KB", "1 MB".
static std::string size_text(u64 bytes)
{
    constexpr u64 kKb = 1024, kMb = kKb * 1024;
    // Only whole multiples take a unit: 2048 gives "2 KB", but 1536 gives "1536 bytes".
    if (bytes >= kMb && bytes % kMb == 0)
        return std::to_string(bytes / kMb) + " MB";
    if (bytes >= kKb && bytes % kKb == 0)
        return std::to_string(bytes / kKb) + " KB";
    return std::to_string(bytes) + " bytes";
}

bool plat_open_refuse(PlatOpenStatus* status, u32 result, const char* reason)
{
    status->result = result;
    // snprintf cuts a longer reason, such as strerror's text, to 63 bytes and its terminator.
    std::snprintf(status->reason, sizeof status->reason, "%s", reason);
    return false;
}

bool plat_open_refuse_errno(PlatOpenStatus* status, int err)
{
    // Only a missing name or a missing folder counts as missing; every other errno, including
    // ELOOP from O_NOFOLLOW and EMFILE, counts as denied.
    u32 result = err == ENOENT || err == ENOTDIR ? PLAT_OPEN_MISSING : PLAT_OPEN_DENIED;
    return plat_open_refuse(status, result, std::strerror(err));
}

static std::FILE* open_failed(PlatOpenStatus* status, u32 result, const std::string& reason)
{
    plat_open_refuse(status, result, reason.c_str());
    return nullptr;
}

static std::FILE* open_failed_errno(PlatOpenStatus* status, int err)
{
    plat_open_refuse_errno(status, err);
    return nullptr;
}

std::FILE* plat_open_read_at(int dirfd, const char* name, bool follow, u64 max_bytes, PlatOpenStatus* status)
{
    PlatOpenStatus local;
    // A null status goes to a local one so later code need not check. Zeroing gives PLAT_OPEN_OK
    // and an empty reason on success.
    PlatOpenStatus* s = status ? status : &local;
    *s = {};
    if (!name || !*name)
        return open_failed_errno(s, ENOENT);
    // Asked before opening: opening a device can start what it drives.
    struct stat st;
    // Without follow, a link is judged as itself, so it is refused as not regular.
    if (fstatat(dirfd, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return open_failed_errno(s, errno);
    if (!S_ISREG(st.st_mode))
        return open_failed(s, PLAT_OPEN_NOT_REGULAR, "not a regular file");
    // Non-blocking, and asked again on the descriptor, for a FIFO put in the
    // file's place since.
    int fd = openat(dirfd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return open_failed_errno(s, errno);
    std::FILE* f = nullptr;
    // The size and type are judged on the descriptor because the file may have been replaced since
    // the fstatat.
    if (fstat(fd, &st) != 0) {
        open_failed_errno(s, errno);
    } else if (!S_ISREG(st.st_mode)) {
        open_failed(s, PLAT_OPEN_NOT_REGULAR, "not a regular file");
    } else if (static_cast<u64>(st.st_size) > max_bytes) {
        open_failed(s, PLAT_OPEN_TOO_LARGE, "larger than " + size_text(max_bytes));
    } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || !(f = fdopen(fd, "rb"))) {
        open_failed_errno(s, errno);
    }
    if (!f)
        close(fd);
    return f;
}

std::FILE* plat_open_read(const char* path, u64 max_bytes, PlatOpenStatus* status)
{
    // AT_FDCWD takes relative paths from the current folder, and links are followed.
    return plat_open_read_at(AT_FDCWD, path, true, max_bytes, status);
}

i64 plat_stream_size(std::FILE* stream)
{
    struct stat st;
    if (!stream || fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<i64>(st.st_size);
}

i64 plat_read_at(std::FILE* stream, u64 offset, void* out, u64 bytes)
{
    u64 done = 0;
    while (stream && done < bytes) {
        // pread leaves the stream's position alone. The loop retries on EINTR and goes on after
        // short reads. For example, at offset 90 of a 100-byte file, asking for 20 returns 10,
        // then 0, so 10 is returned. An error after some bytes still gives -1.
        ssize_t n = pread(fileno(stream), static_cast<u8*>(out) + done, bytes - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<u64>(n);
    }
    // A null stream gives -1, and 0 bytes asked gives 0.
    return stream ? static_cast<i64>(done) : -1;
}

bool plat_program_dir(char* out, size_t cap, const char** why)
{
    static const char kTooLong[] = "its path is longer than the system allows";
    std::string dir;
    if (sProgramDirSet) {
        dir = sProgramDir;
        if (!dir.empty() && dir.back() != '/')
            dir += '/';
    } else {
        // A path past the system's limit cannot be read back at all.
        char exe[kPlatPathMax];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
        // readlink writes no terminator, and a full buffer may hold a cut name, so both that case
        // and ENAMETOOLONG give the too-long text.
        if (n < 0 || static_cast<size_t>(n) == sizeof exe) {
            *why = n < 0 && errno != ENAMETOOLONG ? std::strerror(errno) : kTooLong;
            return false;
        }
        if (n == 0) {
            *why = "it has no name";
            return false;
        }
        dir.assign(exe, static_cast<size_t>(n));
        // Keeps everything through the last slash: "/opt/game/bin/run" gives "/opt/game/bin/". A
        // name with no slash wraps npos+1 to 0, which gives "".
        dir.resize(dir.rfind('/') + 1);
    }
    // The size must leave room for the terminator, which memcpy copies too.
    if (dir.size() >= cap) {
        *why = kTooLong;
        return false;
    }
    std::memcpy(out, dir.c_str(), dir.size() + 1);
    return true;
}

void plat_set_program_dir(const char* dir)
{
    sProgramDirSet = dir != nullptr;
    sProgramDir = dir ? dir : "";
}

// The entry of `dir` named `name` ignoring case; the smallest such name when
// several differ only in case, so the choice does not depend on the order
// the folder lists them in.
static bool find_nocase(const std::string& dir, const std::string& name, std::string* found)
{
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return false;
    bool any = false;
    while (dirent* e = readdir(d)) {
        // When names differ only in case, strcmp picks the smaller one: between "Data" and "DATA"
        // it picks "DATA", because 'A' sorts before 'a'.
        if (strcasecmp(e->d_name, name.c_str()) == 0 && (!any || std::strcmp(e->d_name, found->c_str()) < 0)) {
            *found = e->d_name;
            any = true;
        }
    }
    closedir(d);
    return any;
}

bool plat_find_readable(const char* path, char* out, size_t cap)
{
    std::string done;  // the components resolved so far, each with its "/"
    const char* p = path;
    for (;;) {
        const char* slash = std::strchr(p, '/');
        std::string part = slash ? std::string(p, slash) : std::string(p);
        struct stat st;
        // Empty parts from a leading or doubled "/", and "." and "..", are kept as written and
        // never searched for.
        bool special = part.empty() || part == "." || part == "..";
        // The exact name is tried first with lstat, so a dangling link still matches as spelled.
        // Only a miss scans the folder: "data/x" under a folder "DATA" resolves to "DATA/x".
        if (!special && lstat((done + part).c_str(), &st) != 0) {
            std::string found;
            if (!find_nocase(done.empty() ? "." : done, part, &found))
                return false;
            part = found;
        }
        done += part;
        if (!slash)
            break;
        done += '/';
        p = slash + 1;
    }
    // access checks the real user's right to read the final path.
    if (done.size() >= cap || access(done.c_str(), R_OK) != 0)
        return false;
    std::memcpy(out, done.c_str(), done.size() + 1);
    return true;
}

// Undoes the octal escapes of the mount table ("\040" for a space).
static std::string unescape_mount(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        // Four characters must remain, and a first digit of 0 to 3 keeps the value at most 255.
        // For example, "\040" gives 4*8 = 32, a space.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

void plat_for_each_optical_root(bool (*visit)(const char* root, void* ctx), void* ctx)
{
    std::FILE* f = std::fopen(sMountsFile.c_str(), "r");
    if (!f)
        return;
    // A mount point may be as long as any path, and up to four times that
    // with its blanks escaped.
    char line[4 * kPlatPathMax + 1024];
    while (std::fgets(line, sizeof line, f)) {
        char* rest = nullptr;
        // Fields are split on blanks, which are escaped inside fields. A line with fewer than
        // three fields is skipped.
        const char* device = strtok_r(line, " \t\n", &rest);
        const char* dir = device ? strtok_r(nullptr, " \t\n", &rest) : nullptr;
        const char* type = dir ? strtok_r(nullptr, " \t\n", &rest) : nullptr;
        if (!type)
            continue;
        if (std::strcmp(type, "iso9660") != 0 && std::strcmp(type, "udf") != 0)
            continue;
        // The unescaped string dies when this call returns, so visit must copy root if it keeps
        // it.
        if (visit(unescape_mount(dir).c_str(), ctx))
            break;
    }
    std::fclose(f);
}

void plat_set_mounts_file(const char* path)
{
    sMountsFile = path ? path : "/proc/self/mounts";
}

std::string plat_folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "a" gives ".", "/a" gives "/", "x/y/z" gives "x/y", and "dir/" gives "dir".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string plat_path_for_message(const std::string& path, size_t max)
{
    constexpr size_t kMark = 3;  // "..."
    if (path.size() <= max)
        return path;
    size_t keep = max > kMark ? max - kMark : 0;
    // The end names the file, so it gets the odd byte.
    size_t head = keep / 2;
    // For a 20-byte path and a max of 10: keep is 7, head is 3 and tail is 16, giving 3 + 3 + 4 =
    // 10 bytes. A max below 3 gives just "...".
    size_t tail = path.size() - (keep - head);
    auto continuation = [&](size_t i) { return (static_cast<unsigned char>(path[i]) & 0xC0) == 0x80; };
    // A byte of the form 10xxxxxx continues a UTF-8 character. Backing head off and moving tail on
    // makes both cuts fall before a character's first byte, so the result may be shorter than max.
    while (head > 0 && continuation(head))
        head--;
    while (tail < path.size() && continuation(tail))
        tail++;
    return path.substr(0, head) + "..." + path.substr(tail);
}

const char* plat_user_data_dir()
{
    // The environment is read on each call, and the static string is rewritten, so a pointer from
    // an earlier call shows the latest answer. A relative XDG_DATA_HOME is passed over for HOME.
    static std::string dir;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg == '/')
        dir = std::string(xdg) + "/ostrevane/";
    else if (home && *home)
        dir = std::string(home) + "/.local/share/ostrevane/";
    else
        dir.clear();
    return dir.c_str();
}
