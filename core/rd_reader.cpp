/*
 * Reads bounded bytes from memory or a stdio stream through one ByteReader, with pos and limit
 * counting the same bytes either way. Failure sticks: rd_left is then 0, so every later read fails
 * and zeroes its output. rd_limit_begin narrows the limit for a nested record, and the matching
 * rd_limit_end restores it.
 */
#include "core/rd_reader.h"

#include "platform/plat_files.h"

#include <cstring>

static void rd_fail(ByteReader* r)
{
    r->failed = true;
}

void rd_init_memory(ByteReader* r, const void* data, u64 size)
{
    *r = {};
    r->data = static_cast<const u8*>(data);
    r->limit = data ? size : 0;
}

void rd_init_stream(ByteReader* r, std::FILE* stream)
{
    *r = {};
    r->stream = stream;
    r->limit = kRdUnbounded;
    if (!stream) {
        rd_fail(r);
        return;
    }
    long here = std::ftell(stream);
    if (here < 0)
        return;  // not seekable: only short reads can tell the end
    r->pos = static_cast<u64>(here);
    i64 size = plat_stream_size(stream);
    // Because pos starts at the stream's offset, the limit is the file size itself, and a smaller
    // or unknown size leaves the reader unbounded.
    if (size >= here)
        r->limit = static_cast<u64>(size);
}

void rd_resync(ByteReader* r)
{
    if (!r->stream || r->failed)
        return;
    // After other stream calls have moved the position, a position past the limit fails the
    // reader.
    long here = std::ftell(r->stream);
    if (here < 0 || static_cast<u64>(here) > r->limit) {
        rd_fail(r);
        return;
    }
    r->pos = static_cast<u64>(here);
}

u64 rd_left(const ByteReader* r)
{
    return r->failed ? 0 : r->limit - r->pos;
}

bool rd_bytes(ByteReader* r, void* out, u64 n)
{
    if (n > rd_left(r)) {
        rd_fail(r);
    } else if (r->stream) {
        size_t got = n ? std::fread(out, 1, n, r->stream) : 0;
        r->pos += got;
        // A short read fails the reader, and the zeroing below clears even the bytes that did
        // arrive.
        if (got != n)
            rd_fail(r);
    } else {
        if (n)
            std::memcpy(out, r->data + r->pos, n);
        r->pos += n;
    }
    if (r->failed && n)
        std::memset(out, 0, n);
    return !r->failed;
}

bool rd_skip(ByteReader* r, u64 n)
{
    if (n > rd_left(r)) {
        rd_fail(r);
        return false;
    }
    if (r->stream && n) {
        // The seek offset is a long; a skip beyond it cannot be done at once.
        if (n > static_cast<u64>(0x7FFFFFFF) || std::fseek(r->stream, static_cast<long>(n), SEEK_CUR) != 0) {
            rd_fail(r);
            return false;
        }
    }
    r->pos += n;
    return true;
}

u64 rd_limit_begin(ByteReader* r, u64 n)
{
    u64 outer = r->limit;
    // With pos 10, limit 100 and n 20 the limit becomes 30, and rd_limit_end restores 100 and is
    // true only if pos reached 30.
    if (n > rd_left(r))
        rd_fail(r);
    else
        r->limit = r->pos + n;
    return outer;
}

bool rd_limit_end(ByteReader* r, u64 outer)
{
    bool exact = !r->failed && r->pos == r->limit;
    r->limit = outer;
    return exact;
}
