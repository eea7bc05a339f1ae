// What the entries of both layouts share: the span globals.
#include "raster/raster.h"

#include <cstdint>

constinit thread_local u16* gSpanColourBuffer;
constinit thread_local u32 gSpanColourPitch;
constinit thread_local u16* gSpanDepthBuffer;
constinit thread_local u32 gSpanDepthPitch;
constinit thread_local const void* gSpanTexels;
constinit thread_local i32 gSpanRowLo;
constinit thread_local i32 gSpanRowHi = INT32_MAX;
