// Movies through FFmpeg's libraries: the container found by probing the
// content among those our movies use, the best video stream decoded and scaled straight into the
// caller's rectangle, the audio stream resampled to the sound output's
// format and handed over through a ring that is kept a second ahead of the
// device.
#include "platform/ffmpeg/plat_ffmpeg_bounds.h"
#include "platform/plat_audio.h"
#include "platform/plat_clock.h"
#include "platform/plat_fade.h"
#include "platform/plat_files.h"
#include "platform/plat_movie.h"
#include "platform/plat_quit.h"
#include "platform/plat_window.h"

#include <cstring>
#include <mutex>
#include <new>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {
constexpr u32 kAudioRate = 44100;
// The sound is decoded this far ahead of the device, so a late or slow
// picture (or a file whose sound lags its pictures) never leaves it
// without; the ring holds twice that.
constexpr u32 kLeadFrames = kAudioRate;
constexpr u32 kRingFrames = 2 * kLeadFrames;
// The pictures read past while the sound is read ahead wait in a queue,
// bounded by these: far past what the lead takes at any sensible rate.
constexpr u32 kQueuePackets = 1024;
constexpr u64 kQueueBytes = u64{64} << 20;
constexpr i64 kNsPerSecond = 1000000000;
// A frame due further ahead than this (a damaged or discontinuous
// timestamp) is re-timed to one frame from now, so no wait is unbounded.
constexpr i64 kMaxWaitNs = kNsPerSecond;
// A device that has not asked for sound this long has stopped asking (the
// headless one asks only when a test pulls): the end does not wait for it.
constexpr i64 kDeviceIdleNs = 100000000;
// Larger frames are refused: nothing the scaler should be asked to take.
constexpr int kMaxSide = 4096;
// Far past any movie of the game. The player streams, so size costs no
// memory; this only refuses what no movie comes near.
constexpr u64 kMovieMaxBytes = u64{4} << 30;
// A picture may code to more bytes than its pixels take, but not to eight
// times its 4:2:0 pixels; and MPEG-1 holds no picture past its largest
// decoder buffer (2 MB), which the floor doubles.
constexpr u64 kPictureFloorBytes = u64{4} << 20;
constexpr u64 kPictureBytesPerPixel = 8 * 3 / 2;
// While the file opens, no picture is handed to us: the probe and the
// analysis read their bound (1 MB) and a picture.
constexpr u64 kOpenReadBytes = 2 * kPictureFloorBytes;

// The file as the demuxer reads it. Its parser gathers a picture's bytes
// until the next picture starts, so a picture that ran on would be held
// whole, and twice once handed over: the bytes read since the last picture
// came out (less the sound that came out meanwhile) are counted, and past
// `limit` the file ends for the demuxer.
struct MovieFile {
    std::FILE* file;
    u64 size;
    u64 at;
    u64 since_picture;
    u64 limit;
    bool over;
};

int file_read(void* opaque, u8* out, int n)
{
    MovieFile* f = static_cast<MovieFile*>(opaque);
    if (f->since_picture >= f->limit) {
        f->over = true;
        return AVERROR_EOF;
    }
    u64 room = f->limit - f->since_picture;
    i64 got = plat_read_at(f->file, f->at, out, u64(n) < room ? u64(n) : room);
    if (got <= 0)
        return got < 0 ? AVERROR(EIO) : AVERROR_EOF;
    f->at += u64(got);
    f->since_picture += u64(got);
    return int(got);
}

int64_t file_seek(void* opaque, int64_t offset, int whence)
{
    MovieFile* f = static_cast<MovieFile*>(opaque);
    return ffmpeg_seek(&f->at, f->size, offset, whence);
}

// The sound output's fill runs on its own thread and takes no context; one
// movie plays at a time. The sound comes out of silence and goes back into
// it with the platform's fades: `level` is the frames since it last came
// out (capped at a fade's length), held below what is left in the ring, so
// an empty ring is reached already silent. A stop fades the device out
// (plat_audio_fade_out).
struct AudioRing {
    std::mutex lock;
    i16 samples[kRingFrames * 2];
    u32 read;
    u32 count;
    u32 level;
    u64 fills;
};
AudioRing sRing;

void ring_reset()
{
    std::lock_guard<std::mutex> g(sRing.lock);
    sRing.read = sRing.count = sRing.level = 0;
}

