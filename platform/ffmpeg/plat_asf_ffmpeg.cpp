// The container and its codecs through FFmpeg's libraries: the file is read
// from memory, its first audio stream decoded and resampled to PCM16.
#include "platform/ffmpeg/plat_ffmpeg_bounds.h"
#include "platform/plat_asf.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {
// plat_asf_read goes on only if the first 16 bytes of the content match this table.
constexpr u8 kAsfGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// The caller owns the bytes. Only memory_read and ffmpeg_seek move at, and both keep it within
// 0..size.
struct MemoryFile {
    const u8* bytes;
    u64 size;
    u64 at;
};

// Copies at most n bytes starting at at. At the end it returns AVERROR_EOF, never 0.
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
    return ffmpeg_seek(&m->at, m->size, offset, whence);
}

// plat_asf_read zero-initialises this, so every pointer stays null until decoder_open sets it, and
// decoder_free can run after a failure at any step. samples and max_samples count i16 values
// (frames times channels), not frames.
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
    // The decoded samples in blocks of a fixed size: the track is held with
    // no slack while it grows, and handed over block by block, each freed
    // once copied, so it is never held twice.
    std::vector<std::unique_ptr<i16[]>> blocks;
    u64 samples;
    std::vector<i16> scratch;
};

// That is 524288 samples, 1 MiB per block.
constexpr u64 kBlockSamples = 1 << 19;

bool decoder_append(Decoder* d, const i16* in, u64 n)
{
    while (n > 0) {
        // A new block is started whenever samples reaches a multiple of the block size.
        u64 at = d->samples % kBlockSamples;
        if (at == 0) {
            // A failed allocation leaves a null entry at the back; the next line checks for it.
            d->blocks.emplace_back(new (std::nothrow) i16[kBlockSamples]);
            if (!d->blocks.back())
                return false;
        }
        // For example, with 524000 samples held and n = 1000, this takes 288 to fill the block,
        // then the loop starts a new block and takes the other 712.
        u64 take = kBlockSamples - at < n ? kBlockSamples - at : n;
        std::memcpy(d->blocks.back().get() + at, in, take * sizeof(i16));
        d->samples += take;
        in += take;
        n -= take;
    }
    return true;
}

// Moves the blocks into one allocation of the caller's.
i16* decoder_take(Decoder* d)
{
    // Needs samples > 0, which plat_asf_read ensures. On failure the blocks are kept.
    i16* pcm = new (std::nothrow) i16[d->samples];
    if (!pcm)
        return nullptr;
    u64 at = 0;
    for (auto& b : d->blocks) {
        // The last block may be partly full. For 600000 samples, it copies 524288 and then 75712.
        u64 n = d->samples - at < kBlockSamples ? d->samples - at : kBlockSamples;
        std::memcpy(pcm + at, b.get(), n * sizeof(i16));
        at += n;
        // Each block is freed as soon as it is copied, so memory peaks at the whole result plus
        // one block.
        b.reset();
    }
    return pcm;
}

void decoder_free(Decoder* d)
{
    // Every free call here accepts a null pointer. The reader is freed last, after the format
    // context that reads through it has been closed.
    av_frame_free(&d->frame);
    av_packet_free(&d->packet);
    swr_free(&d->swr);
    avcodec_free_context(&d->codec);
    avformat_close_input(&d->format);
    ffmpeg_io_free(&d->io);
}

// Appends `in_count` input frames (nullptr: the resampler's tail).
bool decoder_convert(Decoder* d, const u8** in, int in_count)
{
    // swr_get_out_samples gives an upper bound on output frames, counting the input plus what the
    // resampler already holds.
    int room = swr_get_out_samples(d->swr, in_count);
    if (room < 0)
        return false;
    if (room == 0)
        return true;
    // The limit is checked before converting, so an oversized track is refused before it grows
    // past max_samples.
    if (d->samples + u64(room) * d->channels > d->max_samples)
        return false;
    // The S16 output is packed, so one interleaved plane of room times channels values is enough.
    d->scratch.resize(size_t(room) * d->channels);
    u8* out = reinterpret_cast<u8*>(d->scratch.data());
    int got = swr_convert(d->swr, &out, room, in, in_count);
    // swr_convert can produce fewer frames than room, so only got frames are appended.
    return got >= 0 && decoder_append(d, d->scratch.data(), u64(got) * d->channels);
}

