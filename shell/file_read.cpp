/*
 * Reads values from a C stream by wrapping it, on each call, in a fresh ByteReader, so no state is
 * kept between calls. A null stream fails at once. Failure comes back as 0, false or -1, depending
 * on the function.
 */
#include "shell/file_read.h"

#include "shell/rd_reader.h"

u32 file_read_bytes(std::FILE* stream, void* buffer, u32 n)
{
    if (!stream)
        return 0;
    ByteReader r;
    rd_init_stream(&r, stream);
    return rd_bytes(&r, buffer, n) ? 1 : 0;
}

u32 file_read_u8(std::FILE* stream, u8* out)
{
    if (!stream)
        return 0;
    ByteReader r;
    rd_init_stream(&r, stream);
    *out = rd_u8(&r);
    // Failure comes from the reader's flag, and *out is written even when the read fails.
    return r.failed ? 0 : 1;
}

bool file_read_u16(std::FILE* stream, u16* out)
{
    if (!stream)
        return false;
    ByteReader r;
    rd_init_stream(&r, stream);
    *out = rd_u16(&r);
    return !r.failed;
}

bool file_read_u32(std::FILE* stream, u32* out)
{
    if (!stream)
        return false;
    ByteReader r;
    rd_init_stream(&r, stream);
    *out = rd_u32(&r);
    return !r.failed;
}

i32 file_skip(std::FILE* stream, u32 n)
{
    if (!stream)
        return -1;
    ByteReader r;
    rd_init_stream(&r, stream);
    return rd_skip(&r, n) ? 0 : -1;
}