void ring_fill(i16* out, u32 frames)
{
    std::lock_guard<std::mutex> g(sRing.lock);
    ++sRing.fills;
    const u32 fade = plat_fade_frames(kAudioRate);
    u32 i = 0;
    for (; i < frames && sRing.count > 0; ++i) {
        u32 level = sRing.level < fade ? sRing.level + 1 : fade;
        if (level > sRing.count - 1)
            level = sRing.count - 1;
        sRing.level = level;
        i32 gain = plat_fade_gain(level, kAudioRate);
        const i16* in = sRing.samples + 2 * sRing.read;
        out[2 * i] = plat_fade_scale(in[0], gain);
        out[2 * i + 1] = plat_fade_scale(in[1], gain);
        sRing.read = (sRing.read + 1) % kRingFrames;
        --sRing.count;
    }
    if (i < frames)
        sRing.level = 0;
    std::memset(out + 2 * i, 0, size_t(frames - i) * 4);
}

// What does not fit is dropped: audio never holds the picture back.
void ring_write(const i16* in, u32 frames)
{
    std::lock_guard<std::mutex> g(sRing.lock);
    u32 room = kRingFrames - sRing.count;
    u32 put = frames < room ? frames : room;
    for (u32 i = 0; i < put; ++i) {
        u32 at = (sRing.read + sRing.count + i) % kRingFrames;
        sRing.samples[2 * at] = in[2 * i];
        sRing.samples[2 * at + 1] = in[2 * i + 1];
    }
    sRing.count += put;
}

u32 ring_count()
{
    std::lock_guard<std::mutex> g(sRing.lock);
    return sRing.count;
}

u64 ring_fills()
{
    std::lock_guard<std::mutex> g(sRing.lock);
    return sRing.fills;
}

i64 clock_ns()
{
    i64 f = plat_perf_frequency();
    if (f <= 0)
        return i64(plat_ms_time()) * 1000000;
    i64 c = plat_perf_counter();
    return c / f * kNsPerSecond + c % f * kNsPerSecond / f;
}

AVPixelFormat target_layout(const PlatPixelFormat& f)
{
    if (f.bit_count == 16 && f.r_mask == 0xF800 && f.g_mask == 0x7E0 && f.b_mask == 0x1F)
        return AV_PIX_FMT_RGB565LE;
    if (f.bit_count == 16 && f.r_mask == 0x7C00 && f.g_mask == 0x3E0 && f.b_mask == 0x1F)
        return AV_PIX_FMT_RGB555LE;
    if (f.bit_count == 32 && f.r_mask == 0xFF0000 && f.g_mask == 0xFF00 && f.b_mask == 0xFF)
        return AV_PIX_FMT_BGR0;
    return AV_PIX_FMT_NONE;
}

}

struct PlatMovie {
    MovieFile file;
    AVIOContext* io;
    // A picture ran past its bound: the movie ends.
    bool too_large;
    AVFormatContext* format;
    AVCodecContext* video;
    AVCodecContext* audio;
    int video_index;
    int audio_index;
    SwsContext* sws;
    SwrContext* swr;
    // The resampler's input, as set up; frames that differ are skipped.
    AVSampleFormat swr_format;
    int swr_rate;
    int swr_channels;
    AVPacket* packet;
    AVFrame* frame;
    AVFrame* audio_frame;
    bool demux_done;
    bool video_flushed;
    bool started;
    bool audio_open;
    // Clock time of timestamp 0; the last frame's time and interval.
    i64 origin_ns;
    i64 last_ns;
    i64 interval_ns;
    bool have_last;
    // The play-out after the last picture: when it gives up, and when the
    // device last asked for sound.
    bool playing_out;
    i64 out_limit_ns;
    i64 out_asked_ns;
    u64 out_fills;
    // Video packets read past while the sound was read ahead, oldest first.
    AVPacket* queue[kQueuePackets];
    u32 queue_head;
    u32 queue_count;
    u64 queue_bytes;
};

