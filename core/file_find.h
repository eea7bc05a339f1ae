#pragma once
// The data-file resolver: every data file is looked for beside the program,
// then under the settings "HDPath" and "CDPath", then on every mounted
// optical disc.
#include "platform/plat_files.h"
#include "platform/plat_types.h"

// The path limit of the system, terminator counted: a candidate that does
// not fit cannot be opened, and is counted as too long, not as absent.
constexpr u32 kDataPathSize = kPlatPathMax;

// The last path found; overwritten by the next call.
extern char gDataPath[kDataPathSize];

// Looks for `folder`/`name` (`name` alone when `folder` is null) and returns
// gDataPath holding the first candidate that can be read, or null. Each
// path component matches exactly first, then ignoring case.
const char* file_find_path(const char* folder, const char* name);

// True when the last file_find_path found nothing and at least one of its
// candidates was too long for the system to open: the file may be there,
// so a message says "too long", not "missing".
bool file_find_too_long();

// When the last file_find_path found nothing without looking beside the
// program, why that folder could not be known ("its path is longer than the
// system allows"); null otherwise. The file may well be there.
const char* file_find_no_program_dir();

// Where file_find_path looks for files of `folder`, in its order, for a
// message: "/opt/ostrevane/Wads, HDPath /data/Wads, CDPath not set" (and
// each mounted disc). Cut short at `cap` bytes.
void file_describe_search(const char* folder, char* out, u32 cap);
