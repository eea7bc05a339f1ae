/*
 * Sets limits on FFmpeg before it reads anything, using the demuxer and decoder names in an
 * FfmpegBounds. ffmpeg_format_alloc must come before avformat_open_input, and it stores the codec
 * list on the context. ffmpeg_find_stream_info then reads that stored list back to bound each
 * stream's probing decoder, and ffmpeg_open_decoder applies the same options to the decoder that
 * is kept. A caller reading from its own source pairs ffmpeg_io_alloc with ffmpeg_io_free, and its
 * seek callback can hand the work to ffmpeg_seek.
 */
#include "platform/ffmpeg/plat_ffmpeg_bounds.h"
#include "platform/plat_types.h"

#include <cstdio>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

const FfmpegBounds kFfmpegMovie = {"mpeg", "mpeg1video,mp2"};
const FfmpegBounds kFfmpegMusic = {"asf", "wmav1,wmav2"};

namespace {
// Our movies are a few hundred bytes to a few megabytes a second; finding
// their two streams never needs more than this.
constexpr i64 kProbeBytes = 1 << 20;
// AV_TIME_BASE counts microseconds, so this is two seconds of stream time.
constexpr i64 kAnalyseMicroseconds = 2 * AV_TIME_BASE;
// Larger than any screen a movie is shown on: 6 MB a decoded frame.
constexpr i64 kMaxPixels = 2048 * 2048;

void decoder_options(AVDictionary** d, const char* codecs)
{
    // The whitelist and the pixel bound are passed as open options, so they hold for every decoder
    // opened with this dictionary.
    av_dict_set(d, "codec_whitelist", codecs, 0);
    av_dict_set_int(d, "max_pixels", kMaxPixels, 0);
}
}

AVFormatContext* ffmpeg_format_alloc(const FfmpegBounds& b)
{
    AVFormatContext* f = avformat_alloc_context();
    if (!f)
        return nullptr;
    // Each whitelist is copied with av_strdup because the context owns and frees its own strings.
    f->format_whitelist = av_strdup(b.formats);
    f->codec_whitelist = av_strdup(b.codecs);
    // Only the file protocol is listed, so the context cannot open other protocols by name.
    f->protocol_whitelist = av_strdup("file");
    f->probesize = kProbeBytes;
    f->max_analyze_duration = kAnalyseMicroseconds;
    // One check after all three copies is enough: avformat_free_context releases any copy that did
    // succeed.
    if (!f->format_whitelist || !f->codec_whitelist || !f->protocol_whitelist) {
        avformat_free_context(f);
        return nullptr;
    }
    return f;
}

int ffmpeg_find_stream_info(AVFormatContext* format)
{
    unsigned n = format->nb_streams;
    // av_calloc zeroes the array, so each entry starts as a null dictionary that av_dict_set can
    // fill.
    AVDictionary** options = n ? static_cast<AVDictionary**>(av_calloc(n, sizeof(AVDictionary*))) : nullptr;
    if (n && !options)
        return AVERROR(ENOMEM);
    for (unsigned i = 0; i < n; ++i)
        decoder_options(&options[i], format->codec_whitelist);
    int e = avformat_find_stream_info(format, options);
    for (unsigned i = 0; i < n; ++i)
        av_dict_free(&options[i]);
    av_free(options);
    return e;
}

AVCodecContext* ffmpeg_open_decoder(const FfmpegBounds& b, const AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    AVDictionary* options = nullptr;
    decoder_options(&options, b.codecs);
    // avcodec_open2 removes the options it uses from the dictionary, so av_dict_free releases only
    // what is left.
    bool ok = c && avcodec_parameters_to_context(c, stream->codecpar) >= 0 && avcodec_open2(c, codec, &options) >= 0;
    av_dict_free(&options);
    if (!ok)
        avcodec_free_context(&c);
    return c;
}

AVIOContext* ffmpeg_io_alloc(void* opaque, int (*read)(void*, u8*, int), int64_t (*seek)(void*, int64_t, int))
{
    constexpr int kBufferBytes = 32 << 10;
    u8* buffer = static_cast<u8*>(av_malloc(kBufferBytes));
    if (!buffer)
        return nullptr;
    // A write flag of 0 and no write callback make the context read-only.
    AVIOContext* io = avio_alloc_context(buffer, kBufferBytes, 0, opaque, read, nullptr, seek);
    if (!io)
        av_free(buffer);
    return io;
}

void ffmpeg_io_free(AVIOContext** io)
{
    if (!*io)
        return;
    // The buffer is freed through the context, not through the original pointer, because the
    // library may replace the buffer while reading.
    av_freep(&(*io)->buffer);
    avio_context_free(io);
}

int64_t ffmpeg_seek(u64* at, u64 size, int64_t offset, int whence)
{
    // AVSEEK_FORCE is only a hint, so it is removed before whence is compared.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return int64_t(size);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    int64_t base = whence == SEEK_CUR ? int64_t(*at) : whence == SEEK_END ? int64_t(size) : 0;
    int64_t to;
    // An overflowing sum, a negative result or a position past the end is refused. Being exactly
    // at size is allowed. For example, SEEK_END with offset -10 on 100 bytes moves to 90.
    if (__builtin_add_overflow(base, offset, &to) || to < 0 || u64(to) > size)
        return -1;
    *at = u64(to);
    return to;
}
