#pragma once
// File-system services the engine's file code needs beyond stdio.
#include "platform/plat_types.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <string>

// The longest path the system takes, its terminator counted.
constexpr size_t kPlatPathMax = PATH_MAX;

// How plat_open_read ended.
enum PlatOpenResult : u32 {
    PLAT_OPEN_OK,
    PLAT_OPEN_MISSING,      // nothing at the path (or a folder of it missing)
    PLAT_OPEN_NOT_REGULAR,  // a FIFO, device, socket or folder: never opened
    PLAT_OPEN_TOO_LARGE,    // a regular file longer than the reader takes
    PLAT_OPEN_DENIED,       // the system refused it (permission, no descriptors)
    PLAT_OPEN_LINK,         // writes: a link not followed ("a link owned by another user", "a link to nothing")
    PLAT_OPEN_READ_ONLY,    // writes: a file whose mode denies writing, left alone
    PLAT_OPEN_EXISTS,       // writes: a new file's name is taken
};
struct PlatOpenStatus {
    u32 result;
    // A few words for messages and the debug log ("not a regular file",
    // "larger than 1 MB", "read-only", the system's text); "" after a
    // success. Never holds ": ", so it can end a "<path>: <reason>" line.
    char reason[64];
};
// The one way a file that came from outside (data, saves, settings, movies,
// music) is opened for reading, in binary mode. Only a regular file of at
// most `max_bytes` is opened, and nothing waits: a FIFO without a writer or
// a device is refused, never opened. Null on failure, with `status` (when
// given) saying why.
std::FILE* plat_open_read(const char* path, u64 max_bytes, PlatOpenStatus* status = nullptr);

// Size in bytes of the regular file behind `stream`; -1 when it is not a
// regular file (a pipe, a terminal) or cannot be asked.
i64 plat_stream_size(std::FILE* stream);
// Reads up to `bytes` at `offset` of the file behind `stream` with one
// positioned read, leaving the stream's own position alone; returns the
// count read (short at the file's end, so a file cut short cannot fault
// the reader), -1 on error.
i64 plat_read_at(std::FILE* stream, u64 offset, void* out, u64 bytes);

// The folder holding the running program, with a trailing "/". False when
// it cannot be found, `why` then saying why: "its path is longer than the
// system allows" where its path, or the folder's in `cap` bytes, does not fit.
bool plat_program_dir(char* out, size_t cap, const char** why);
// Makes plat_program_dir answer `dir` (tests); null restores the real one.
void plat_set_program_dir(const char* dir);

// Looks `path` up one component at a time, each matched exactly first and
// then ignoring case (the game's data come from a system that ignores case).
// True when the file so found can be read; `out` (`cap` bytes) then holds
// its path as the file system spells it.
bool plat_find_readable(const char* path, char* out, size_t cap);

// Calls `visit` with the mount point of every mounted optical disc
// (iso9660 and udf), in the mount table's order, until it returns true.
void plat_for_each_optical_root(bool (*visit)(const char* root, void* ctx), void* ctx);
// Reads the mount table from `path` instead of /proc/self/mounts (tests);
// null restores it.
void plat_set_mounts_file(const char* path);

// The folder part of `path`: "." for a bare name, "/" for a name at the
// root.
std::string plat_folder_of(const std::string& path);
// `path` as a message shows it in at most `max` bytes (never fewer than 3):
// itself when it fits, else its start and its end around "...", cut only
// between UTF-8 characters, so that the words after it are never cut off.
std::string plat_path_for_message(const std::string& path, size_t max);

// The per-user data folder with a trailing "/": $XDG_DATA_HOME/ostrevane/
// when that variable holds an absolute path, else ~/.local/share/ostrevane/;
// "" when neither gives one. Nothing is made here: the writer makes the
// missing folders of the file it writes.
const char* plat_user_data_dir();

