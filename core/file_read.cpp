/*
 * Each function reads from a C stream at its current position through a ByteReader made fresh for
 * that call, and turns the reader's failure into a result: 1 or 0, true or false, or 0 or -1 for a
 * skip.
 */
#include "core/file_read.h"

#include "core/rd_reader.h"

// A reader at the stream's position; false for a null stream.
static bool file_reader(std::FILE* stream, ByteReader* r)
{
    if (!stream)
        return false;
    rd_init_stream(r, stream);
    return true;
}

u32 file_read_bytes(std::FILE* stream, void* buffer, u32 n)
{
    ByteReader r;
    return file_reader(stream, &r) && rd_bytes(&r, buffer, n) ? 1 : 0;
}

u32 file_read_u8(std::FILE* stream, u8* out)
{
    ByteReader r;
    if (!file_reader(stream, &r))
        return 0;
    *out = rd_u8(&r);
    // A short stream shows only in `failed`; `*out` has already been written with whatever `rd_u8`
    // returned.
    return r.failed ? 0 : 1;
}

bool file_read_u16(std::FILE* stream, u16* out)
{
    ByteReader r;
    if (!file_reader(stream, &r))
        return false;
    *out = rd_u16(&r);
    return !r.failed;
}

bool file_read_u32(std::FILE* stream, u32* out)
{
    ByteReader r;
    if (!file_reader(stream, &r))
        return false;
    *out = rd_u32(&r);
    return !r.failed;
}

i32 file_skip(std::FILE* stream, u32 n)
{
    ByteReader r;
    // -1 covers both a null stream and a skip that could not finish.
    return file_reader(stream, &r) && rd_skip(&r, n) ? 0 : -1;
}
