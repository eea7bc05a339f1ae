#pragma once
// What FFmpeg may do with a file from outside, set before anything is read:
// only the demuxers and decoders our data needs, a bounded probe and
// analysis, and frames no larger than we could show. A file that claims
// more is refused by the library instead of decoded.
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
