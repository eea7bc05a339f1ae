#pragma once
// The bounded reader every file format is read through. It reads a memory
// buffer or a stdio stream, never past its bound, and fails stickily: after
// the first short or refused read every further read fails and returns 0, so
// a loader checks `failed` once after a run of reads. Numbers are
// little-endian. A sub-range (a chunk payload) can be bounded on top of the
// outer bound and checked afterwards for being consumed exactly.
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

u8 rd_u8(ByteReader* r);
u16 rd_u16(ByteReader* r);
u32 rd_u32(ByteReader* r);
i16 rd_i16(ByteReader* r);
i32 rd_i32(ByteReader* r);
float rd_f32(ByteReader* r);
// On failure `out` is zeroed and nothing more is read.
bool rd_bytes(ByteReader* r, void* out, u64 n);
bool rd_skip(ByteReader* r, u64 n);

// Bounds the next `n` bytes; returns the outer bound for rd_limit_end. More
// than is left fails the reader.
u64 rd_limit_begin(ByteReader* r, u64 n);
// Restores the outer bound; true when the bounded range was read exactly to
// its end without a failure.
bool rd_limit_end(ByteReader* r, u64 outer);