// Takes every frame the decoder has ready.
bool decoder_drain(Decoder* d)
{
    for (;;) {
        int e = avcodec_receive_frame(d->codec, d->frame);
        // EAGAIN means the decoder needs another packet, and EOF follows the flush; neither is a
        // failure.
        if (e == AVERROR(EAGAIN) || e == AVERROR_EOF)
            return true;
        if (e < 0)
            return false;
        bool ok = decoder_convert(d, const_cast<const u8**>(d->frame->extended_data), d->frame->nb_samples);
        // The frame is released before checking ok, so it can be reused or freed on either path.
        av_frame_unref(d->frame);
        if (!ok)
            return false;
    }
}

bool decoder_open(Decoder* d, MemoryFile* file)
{
    // file must stay valid until decoder_free, because the reader's callbacks use it.
    d->io = ffmpeg_io_alloc(file, memory_read, memory_seek);
    if (!d->io)
        return false;
    d->format = ffmpeg_format_alloc(kFfmpegMusic);
    if (!d->format)
        return false;
    d->format->pb = d->io;
    d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The content was recognised by its GUID: no probing of other formats.
    if (avformat_open_input(&d->format, nullptr, av_find_input_format("asf"), nullptr) < 0)
        return false; // frees the context on failure
    if (ffmpeg_find_stream_info(d->format) < 0)
        return false;
    const AVCodec* codec = nullptr;
    // The best stream's decoder is returned through codec, and it must exist.
    d->stream = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d->stream < 0 || !codec)
        return false;
    for (unsigned i = 0; i < d->format->nb_streams; ++i)
        d->format->streams[i]->discard = int(i) == d->stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    d->codec = ffmpeg_open_decoder(kFfmpegMusic, d->format->streams[d->stream]);
    if (!d->codec)
        return false;
    if (d->codec->sample_rate <= 0 || d->codec->ch_layout.nb_channels <= 0)
        return false;
    // Any layout other than mono becomes stereo, so the resampler downmixes more than two
    // channels.
    d->channels = d->codec->ch_layout.nb_channels == 1 ? 1 : 2;
    AVChannelLayout out_layout;
    av_channel_layout_default(&out_layout, d->channels);
    // The output rate is the caller's, set in d->rate before decoder_open runs.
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
    // A read error ends the loop the same way the end of the file does. Whatever was decoded up to
    // that point is kept.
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
    // A null packet puts the decoder into draining. The final convert with no input then flushes
    // the resampler's buffered tail.
    avcodec_send_packet(d->codec, nullptr);
    return decoder_drain(d) && decoder_convert(d, nullptr, 0);
}
}

bool plat_asf_read(const u8* bytes, u64 size, u32 rate, u64 max_samples, PlatPcm* out)
{
    // size is checked first, so memcmp never reads past the data.
    if (size < sizeof kAsfGuid || std::memcmp(bytes, kAsfGuid, sizeof kAsfGuid) != 0)
        return false;
    // This sets FFmpeg's log level for the whole process, not just this call.
    av_log_set_level(AV_LOG_QUIET);
    MemoryFile file{bytes, size, 0};
    Decoder d{};
    d.rate = rate;
    d.max_samples = max_samples;
    bool ok = decoder_open(&d, &file) && decoder_run(&d);
    u16 channels = d.channels;
    // Only the FFmpeg state is released here. The sample blocks stay in d until decoder_take, and
    // are freed with d when the function returns.
    decoder_free(&d);
    // channels is still 0 when decoder_open failed before choosing a layout, so this avoids
    // dividing by zero.
    u64 frames = channels ? d.samples / channels : 0;
    if (!ok || frames == 0)
        return false;
    out->pcm = decoder_take(&d);
    if (!out->pcm)
        return false;
    out->frames = u32(frames);
    out->channels = channels;
    return true;
}
