#pragma once
// The bounded reader every file format is read through. It reads a memory
// buffer or a stdio stream, never past its bound, and fails stickily: after
// the first short or refused read every further read fails and returns 0, so
// a loader checks `failed` once after a run of reads. Numbers are
// little-endian. A sub-range (a chunk payload) can be bounded on top of the
// outer bound and checked afterwards for being consumed exactly.
#include "core/le_bytes.h"

#include "platform/plat_types.h"

#include <cstdio>

struct ByteReader {
    std::FILE* stream;  // null for a memory reader
    const u8* data;     // memory reader: the buffer; position 0 is data[0]
    u64 pos;            // absolute position (a stream's file offset)
    u64 limit;          // the reader never moves past this position
    bool failed;
};

// A stream whose size is not known (a pipe) is bounded by this.
constexpr u64 kRdUnbounded = ~u64{0};

void rd_init_memory(ByteReader* r, const void* data, u64 size);
// Reads from the stream's current position, bounded by the end of the file
// when it is a regular file. A null stream gives a reader that has failed.
void rd_init_stream(ByteReader* r, std::FILE* stream);
// Takes the stream's position again after others read from it directly.
void rd_resync(ByteReader* r);

// Bytes left before the bound; 0 once failed.
u64 rd_left(const ByteReader* r);

// On failure `out` is zeroed and nothing more is read.
bool rd_bytes(ByteReader* r, void* out, u64 n);

// The next n bytes of a memory reader that has them, taken in place; null
// otherwise (a stream, the bound reached, a failure), when the caller reads
// through rd_bytes, which fails the reader where it must. Inline because
// loaders read most fields from memory and a call per field is most of it.
inline const u8* rd_take_fast(ByteReader* r, u64 n)
{
    if (!r->data || r->failed || r->limit - r->pos < n)
        return nullptr;
    const u8* p = r->data + r->pos;
    r->pos += n;
    return p;
}

inline u8 rd_u8(ByteReader* r)
{
    u8 b[1];
    const u8* p = rd_take_fast(r, 1);
    if (!p) {
        rd_bytes(r, b, 1);
        p = b;
    }
    return p[0];
}

inline u16 rd_u16(ByteReader* r)
{
    u8 b[2];
    const u8* p = rd_take_fast(r, 2);
    if (!p) {
        rd_bytes(r, b, 2);
        p = b;
    }
    return le_u16(p);
}

inline u32 rd_u32(ByteReader* r)
{
    u8 b[4];
    const u8* p = rd_take_fast(r, 4);
    if (!p) {
        rd_bytes(r, b, 4);
        p = b;
    }
    return le_u32(p);
}

inline i16 rd_i16(ByteReader* r)
{
    return static_cast<i16>(rd_u16(r));
}

inline i32 rd_i32(ByteReader* r)
{
    return static_cast<i32>(rd_u32(r));
}

inline float rd_f32(ByteReader* r)
{
    return std::bit_cast<float>(rd_u32(r));
}
bool rd_skip(ByteReader* r, u64 n);

// Bounds the next `n` bytes; returns the outer bound for rd_limit_end. More
// than is left fails the reader.
u64 rd_limit_begin(ByteReader* r, u64 n);
// Restores the outer bound; true when the bounded range was read exactly to
// its end without a failure.
bool rd_limit_end(ByteReader* r, u64 outer);
