// Samples: bank resource blocks, raw PCM16, WAV and ASF files, all held as
// PCM16.
#include "audio/vsd_state.h"
#include "audio/vsd_wav.h"
#include "core/rd_reader.h"
#include "platform/plat_asf.h"
#include "platform/plat_files.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {
// A sound file is held whole while it is decoded, so the file and its
// samples together must stay well inside the program's memory: files larger
// than this are refused (four minutes of 16-bit stereo WAV), and an ASF
// track decoding to more than eight minutes of stereo (85 MB) too.
constexpr u64 kMaxFileBytes = 40u << 20;
constexpr u64 kMaxAsfSamples = u64(VSD_OUTPUT_RATE) * 2 * 8 * 60;

// An ASF file, decoded by the platform at the mixer's rate.
bool asf_read(const u8* bytes, u64 size, VsdSample* out)
{
    PlatPcm pcm{};
    if (!plat_asf_read(bytes, size, VSD_OUTPUT_RATE, kMaxAsfSamples, &pcm))
        return false;
    out->pcm = pcm.pcm;
    out->frames = pcm.frames;
    out->channels = pcm.channels;
    out->rate = VSD_OUTPUT_RATE;
    return true;
}

// Takes a slot for `sample` and gives its handle; 0 (and frees the sample)
// when the table is full.
u32 sample_add(VsdSample* sample)
{
    std::lock_guard lock(gVsdLock);
    for (u32 i = 0; i < VSD_SAMPLE_SLOTS; ++i) {
        if (gVsd.samples[i])
            continue;
        gVsd.samples[i] = sample;
        return u32(gVsd.sample_gen[i]) << 16 | (i + 1);
    }
    delete[] sample->pcm;
    delete sample;
    return 0;
}

VsdSample* sample_new()
{
    VsdSample* s = new (std::nothrow) VsdSample{};
    if (s) {
        s->channels = 1;
        s->rate = VSD_OUTPUT_RATE;
        s->volume = 127;
    }
    return s;
}

// Copies `frames` frames of PCM16 read from `r`.
bool sample_read_pcm(VsdSample* s, ByteReader* r, u32 frames)
{
    s->pcm = new (std::nothrow) i16[u64(frames) * s->channels];
    if (!s->pcm)
        return false;
    for (u64 i = 0; i < u64(frames) * s->channels; ++i)
        s->pcm[i] = rd_i16(r);
    s->frames = frames;
    return !r->failed;
}

u32 load_checked(VsdSample* s, bool ok)
{
    if (!ok || s->frames == 0) {
        delete[] s->pcm;
        delete s;
        return 0;
    }
    return sample_add(s);
}

template <typename T>
T sample_field(const char* call, u32 handle, T VsdSample::*field)
{
    vsd_spy_note("%s %u", call, handle);
    std::lock_guard lock(gVsdLock);
    VsdSample* s = vsd_sample_at(handle);
    return s ? s->*field : T{};
}
}

VsdSample* vsd_sample_at(u32 handle)
{
    u32 slot = (handle & 0xFFFF) - 1;
    if (slot >= VSD_SAMPLE_SLOTS || gVsd.sample_gen[slot] != handle >> 16)
        return nullptr;
    return gVsd.samples[slot];
}

u32 _VSD_LoadResource(const void* block, u32 flags)
{
    vsd_output_pump();
    vsd_spy_note("_VSD_LoadResource %u", flags);
    if (!block)
        return 0;
    // A front-end block: tag, size, 20 header bytes, data; a level block:
    // first word, size, data. The data start with our sample header.
    u32 words[2];
    std::memcpy(words, block, sizeof words);
    u32 head = words[0] == VSD_FE_BLOCK_TAG ? 28 : 8;
    u32 n = words[1];
    ByteReader r;
    rd_init_memory(&r, block, u64(head) + n);
    rd_skip(&r, head);
    VsdSample* s = sample_new();
    if (!s)
        return 0;
    u32 magic = rd_u32(&r);
    s->rate = rd_u32(&r);
    s->volume = rd_u16(&r);
    s->flags = rd_u16(&r);
    s->loop_type = rd_u16(&r);
    u16 encoding = rd_u16(&r);
    bool ok = !r.failed && magic == VSD_SAMPLE_MAGIC && encoding == 0 && s->rate != 0 &&
              sample_read_pcm(s, &r, u32(rd_left(&r) / 2));
    return load_checked(s, ok);
}

