#include "core/file_whole.h"

#include "platform/plat_files.h"

#include <cstring>

static bool fail(FileBytes* out)
{
    out->data.reset();
    out->size = 0;
    return false;
}

// A stream of unknown size: doubling buffers until the end, refusing more
// than the cap.
static bool read_unsized(std::FILE* stream, u64 max_bytes, FileBytes* out)
{
    u64 cap = 0;
    for (;;) {
        if (out->size == cap) {
            if (cap > max_bytes)
                return fail(out);
            u64 grown = cap ? cap * 2 : 64 * 1024;
            auto bigger = std::make_unique_for_overwrite<u8[]>(grown);
            if (out->size)
                std::memcpy(bigger.get(), out->data.get(), out->size);
            out->data = std::move(bigger);
            cap = grown;
        }
        size_t got = std::fread(out->data.get() + out->size, 1, cap - out->size, stream);
        out->size += got;
        if (got == 0)
            break;
    }
    if (std::ferror(stream) || out->size > max_bytes)
        return fail(out);
    return true;
}

bool file_read_rest(std::FILE* stream, u64 max_bytes, FileBytes* out)
{
    out->data.reset();
    out->size = 0;
    if (!stream)
        return false;
    long here = std::ftell(stream);
    i64 size = plat_stream_size(stream);
    if (here < 0 || size < 0)
        return read_unsized(stream, max_bytes, out);
    u64 left = size > here ? static_cast<u64>(size - here) : 0;
    if (left > max_bytes)
        return fail(out);
    // What the file held when asked is what is read; a file cut short since
    // gives what is left, and the loader sees the short data.
    out->data = std::make_unique_for_overwrite<u8[]>(left ? left : 1);
    out->size = left ? std::fread(out->data.get(), 1, left, stream) : 0;
    if (std::ferror(stream))
        return fail(out);
    return true;
}
