#pragma once
// Little-endian fields of records that stay where a file put them (model
// blocks, animation sets): read and written in place by byte offset. Nothing
// in such a block is aligned, so every access copies bytes.
#include "platform/plat_types.h"

#include <bit>

inline u16 le_u16(const u8* p)
{
    return static_cast<u16>(p[0] | p[1] << 8);
}

inline u32 le_u32(const u8* p)
{
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

inline i16 le_i16(const u8* p)
{
    return static_cast<i16>(le_u16(p));
}

inline float le_f32(const u8* p)
{
    return std::bit_cast<float>(le_u32(p));
}

inline void le_put_u16(u8* p, u16 v)
{
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}

inline void le_put_u32(u8* p, u32 v)
{
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}

inline void le_put_f32(u8* p, float v)
{
    le_put_u32(p, std::bit_cast<u32>(v));
}