// The one writer. Every file the program writes by a name it did not choose
// (saves, settings, locks, the debug log, diagnostics, screenshots, sound
// dumps) is written through it, whole or as a stream, under one rule:
// - the folder written in is walked from the root one name at a time and
//   held open, each step judged on what is held, and the file is made,
//   opened, renamed and linked relative to that folder: nothing renamed or
//   linked after a check changes where a byte goes; a relative name starts
//   at the folder the process is in, held: where the walk along its path
//   does not reach it (a folder above closed to the player, mounted over or
//   unmounted, or renamed meanwhile, again and again) its way is unknown
//   and a link in it is refused ("a link where the way from the root is
//   unknown", "the current folder moved");
// - only a regular file is written: a FIFO, device, socket or folder is
//   refused, never opened, so nothing waits;
// - a file whose mode denies its owner writing is left alone ("read-only"),
//   unless this run made it; a file of another user's in a folder others
//   can write (its group counts as others, and another user's folder is
//   one its owner can write whatever its mode) is theirs, and refused
//   ("belongs to another user");
// - a file written whole, or a stream started anew, is a new file made
//   aside (O_EXCL) and renamed over the name, so another name of the old
//   file keeps the old bytes; an append goes into the file this run made at
//   the name, confirmed by device and inode;
// - trust follows the folder: where no one but the player (and root) can
//   add, remove or rename names in it (its way trusted, no one else may
//   write it), the player's own file with one name is also appended to in
//   place, and started anew in place where no new file can be made beside
//   it (the player's 0555 folder); where others can, nothing is written in
//   place but a file this run made ("not made by this run");
// - a new file gets 0666 less the umask, a replacement the old file's
//   permission bits (never its set-id or sticky bits);
// - a symbolic link at the file's name is followed only where no one but
//   the player could have put it: the link is the player's (the effective
//   user's), and every folder on the way to it belongs to the player or
//   root and no one else can write it (a shared sticky folder such as /tmp
//   is passed only into a folder of the player's or root's, and never holds
//   the link itself); then only to a regular file that is there, every link
//   of a chain under the same rule. A link met on the way to the file's
//   folder, or to the folder of its links' end, is followed only where the
//   player or root made it, every folder above it belonging to the player
//   or root and writable by no one else unless sticky, and the folder
//   holding it writable by no one else; a plain folder on the way is not
//   asked. Any other link is refused with its reason ("a link owned by
//   another user", "a link in a folder others can write", "a link in
//   another user's folder"), and a link to nothing is never made into a
//   file ("a link to nothing");
// - a missing file is made by its own name; missing folders only where they
//   are the game's own folders or on the way to them.

// How plat_open_write opens.
enum PlatWriteMode : u32 {
    PLAT_WRITE_NEW,       // made here; refused when anything has the name
    PLAT_WRITE_TRUNCATE,  // started anew: a new file in place of what has the name
    PLAT_WRITE_APPEND,    // written at the end of the file there, under the rule; made when missing
};
// Opens `path` for writing as a binary stream under the rule above. Null on
// failure, with `status` (when given) saying why.
std::FILE* plat_open_write(const char* path, u32 mode, PlatOpenStatus* status = nullptr);
// Closes `f`, opened by plat_open_write at `path`, and removes the file it
// wrote there when the name still holds that file: a write that failed
// part way leaves nothing that passes for the whole.
void plat_write_discard(std::FILE* f, const char* path);
// Takes the lock file at `path` under the rule above: its missing folders
// made where the game may make them, never through a link at its own name
// ("not a regular file"), never another user's file ("belongs to another
// user"). A lock is the player's regular file that no one else could have
// opened (no permission for anyone else; on a file system that keeps no
// modes, one with one name), whatever other names the file system shows of
// it. A missing lock is made at its name (O_EXCL, 0600); anything else of
// the player's there is replaced by a new lock, under a lock on the folder
// from the look to the rename, so no copy renames over another's (that
// lock is waited for 5 s at most by the platform's clock, and not once a
// quit is requested: anyone who can read the folder can hold it). The
// descriptor, locked (flock) while the name still held it; with `held` set
// when another descriptor holds it, the lock file's descriptor, unlocked,
// so the caller can tell its own. -1 on failure, with `why` as "<path or
// folder>: <reason>".
int plat_open_lock(const char* path, bool* held, std::string* why);
// Whether anything at all (a file, folder, link, FIFO...) has the name;
// asked without opening it. A name that cannot be asked is not taken: the
// write that follows says why it fails.
bool plat_path_taken(const char* path);
// Replaces the file at `path` with `size` bytes under the rule above: a
// temporary file beside it, flushed and renamed over it, so a failed write
// leaves the old file whole; a link stays a link and the file at its end is
// replaced; the new file keeps the old one's permission bits, never its
// set-id or sticky bits (0666 less the umask when new). Our temporary files left by runs
// that died are removed after a success: the player's regular files named
// exactly as ours are, by a process that no longer runs. False on any failure, with `why` (when given) as "<path>:
// <reason>"; `written` gets the file actually replaced.
bool plat_file_replace(const char* path, const void* data, size_t size, std::string* why = nullptr,
                       std::string* written = nullptr);
// The file a write to `path` replaces: where a link at its name leads,
// where the writer follows it (to a regular file, or a free name a writer
// by another name may fill), else `path` itself.
std::string plat_write_target(const char* path);
// Keeps the bytes of the regular file at `path` (at the end of its link,
// under the same rule) aside as `path` + `suffix`: beside the name given,
// never beside the end of its link, replacing an older regular file of
// that name; `where` gets that name. The file stays in place for the write
// that replaces it: the copy is a second name of the same file, or where
// none can be made (another file system) a copy of its bytes and its
// permission bits, at most 16 MB. False, with `why`, when nothing the writer may touch is there or
// nothing could be kept.
bool plat_file_keep_aside(const char* path, const char* suffix, std::string* where, std::string* why);
// Calls `hook` with the folder held and the name when the writer has judged
// what stands at a name and before it acts on it (tests that change the
// name in between); null takes it away.
void plat_set_write_race_hook(void (*hook)(int folder, const char* name));
// Makes the writer meet a file system without renameat2's flags and without
// hard links (exFAT through FUSE): both fail as they fail there (tests);
// false restores the real calls.
void plat_set_write_without_links(bool on);
