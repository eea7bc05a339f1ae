#pragma once
// What the platform's one opener and one writer share: how a refusal is
// put into a PlatOpenStatus.
#include "platform/plat_files.h"

// Sets `status` to `result` with `reason` ("not a regular file"); false,
// for the caller to return.
bool plat_open_refuse(PlatOpenStatus* status, u32 result, const char* reason);
// The refusal for the system's error `err`: a path with nothing there (or
// a folder of it missing) is PLAT_OPEN_MISSING, anything else
// PLAT_OPEN_DENIED, with the system's text.
bool plat_open_refuse_errno(PlatOpenStatus* status, int err);
// plat_open_read for `name` in the folder held by `dirfd` (AT_FDCWD: the
// current folder); a link at `name` is followed only when `follow` is set.
std::FILE* plat_open_read_at(int dirfd, const char* name, bool follow, u64 max_bytes, PlatOpenStatus* status);
