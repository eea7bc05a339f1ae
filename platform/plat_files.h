#pragma once
// File-system services the engine's file code needs beyond stdio.
#include "platform/plat_types.h"

#include <cstdio>

// Size in bytes of the regular file behind `stream`; -1 when it is not a
// regular file (a pipe, a terminal) or cannot be asked.
i64 plat_stream_size(std::FILE* stream);
