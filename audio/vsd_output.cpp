// The outputs of the null, wav and sdl back ends. Null and wav mix on the
// program's thread, catching up with the platform clock at each library
// call; sdl mixes in the sound device's callback. Each fades to silence
// before anything is cut.
#include "audio/vsd_state.h"
#include "audio/vsd_wav.h"
#include "core/debug.h"
#include "platform/plat_audio.h"
#include "platform/plat_clock.h"
#include "platform/plat_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
std::string sWavPath;
std::FILE* sWav;
// A write to the dump failed: nothing more is written to this file.
bool sWavFailed;
// Why the dump failed is said once a run (the output opens again at every
// start of the sound), or once for each path a test sets.
bool sWavFailureSaid;
u64 sMixed;   // frames mixed since the output opened
i64 sStart;   // the clock when it opened
bool sPumping;
// Faded to silence: the output plays nothing more until it closes.
bool sFadedOut;

i64 clock_frames()
{
    i64 freq = plat_perf_frequency();
    if (freq > 0)
        return i64((__int128(plat_perf_counter() - sStart) * VSD_OUTPUT_RATE) / freq);
    return i64(u64(u32(plat_ms_time() - u32(sStart))) * VSD_OUTPUT_RATE / 1000);
}

i64 clock_now()
{
    return plat_perf_frequency() > 0 ? plat_perf_counter() : i64(plat_ms_time());
}

std::string wav_path()
{
    if (!sWavPath.empty())
        return sWavPath;
    const char* env = std::getenv("OSTREVANE_AUDIO_WAV");
    return env && *env ? env : "ostrevane.wav";
}

void device_fill(i16* out, u32 frames)
{
    vsd_mix(out, frames);
}

void wav_said(const char* reason)
{
    if (!sWavFailureSaid)
        debug_warning("warning: sound not written to %s: %s", wav_path().c_str(), reason);
    sWavFailureSaid = true;
}

void wav_failed(int err)
{
    if (!sWavFailed)
        wav_said(std::strerror(err ? err : EIO));
    sWavFailed = true;
}

void wav_write(const void* data, size_t bytes)
{
    if (sWav && !sWavFailed && std::fwrite(data, 1, bytes, sWav) != bytes)
        wav_failed(errno);
}

// Ends the dump: its header is written again with the length of what the
// file holds, all that was mixed or the whole frames written before the
// file system refused more.
void wav_close()
{
    i64 size = plat_stream_size(sWav);
    u64 frames = size > i64(VSD_WAV_HEADER_SIZE) ? u64(size - VSD_WAV_HEADER_SIZE) / 4 : 0;
    u8 header[VSD_WAV_HEADER_SIZE];
    vsd_wav_header(header, VSD_OUTPUT_RATE, u32(std::min(frames, sMixed)));
    if (std::fseek(sWav, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, sWav) != sizeof header)
        wav_failed(errno);
    if (std::fclose(sWav) != 0)
        wav_failed(errno);
    sWav = nullptr;
}
}

void vsd_set_wav_path(const std::string& path)
{
    sWavPath = path;
    sWavFailureSaid = false;
}

bool vsd_output_open()
{
    sMixed = 0;
    sStart = clock_now();
    sFadedOut = false;
    switch (gVsd.backend) {
    case VsdBackend::wav: {
        PlatOpenStatus status;
        sWavFailed = false;
        sWav = plat_open_write(wav_path().c_str(), PLAT_WRITE_TRUNCATE, &status);
        if (!sWav) {
            wav_said(status.reason);
            return false;
        }
        // Unbuffered: what a full file system refused is not left pending,
        // so the header can still be written over at the end.
        std::setvbuf(sWav, nullptr, _IONBF, 0);
        u8 header[VSD_WAV_HEADER_SIZE];
        vsd_wav_header(header, VSD_OUTPUT_RATE, 0);
        wav_write(header, sizeof header);
        if (sWavFailed) {
            std::fclose(sWav);
            sWav = nullptr;
        }
        return sWav != nullptr;
    }
    case VsdBackend::sdl:
        return plat_audio_open(VSD_OUTPUT_RATE, device_fill);
    default:
        return true;
    }
}

void vsd_fade_out()
{
    if (!gVsd.output_open || sFadedOut)
        return;
    switch (gVsd.backend) {
    case VsdBackend::sdl:
        plat_audio_fade_out();
        break;
    case VsdBackend::null:
    case VsdBackend::wav: {
        // Up to now at full level, then the fade at once: it is not waited
        // for, the clock only catches up with it. A fade of silence is not
        // written, so a dump that ends silent stays in step with the clock.
        vsd_output_pump();
        i16 block[VSD_FADE_FRAMES * 2];
        vsd_mix(block, VSD_FADE_FRAMES);
        plat_fade_out(block, VSD_FADE_FRAMES, VSD_FADE_FRAMES, VSD_OUTPUT_RATE);
        if (std::any_of(std::begin(block), std::end(block), [](i16 v) { return v != 0; })) {
            wav_write(block, sizeof block);
            sMixed += VSD_FADE_FRAMES;
        }
        break;
    }
    default:
        return; // the spy plays nothing
    }
    sFadedOut = true;
}

void vsd_output_close()
{
    if (!gVsd.output_open)
        return;
    vsd_output_pump();
    gVsd.output_open = false;
    if (gVsd.backend == VsdBackend::sdl)
        plat_audio_close();
    if (sWav)
        wav_close();
}

void vsd_output_pump()
{
    if (!gVsd.output_open || sPumping ||
        (gVsd.backend != VsdBackend::null && gVsd.backend != VsdBackend::wav))
        return;
    sPumping = true;
    i64 due = clock_frames() - i64(sMixed);
    i16 block[1024 * 2];
    while (due > 0) {
        u32 n = due < 1024 ? u32(due) : 1024;
        if (sFadedOut)
            std::fill(block, block + 2 * n, i16(0));
        else
            vsd_mix(block, n);
        wav_write(block, sizeof(i16) * 2 * n);
        sMixed += n;
        due -= n;
    }
    sPumping = false;
}
