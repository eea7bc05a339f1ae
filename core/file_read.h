#pragma once
// Small reads from an open data-file stream. Each does nothing on a null
// stream. A short read zeroes the output and reports failure, so a loader
// never goes on with a stale or half-written value.
#include "platform/plat_types.h"

#include <cstdio>

// Reads n bytes as one item: 1 when all were read, else 0.
u32 file_read_bytes(std::FILE* stream, void* buffer, u32 n);
// 1 when the byte was read, else 0.
u32 file_read_u8(std::FILE* stream, u8* out);
// Little-endian words; false on a null stream or a short read.
bool file_read_u16(std::FILE* stream, u16* out);
bool file_read_u32(std::FILE* stream, u32* out);
// Moves n bytes forward: 0 on success, -1 on a null stream or when fewer
// than n bytes are left.
i32 file_skip(std::FILE* stream, u32 n);
