#pragma once
// A 16-byte globally unique identifier, as device enumerations hand them out.
#include "platform/plat_types.h"

struct Guid {
    u32 data1;
    u16 data2;
    u16 data3;
    u8 data4[8];
};
static_assert(sizeof(Guid) == 16);
