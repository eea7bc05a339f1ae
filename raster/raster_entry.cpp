// What the entries of both layouts share: the span globals.
#include "raster/raster.h"

u16* gSpanColourBuffer;
u32 gSpanColourPitch;
u16* gSpanDepthBuffer;
u32 gSpanDepthPitch;
const void* gSpanTexels;
