/*
 * Parses RIFF WAV bytes from a ByteReader into a PCM16 VsdSample, and writes the fixed 44-byte
 * header of a stereo 16-bit file. The reader walks chunks in file order: a fmt chunk must come
 * before the data chunk, and the first data chunk ends the walk with either a sample or a refusal.
 */
#include "audio/vsd_wav.h"

#include "audio/vsd_state.h"
#include "core/rd_reader.h"

#include <cstring>
#include <new>

namespace {
// Packs the four characters little-endian, so the result equals what rd_u32 reads from those bytes
// in a file.
constexpr u32 fourcc(const char* s)
{
    return u32(u8(s[0])) | u32(u8(s[1])) << 8 | u32(u8(s[2])) << 16 | u32(u8(s[3])) << 24;
}

void put32(u8* p, u32 v)
{
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}

void put16(u8* p, u16 v)
{
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
}

bool vsd_wav_read(ByteReader* r, VsdSample* out)
{
    if (rd_u32(r) != fourcc("RIFF"))
        return false;
    rd_u32(r);
    if (rd_u32(r) != fourcc("WAVE"))
        return false;
    u16 tag = 0, channels = 0, bits = 0;
    u32 rate = 0;
    bool have_format = false;
    while (!r->failed) {
        u32 id = rd_u32(r);
        u32 size = rd_u32(r);
        if (r->failed)
            return false;
        if (id == fourcc("fmt ")) {
            if (size < 16)
                return false;
            tag = rd_u16(r);
            channels = rd_u16(r);
            rate = rd_u32(r);
            rd_u32(r);
            rd_u16(r);
            bits = rd_u16(r);
            // Skips any fmt bytes past the 16 read, plus the pad byte RIFF puts after an odd-sized
            // chunk.
            rd_skip(r, size - 16 + (size & 1));
            have_format = true;
            continue;
        }
        if (id != fourcc("data")) {
            rd_skip(r, u64(size) + (size & 1));
            continue;
        }
        if (!have_format || tag != 1 || channels < 1 || channels > 2 || rate == 0 ||
            (bits != 8 && bits != 16))
            return false;
        // A data chunk claiming more than remains is cut to what is there, and a partial last
        // frame is dropped: 1001 bytes of 16-bit stereo give 250 frames.
        u64 bytes = size < rd_left(r) ? size : rd_left(r);
        u32 frame_bytes = channels * bits / 8;
        u64 frames = bytes / frame_bytes;
        // The frame count must fit the sample's u32 field.
        if (frames == 0 || frames > 0xFFFFFFFFu)
            return false;
        i16* pcm = new (std::nothrow) i16[frames * channels];
        if (!pcm)
            return false;
        for (u64 i = 0; i < frames * channels; ++i)
            pcm[i] = bits == 16 ? rd_i16(r) : i16((i32(rd_u8(r)) - 128) << 8);
        if (r->failed) {
            delete[] pcm;
            return false;
        }
        out->pcm = pcm;
        out->frames = u32(frames);
        out->channels = channels;
        out->rate = rate;
        return true;
    }
    return false;
}

void vsd_wav_header(u8* out, u32 rate, u32 frames)
{
    // Four bytes per frame for two 16-bit channels, so the byte rate is rate * 4 and the RIFF size
    // is 36 header bytes plus the data.
    u32 data = frames * 4;
    std::memcpy(out, "RIFF", 4);
    put32(out + 4, 36 + data);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put32(out + 16, 16);
    put16(out + 20, 1);
    put16(out + 22, 2);
    put32(out + 24, rate);
    put32(out + 28, rate * 4);
    put16(out + 32, 4);
    put16(out + 34, 16);
    std::memcpy(out + 36, "data", 4);
    put32(out + 40, data);
}