u32 _VSD_LoadResourceType(const void* data, u32 bytes, u32 type, u32 flags)
{
    vsd_output_pump();
    vsd_spy_note("_VSD_LoadResourceType %u %u %u", bytes, type, flags);
    if (!data || type != VSD_RAW_PCM_TYPE)
        return 0;
    VsdSample* s = sample_new();
    if (!s)
        return 0;
    // The caller may unmap the data once the call returns, so it is copied.
    ByteReader r;
    rd_init_memory(&r, data, bytes);
    return load_checked(s, sample_read_pcm(s, &r, bytes / 2));
}

void _VSD_SetResource(u32 sample, const VsdPcmFormat* format)
{
    vsd_spy_note("_VSD_SetResource %u %u %u %u", sample, format ? format->channels : 0,
                 format ? format->rate : 0, format ? format->bits : 0);
    if (!format || format->tag != 1 || format->bits != 16 || format->rate == 0)
        return;
    std::lock_guard lock(gVsdLock);
    VsdSample* s = vsd_sample_at(sample);
    // A raw resource is loaded as mono; stereo pairs its frames.
    if (!s || s->channels != 1 || (format->channels != 1 && format->channels != 2))
        return;
    if (format->channels == 2) {
        if (s->frames < 2)
            return;
        s->frames /= 2;
        s->channels = 2;
    }
    s->rate = format->rate;
}

// The content decides, not the name: WAV, else the ASF header GUID;
// anything else loads as nothing.
bool vsd_file_decode(const u8* bytes, u64 size, VsdSample* out)
{
    ByteReader r;
    rd_init_memory(&r, bytes, size);
    return vsd_wav_read(&r, out) || asf_read(bytes, size, out);
}

u32 _VSD_LoadFile(const char* path, u32 flags)
{
    vsd_output_pump();
    vsd_spy_note("_VSD_LoadFile %s %u", path ? path : "", flags);
    std::FILE* f = path ? plat_open_read(path, kMaxFileBytes) : nullptr;
    if (!f)
        return 0;
    i64 size = plat_stream_size(f);
    u8* bytes = size > 0 && u64(size) <= kMaxFileBytes ? new (std::nothrow) u8[size] : nullptr;
    bool read = bytes && std::fread(bytes, 1, size_t(size), f) == size_t(size);
    std::fclose(f);
    VsdSample* s = read ? sample_new() : nullptr;
    u32 handle = 0;
    if (s) {
        s->loop_type = flags & VSD_FILE_LOOP ? 1 : 0;
        handle = load_checked(s, vsd_file_decode(bytes, u64(size), s));
    }
    delete[] bytes;
    return handle;
}

void _VSD_UnloadFile(u32 sample)
{
    vsd_output_pump();
    vsd_spy_note("_VSD_UnloadFile %u", sample);
    std::lock_guard lock(gVsdLock);
    VsdSample* s = vsd_sample_at(sample);
    if (!s)
        return;
    for (VsdVoice& v : gVsd.voices) {
        if (v.sample == s) {
            vsd_voice_fade_out(&v);
            v.sample = nullptr;
            v.playing = v.paused = false;
        }
    }
    u32 slot = (sample & 0xFFFF) - 1;
    gVsd.samples[slot] = nullptr;
    ++gVsd.sample_gen[slot];
    delete[] s->pcm;
    delete s;
}

// Reported so that 16 bytes stand for 28 frames, the measure the callers'
// duration formula expects.
u32 _VSD_GetDataSize(u32 sample)
{
    u32 frames = sample_field("_VSD_GetDataSize", sample, &VsdSample::frames);
    return u32((u64(frames) + 27) / 28 * 16);
}

u32 _VSD_GetSampleRate(u32 sample)
{
    return sample_field("_VSD_GetSampleRate", sample, &VsdSample::rate);
}

u16 _VSD_GetADSVolume(u32 sample)
{
    return sample_field("_VSD_GetADSVolume", sample, &VsdSample::volume);
}

u16 _VSD_GetADSFlags(u32 sample)
{
    return sample_field("_VSD_GetADSFlags", sample, &VsdSample::flags);
}

u16 _VSD_GetLoopType(u32 sample)
{
    return sample_field("_VSD_GetLoopType", sample, &VsdSample::loop_type);
}

u32 vsd_samples_held()
{
    std::lock_guard lock(gVsdLock);
    u32 n = 0;
    for (VsdSample* s : gVsd.samples)
        n += s != nullptr;
    return n;
}
