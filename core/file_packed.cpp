#include "core/file_packed.h"

#include "core/rd_reader.h"
#include "platform/plat_files.h"

#include <cstdio>
#include <cstdlib>

// The decoder, reading its body from `r` wherever that reads from.
static bool lz_decode_from(ByteReader* r, u8* out, u32 size)
{
    u32 pos = 0;
    while (pos < size) {
        u32 c = rd_u8(r);
        if (c < 128) {
            // A run that would pass the end stops there.
            u32 n = c < size - pos ? c : size - pos;
            if (!rd_bytes(r, out + pos, n))
                return false;
            pos += n;
            continue;
        }
        u32 w = c << 8 | rd_u8(r);
        u32 offset = w & 0xFFF;
        u32 length = ((w >> 12) & 7) + 3;
        // Offset 0 would copy a byte not yet written.
        if (r->failed || offset == 0 || offset > pos)
            return false;
        for (u32 i = 0; i < length && pos < size; i++, pos++)
            out[pos] = out[pos - offset];
    }
    return !r->failed;
}

bool lz_decode(const u8* in, u32 in_size, u8* out, u32 size)
{
    ByteReader r;
    rd_init_memory(&r, in, in_size);
    return lz_decode_from(&r, out, size);
}

// Decodes a body of `packed_size` bytes from the stream: read whole when the
// stream is a file, which holds it; from a stream of unknown length (a
// pipe), whose header could claim any size, decoded as it arrives, so
// nothing is allocated by that claim, and the rest read past in pieces.
static bool lz_decode_body(ByteReader* r, u32 packed_size, u8* out, u32 size)
{
    if (r->limit != kRdUnbounded) {
        u8* body = static_cast<u8*>(std::malloc(packed_size ? packed_size : 1));
        bool ok = body && rd_bytes(r, body, packed_size) && lz_decode(body, packed_size, out, size);
        std::free(body);
        return ok;
    }
    u64 outer = rd_limit_begin(r, packed_size);
    bool ok = lz_decode_from(r, out, size);
    u8 rest[4096];
    while (ok && rd_left(r) > 0)
        ok = rd_bytes(r, rest, rd_left(r) < sizeof rest ? rd_left(r) : sizeof rest);
    return rd_limit_end(r, outer) && ok;
}

u32 file_load_packed(const char* name, u8* out, u32 capacity)
{
    std::FILE* f = plat_open_read(name, file_packed_max_bytes(capacity));
    if (!f)
        return 0;
    ByteReader r;
    rd_init_stream(&r, f);
    PackedHeader h = {};
    h.magic1 = rd_u32(&r);
    if (h.magic1 == kPackedMagic1)
        h.magic2 = rd_u32(&r);
    if (h.magic2 != kPackedMagic2) {
        std::fclose(f);
        return 0;
    }
    h.reserved = rd_u32(&r);
    h.unpacked_size = rd_u32(&r);
    h.packed_size = rd_u32(&r);
    u32 result = 0;
    if (!r.failed && h.unpacked_size <= capacity && h.packed_size <= rd_left(&r) &&
        lz_decode_body(&r, h.packed_size, out, h.unpacked_size))
        result = h.unpacked_size;
    std::fclose(f);
    return result;
}