namespace {
void movie_free(PlatMovie* m)
{
    for (u32 i = 0; i < m->queue_count; ++i)
        av_packet_free(&m->queue[(m->queue_head + i) % kQueuePackets]);
    av_frame_free(&m->frame);
    av_frame_free(&m->audio_frame);
    av_packet_free(&m->packet);
    sws_freeContext(m->sws);
    swr_free(&m->swr);
    avcodec_free_context(&m->video);
    avcodec_free_context(&m->audio);
    avformat_close_input(&m->format);
    ffmpeg_io_free(&m->io);
    if (m->file.file)
        std::fclose(m->file.file);
    delete m;
}

// The audio is optional: a track that cannot be decoded leaves the movie
// silent.
void audio_setup(PlatMovie* m)
{
    m->audio_index = av_find_best_stream(m->format, AVMEDIA_TYPE_AUDIO, -1, m->video_index, nullptr, 0);
    if (m->audio_index < 0)
        return;
    m->audio = ffmpeg_open_decoder(kFfmpegMovie, m->format->streams[m->audio_index]);
    if (!m->audio)
        return;
    AVChannelLayout in{};
    if (m->audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, m->audio->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&in, &m->audio->ch_layout);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    bool ok = in.nb_channels > 0 && m->audio->sample_rate > 0 &&
              swr_alloc_set_opts2(&m->swr, &stereo, AV_SAMPLE_FMT_S16, kAudioRate, &in, m->audio->sample_fmt,
                                  m->audio->sample_rate, 0, nullptr) >= 0 &&
              swr_init(m->swr) >= 0;
    m->swr_format = m->audio->sample_fmt;
    m->swr_rate = m->audio->sample_rate;
    m->swr_channels = in.nb_channels;
    av_channel_layout_uninit(&in);
    m->audio_frame = ok ? av_frame_alloc() : nullptr;
    if (!m->audio_frame) {
        swr_free(&m->swr);
        avcodec_free_context(&m->audio);
        m->audio_index = -1;
    }
}

void audio_take(PlatMovie* m, const AVFrame* f)
{
    if (f->format != m->swr_format || f->sample_rate != m->swr_rate || f->ch_layout.nb_channels != m->swr_channels ||
        f->nb_samples <= 0)
        return;
    int room = swr_get_out_samples(m->swr, f->nb_samples);
    if (room <= 0)
        return;
    i16* out = new (std::nothrow) i16[size_t(room) * 2];
    if (!out)
        return;
    u8* planes[1] = {reinterpret_cast<u8*>(out)};
    int got = swr_convert(m->swr, planes, room, const_cast<const u8**>(f->extended_data), f->nb_samples);
    if (got > 0)
        ring_write(out, u32(got));
    delete[] out;
}

// Damaged audio is skipped: it never ends the movie.
void audio_packet(PlatMovie* m, const AVPacket* p)
{
    if (!m->audio || avcodec_send_packet(m->audio, p) < 0)
        return;
    while (avcodec_receive_frame(m->audio, m->audio_frame) == 0) {
        audio_take(m, m->audio_frame);
        av_frame_unref(m->audio_frame);
    }
}

// One packet from the file: sound is decoded into the ring, a picture's
// packet queued. False at the end of the file (a read failure past the
// start is the end of what can be played) or when the queue is full.
bool read_packet(PlatMovie* m)
{
    if (m->demux_done || m->queue_count == kQueuePackets || m->queue_bytes > kQueueBytes)
        return false;
    // Past the bound, what the demuxer hands over is the start of the
    // picture that ran on.
    if (av_read_frame(m->format, m->packet) < 0 || m->file.over) {
        av_packet_unref(m->packet);
        m->demux_done = true;
        m->too_large = m->file.over;
        audio_packet(m, nullptr);
        return false;
    }
    u64 size = u64(m->packet->size);
    if (m->packet->stream_index == m->audio_index) {
        m->file.since_picture -= size < m->file.since_picture ? size : m->file.since_picture;
        audio_packet(m, m->packet);
    } else if (m->packet->stream_index == m->video_index) {
        m->file.since_picture = 0;
        AVPacket* queued = av_packet_alloc();
        if (queued) {
            av_packet_move_ref(queued, m->packet);
            m->queue[(m->queue_head + m->queue_count) % kQueuePackets] = queued;
            ++m->queue_count;
            m->queue_bytes += u64(queued->size);
        }
    }
    av_packet_unref(m->packet);
    return true;
}

// Reads on until the ring holds the lead of sound (or the file or the
// queue ends).
void read_ahead(PlatMovie* m)
{
    if (!m->audio)
        return;
    while (ring_count() < kLeadFrames && read_packet(m)) {
    }
}

// Sleeps to the due time a slice at a time, spinning only its last
// millisecond and keeping the sound read ahead; a quit request ends the
// wait, and the caller's loop with it.
void wait_until(PlatMovie* m, i64 due)
{
    for (i64 now; (now = clock_ns()) < due && !plat_quit_requested();) {
        read_ahead(m);
        i64 ms = (due - now) / 1000000;
        if (ms > 0)
            plat_sleep_ms(u32(ms < kWaitSliceMs ? ms : kWaitSliceMs));
        else
            std::this_thread::yield();
    }
}

// The next decoded picture into m->frame: 1, 0 at the end, -1 on a failure.
int video_next(PlatMovie* m)
{
    for (;;) {
        int e = avcodec_receive_frame(m->video, m->frame);
        if (e == 0)
            return 1;
        if (e == AVERROR_EOF)
            return 0;
        if (e != AVERROR(EAGAIN))
            return -1;
        if (m->queue_count == 0 && !read_packet(m)) {
            if (m->video_flushed)
                return 0;
            m->video_flushed = true;
            if (avcodec_send_packet(m->video, nullptr) < 0)
                return 0;
            continue;
        }
        if (m->queue_count == 0)
            continue;
        AVPacket* p = m->queue[m->queue_head];
        m->queue_head = (m->queue_head + 1) % kQueuePackets;
        --m->queue_count;
        m->queue_bytes -= u64(p->size);
        int r = avcodec_send_packet(m->video, p);
        av_packet_free(&p);
        if (r < 0 && r != AVERROR(EAGAIN))
            return -1;
    }
}

// The frame's time from the stream's start; without a timestamp, one
// interval after the last. Damaged timestamps stay within some days either
// way, so the sums with the clock cannot overflow.
i64 frame_time_ns(PlatMovie* m)
{
    constexpr i64 kLimitNs = i64(1) << 52;
    AVStream* s = m->format->streams[m->video_index];
    i64 pts = m->frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        return m->have_last ? m->last_ns + m->interval_ns : 0;
    i64 start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
    i64 from_start;
    if (__builtin_sub_overflow(pts, start, &from_start))
        return pts < start ? -kLimitNs : kLimitNs;
    i64 t = av_rescale_q(from_start, s->time_base, AVRational{1, int(kNsPerSecond)});
    return t < -kLimitNs ? -kLimitNs : t > kLimitNs ? kLimitNs : t;
}

// When the frame is due; a late one is due now.
void pace(PlatMovie* m)
{
    i64 t = frame_time_ns(m);
    i64 now = clock_ns();
    if (m->origin_ns + t - now > kMaxWaitNs)
        m->origin_ns = now + m->interval_ns - t;
    wait_until(m, m->origin_ns + t);
    m->last_ns = t;
    m->have_last = true;
}

bool scale(PlatMovie* m, const PlatMovieTarget* target)
{
    AVPixelFormat layout = target_layout(target->format);
    const AVFrame* f = m->frame;
    if (layout == AV_PIX_FMT_NONE || f->width <= 0 || f->height <= 0 || f->width > kMaxSide ||
        f->height > kMaxSide || f->format < 0 || target->width == 0 || target->height == 0 ||
        target->width > u32(kMaxSide) || target->height > u32(kMaxSide))
        return false;
    m->sws = sws_getCachedContext(m->sws, f->width, f->height, AVPixelFormat(f->format), int(target->width),
                                  int(target->height), layout, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m->sws)
        return false;
    u8* planes[4] = {target->pixels, nullptr, nullptr, nullptr};
    int pitches[4] = {int(target->pitch), 0, 0, 0};
    return sws_scale(m->sws, f->data, f->linesize, 0, f->height, planes, pitches) > 0;
}
}

