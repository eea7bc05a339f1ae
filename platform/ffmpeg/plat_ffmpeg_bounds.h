#pragma once
// What FFmpeg may do with a file from outside, set before anything is read:
// only the demuxers and decoders our data needs, a bounded probe and
// analysis, and frames no larger than we could show. A file that claims
// more is refused by the library instead of decoded.
#include "platform/plat_types.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct FfmpegBounds {
    const char* formats;  // demuxers, comma-separated FFmpeg names
    const char* codecs;   // decoders, likewise
};

// Movies: MPEG-1 program streams of MPEG-1 video and layer II audio.
extern const FfmpegBounds kFfmpegMovie;
// Music: the ASF container with Windows Media Audio.
extern const FfmpegBounds kFfmpegMusic;

// A format context that will open only `b.formats`, probe and analyse
// within the bounds and open only `b.codecs` while it looks for streams;
// null when out of memory.
AVFormatContext* ffmpeg_format_alloc(const FfmpegBounds& b);
// avformat_find_stream_info with every stream's decoder under the pixel
// bound; < 0 on failure.
int ffmpeg_find_stream_info(AVFormatContext* format);
// The stream's decoder, opened under the bounds; null when its codec is not
// one of `b.codecs` or it cannot be opened.
AVCodecContext* ffmpeg_open_decoder(const FfmpegBounds& b, const AVStream* stream);

// Our own reader for a format context (its `pb`, with AVFMT_FLAG_CUSTOM_IO):
// `read` and `seek` get `opaque`. Null when out of memory.
AVIOContext* ffmpeg_io_alloc(void* opaque, int (*read)(void*, u8*, int), int64_t (*seek)(void*, int64_t, int));
// Frees the reader and its buffer; null is left.
void ffmpeg_io_free(AVIOContext** io);
// A reader's seek from `*at` in `size` bytes: moves `*at` and returns the
// new position; the size for AVSEEK_SIZE, `*at` left; -1 outside the file.
int64_t ffmpeg_seek(u64* at, u64 size, int64_t offset, int whence);
