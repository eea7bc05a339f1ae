#pragma once
// The rest of an open stream read into memory in one go, so that a loader
// parses from a buffer through the memory reader instead of paying a stdio
// call for every field.
#include "platform/plat_types.h"

#include <cstdio>
#include <memory>

struct FileBytes {
    std::unique_ptr<u8[]> data;
    u64 size;
};

// Reads from the stream's position to its end: a regular file with one read
// of its known size, anything else (a pipe) in growing pieces. False on a
// null stream, a read error, or more than `max_bytes` left; `out` is then
// empty.
bool file_read_rest(std::FILE* stream, u64 max_bytes, FileBytes* out);