u32 plat_movie_open(const char* path, PlatMovie** out)
{
    *out = nullptr;
    if (!path)
        return PLAT_MOVIE_BAD_FILE;
    // Damaged files are expected; the library's own complaints would only
    // fill the terminal.
    av_log_set_level(AV_LOG_FATAL);
    PlatMovie* m = new (std::nothrow) PlatMovie{};
    if (!m)
        return PLAT_ERR_OUT_OF_MEMORY;
    m->video_index = m->audio_index = -1;
    // Opened as every file from outside is (a regular file only, never
    // waited on) and read by the library through our reader, bounded
    // before the probe: nothing is decoded that the player would refuse.
    m->file.file = plat_open_read(path, kMovieMaxBytes);
    i64 size = m->file.file ? plat_stream_size(m->file.file) : -1;
    m->file.size = size > 0 ? u64(size) : 0;
    m->file.limit = kOpenReadBytes;
    m->io = size > 0 ? ffmpeg_io_alloc(&m->file, file_read, file_seek) : nullptr;
    m->format = m->io ? ffmpeg_format_alloc(kFfmpegMovie) : nullptr;
    if (m->format) {
        m->format->pb = m->io;
        m->format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The duration is of no use here, and finding it reads the file's end.
        m->format->skip_estimate_duration_from_pts = 1;
    }
    // A failed open frees the context.
    bool opened = m->format && avformat_open_input(&m->format, nullptr, nullptr, nullptr) >= 0;
    if (!opened || ffmpeg_find_stream_info(m->format) < 0) {
        u32 r = m->file.over ? PLAT_MOVIE_TOO_LARGE : PLAT_MOVIE_BAD_FILE;
        movie_free(m);
        return r;
    }
    m->video_index = av_find_best_stream(m->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m->video_index >= 0)
        m->video = ffmpeg_open_decoder(kFfmpegMovie, m->format->streams[m->video_index]);
    if (!m->video || m->video->width <= 0 || m->video->height <= 0 || m->video->width > kMaxSide ||
        m->video->height > kMaxSide) {
        u32 r = m->file.over ? PLAT_MOVIE_TOO_LARGE : PLAT_MOVIE_BAD_FILE;
        movie_free(m);
        return r;
    }
    audio_setup(m);
    // From here on a picture is bounded by what its size can need.
    u64 pixels = u64(m->video->width) * u64(m->video->height);
    m->file.limit = pixels * kPictureBytesPerPixel > kPictureFloorBytes ? pixels * kPictureBytesPerPixel
                                                                        : kPictureFloorBytes;
    m->file.since_picture = 0;
    m->too_large = m->file.over;
    for (unsigned i = 0; i < m->format->nb_streams; ++i)
        if (int(i) != m->video_index && int(i) != m->audio_index)
            m->format->streams[i]->discard = AVDISCARD_ALL;
    AVRational rate = m->format->streams[m->video_index]->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = m->video->framerate;
    m->interval_ns = rate.num > 0 && rate.den > 0 ? av_rescale(kNsPerSecond, rate.den, rate.num) : kNsPerSecond / 30;
    if (m->interval_ns <= 0 || m->interval_ns > kMaxWaitNs)
        m->interval_ns = kNsPerSecond / 30;
    m->packet = av_packet_alloc();
    m->frame = av_frame_alloc();
    if (!m->packet || !m->frame) {
        movie_free(m);
        return PLAT_ERR_OUT_OF_MEMORY;
    }
    *out = m;
    return PLAT_OK;
}

