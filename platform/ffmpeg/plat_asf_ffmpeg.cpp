// The container and its codecs through FFmpeg's libraries: the file is read
// from memory, its first audio stream decoded and resampled to PCM16.
#include "platform/plat_asf.h"

#include <cstring>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {
constexpr u8 kAsfGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

struct MemoryFile {
    const u8* bytes;
    u64 size;
    u64 at;
};

int memory_read(void* opaque, u8* buf, int n)
{
    MemoryFile* m = static_cast<MemoryFile*>(opaque);
    u64 left = m->size - m->at;
    if (left == 0)
        return AVERROR_EOF;
    u64 k = u64(n) < left ? u64(n) : left;
    std::memcpy(buf, m->bytes + m->at, k);
    m->at += k;
    return int(k);
}

int64_t memory_seek(void* opaque, int64_t offset, int whence)
{
    MemoryFile* m = static_cast<MemoryFile*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return int64_t(m->size);
    int64_t base = whence == SEEK_CUR ? int64_t(m->at) : whence == SEEK_END ? int64_t(m->size) : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    int64_t to = base + offset;
    if (to < 0 || u64(to) > m->size)
        return -1;
    m->at = u64(to);
    return to;
}

struct Decoder {
    AVIOContext* io;
    AVFormatContext* format;
    AVCodecContext* codec;
    SwrContext* swr;
    AVPacket* packet;
    AVFrame* frame;
    int stream;
    u16 channels;
    u32 rate;
    u64 max_samples; // a track decoding to more is refused rather than held
    std::vector<i16> pcm;
};

void decoder_free(Decoder* d)
{
    av_frame_free(&d->frame);
    av_packet_free(&d->packet);
    swr_free(&d->swr);
    avcodec_free_context(&d->codec);
    avformat_close_input(&d->format);
    if (d->io) {
        av_freep(&d->io->buffer);
        avio_context_free(&d->io);
    }
}

// Appends `in_count` input frames (nullptr: the resampler's tail).
bool decoder_convert(Decoder* d, const u8** in, int in_count)
{
    int room = swr_get_out_samples(d->swr, in_count);
    if (room < 0)
        return false;
    if (room == 0)
        return true;
    size_t at = d->pcm.size();
    if (at + u64(room) * d->channels > d->max_samples)
        return false;
    d->pcm.resize(at + size_t(room) * d->channels);
    u8* out = reinterpret_cast<u8*>(d->pcm.data() + at);
    int got = swr_convert(d->swr, &out, room, in, in_count);
    if (got < 0)
        return false;
    d->pcm.resize(at + size_t(got) * d->channels);
    return true;
}

// Takes every frame the decoder has ready.
bool decoder_drain(Decoder* d)
{
    for (;;) {
        int e = avcodec_receive_frame(d->codec, d->frame);
        if (e == AVERROR(EAGAIN) || e == AVERROR_EOF)
            return true;
        if (e < 0)
            return false;
        bool ok = decoder_convert(d, const_cast<const u8**>(d->frame->extended_data), d->frame->nb_samples);
        av_frame_unref(d->frame);
        if (!ok)
            return false;
    }
}

bool decoder_open(Decoder* d, MemoryFile* file)
{
    constexpr int kBufferBytes = 32 << 10;
    u8* buffer = static_cast<u8*>(av_malloc(kBufferBytes));
    if (!buffer)
        return false;
    d->io = avio_alloc_context(buffer, kBufferBytes, 0, file, memory_read, nullptr, memory_seek);
    if (!d->io) {
        av_free(buffer);
        return false;
    }
    d->format = avformat_alloc_context();
    if (!d->format)
        return false;
    d->format->pb = d->io;
    d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The content was recognised by its GUID: no probing of other formats.
    if (avformat_open_input(&d->format, nullptr, av_find_input_format("asf"), nullptr) < 0)
        return false; // frees the context on failure
    if (avformat_find_stream_info(d->format, nullptr) < 0)
        return false;
    const AVCodec* codec = nullptr;
    d->stream = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d->stream < 0 || !codec)
        return false;
    for (unsigned i = 0; i < d->format->nb_streams; ++i)
        d->format->streams[i]->discard = int(i) == d->stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    d->codec = avcodec_alloc_context3(codec);
    if (!d->codec || avcodec_parameters_to_context(d->codec, d->format->streams[d->stream]->codecpar) < 0 ||
        avcodec_open2(d->codec, codec, nullptr) < 0)
        return false;
    if (d->codec->sample_rate <= 0 || d->codec->ch_layout.nb_channels <= 0)
        return false;
    d->channels = d->codec->ch_layout.nb_channels == 1 ? 1 : 2;
    AVChannelLayout out_layout;
    av_channel_layout_default(&out_layout, d->channels);
    int e = swr_alloc_set_opts2(&d->swr, &out_layout, AV_SAMPLE_FMT_S16, int(d->rate), &d->codec->ch_layout,
                                d->codec->sample_fmt, d->codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out_layout);
    if (e < 0 || swr_init(d->swr) < 0)
        return false;
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    return d->packet && d->frame;
}

bool decoder_run(Decoder* d)
{
    while (av_read_frame(d->format, d->packet) >= 0) {
        bool ok = true;
        if (d->packet->stream_index == d->stream) {
            // A damaged packet is skipped, as a player would; the rest plays.
            if (avcodec_send_packet(d->codec, d->packet) >= 0)
                ok = decoder_drain(d);
        }
        av_packet_unref(d->packet);
        if (!ok)
            return false;
    }
    avcodec_send_packet(d->codec, nullptr);
    return decoder_drain(d) && decoder_convert(d, nullptr, 0);
}
}

bool plat_asf_read(const u8* bytes, u64 size, u32 rate, u64 max_samples, PlatPcm* out)
{
    if (size < sizeof kAsfGuid || std::memcmp(bytes, kAsfGuid, sizeof kAsfGuid) != 0)
        return false;
    av_log_set_level(AV_LOG_QUIET);
    MemoryFile file{bytes, size, 0};
    Decoder d{};
    d.rate = rate;
    d.max_samples = max_samples;
    bool ok = decoder_open(&d, &file) && decoder_run(&d);
    u16 channels = d.channels;
    decoder_free(&d);
    u64 frames = channels ? d.pcm.size() / channels : 0;
    if (!ok || frames == 0)
        return false;
    out->pcm = new (std::nothrow) i16[frames * channels];
    if (!out->pcm)
        return false;
    std::memcpy(out->pcm, d.pcm.data(), frames * channels * sizeof(i16));
    out->frames = u32(frames);
    out->channels = channels;
    return true;
}
