#include "platform/ffmpeg/plat_ffmpeg_bounds.h"
#include "platform/plat_types.h"

extern "C" {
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
constexpr i64 kAnalyseMicroseconds = 2 * AV_TIME_BASE;
// Larger than any screen a movie is shown on: 6 MB a decoded frame.
constexpr i64 kMaxPixels = 2048 * 2048;

void decoder_options(AVDictionary** d, const char* codecs)
{
    av_dict_set(d, "codec_whitelist", codecs, 0);
    av_dict_set_int(d, "max_pixels", kMaxPixels, 0);
}
}

AVFormatContext* ffmpeg_format_alloc(const FfmpegBounds& b)
{
    AVFormatContext* f = avformat_alloc_context();
    if (!f)
        return nullptr;
    f->format_whitelist = av_strdup(b.formats);
    f->codec_whitelist = av_strdup(b.codecs);
    f->protocol_whitelist = av_strdup("file");
    f->probesize = kProbeBytes;
    f->max_analyze_duration = kAnalyseMicroseconds;
    if (!f->format_whitelist || !f->codec_whitelist || !f->protocol_whitelist) {
        avformat_free_context(f);
        return nullptr;
    }
    return f;
}

int ffmpeg_find_stream_info(AVFormatContext* format)
{
    unsigned n = format->nb_streams;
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
    bool ok = c && avcodec_parameters_to_context(c, stream->codecpar) >= 0 && avcodec_open2(c, codec, &options) >= 0;
    av_dict_free(&options);
    if (!ok)
        avcodec_free_context(&c);
    return c;
}