void plat_movie_start(PlatMovie* m)
{
    if (!m || m->started)
        return;
    m->started = true;
    if (m->audio) {
        // The lead is read before the device and the clock start, so the
        // sound is ahead from the first frame.
        ring_reset();
        read_ahead(m);
        // Taken by the game's sound system, or none: the movie plays silent.
        m->audio_open = plat_audio_open(kAudioRate, ring_fill);
    }
    m->origin_ns = clock_ns();
}

PlatMovieFrame plat_movie_next_frame(PlatMovie* m, const PlatMovieTarget* target)
{
    if (!m || !target || !target->pixels)
        return MOVIE_ERROR;
    plat_movie_start(m);
    // Also when the picture is late and no wait follows.
    read_ahead(m);
    int got = video_next(m);
    if (got < 0)
        return MOVIE_ERROR;
    // The pictures before one that ran on have been shown.
    if (got == 0 && m->too_large)
        return MOVIE_TOO_LARGE;
    if (got == 0) {
        // The last picture stays for its interval, bounded like a frame's
        // wait; the sound then plays out through plat_movie_play_out.
        i64 now = clock_ns();
        i64 end = m->origin_ns + (m->have_last ? m->last_ns + m->interval_ns : 0);
        wait_until(m, end - now > kMaxWaitNs ? now + kMaxWaitNs : end);
        return MOVIE_END;
    }
    pace(m);
    bool ok = scale(m, target);
    av_frame_unref(m->frame);
    return ok ? MOVIE_FRAME : MOVIE_ERROR;
}

// Until the device has taken the ring, bounded by the time the ring holds
// and a second more, while the device goes on asking.
bool plat_movie_play_out(PlatMovie* m)
{
    if (!m || !m->audio_open || plat_quit_requested())
        return false;
    i64 now = clock_ns();
    if (!m->playing_out) {
        m->playing_out = true;
        m->out_limit_ns = now + i64(ring_count()) * kNsPerSecond / kAudioRate + kMaxWaitNs;
        m->out_asked_ns = now;
        m->out_fills = ring_fills();
    }
    if (ring_fills() != m->out_fills) {
        m->out_fills = ring_fills();
        m->out_asked_ns = now;
    }
    if (ring_count() == 0 || now >= m->out_limit_ns || now - m->out_asked_ns >= kDeviceIdleNs)
        return false;
    plat_sleep_ms(kWaitSliceMs);
    return true;
}

void plat_movie_stop(PlatMovie* m)
{
    if (!m || !m->audio_open)
        return;
    // The sound fades out before the device closes: it never stops at full
    // level in one sample.
    plat_audio_fade_out();
    plat_audio_close();
    m->audio_open = false;
    ring_reset();
}

void plat_movie_close(PlatMovie* m)
{
    if (!m)
        return;
    plat_movie_stop(m);
    movie_free(m);
}
