#pragma once
// The audio library's tables, shared by its files. One lock guards the
// sample and voice tables: the program thread takes it for every change, the
// mixer for one voice at a time.
#include "audio/vsd.h"
#include "audio/vsd_backend.h"
#include "platform/plat_fade.h"

#include <mutex>

constexpr u32 VSD_SAMPLE_SLOTS = 4096;
// A voice's fades in and out of silence, in output frames.
constexpr u32 VSD_FADE_FRAMES = plat_fade_frames(VSD_OUTPUT_RATE);

struct VsdSample {
    i16* pcm; // interleaved frames
    u32 frames;
    u16 channels; // 1 or 2
    u32 rate;
    u16 volume;
    u16 flags;
    u16 loop_type;
};

struct VsdVoice {
    bool held;
    VsdSample* sample;
    u64 position; // 32.32 frames
    u64 step;     // 32.32 frames per output frame
    bool loop;
    u16 gain[2];
    bool playing;
    bool paused;
    // Frames since it last came out of silence, up to a fade's length
    // (platform/plat_fade.h); a resumed voice fades in from 0. A voice
    // fading out goes down to 0 and ends there.
    u32 fade_level;
    bool fading_out;
    bool provider; // made through the 3D provider
    bool positional;
    float min_distance, max_distance;
    float x, y, z;
};

struct VsdState {
    bool initialised;
    bool driver_open;
    bool output_open;
    VsdBackend backend;
    i32 speaker_mode;
    u32 refused_modes;
    u32 open_provider;
    VsdListenerAttr listener;
    VsdSample* samples[VSD_SAMPLE_SLOTS];
    u16 sample_gen[VSD_SAMPLE_SLOTS];
    VsdVoice voices[VSD_VOICE_COUNT];
    u16 voice_gen[VSD_VOICE_COUNT];
};

extern VsdState gVsd;
extern std::mutex gVsdLock;

// Null for a handle that names no held sample or voice (lock held).
VsdSample* vsd_sample_at(u32 handle);
VsdVoice* vsd_voice_at(u32 handle);
// A music or sound file's bytes into `out`: WAV or ASF, told by content.
bool vsd_file_decode(const u8* bytes, u64 size, VsdSample* out);
// Stops every voice and frees every sample (lock held).
void vsd_release_all();
void vsd_voice_reset(VsdVoice* voice);
// The voice's next frames, falling from its level to silence, added to what
// the mix plays next: a voice stopped, paused, freed or cut off for another
// sound never stops at full level in one sample (lock held). The voice
// itself is not moved on.
void vsd_voice_fade_out(const VsdVoice* voice);
// Forgets the fades not yet mixed: the output closed under them (lock held).
void vsd_mix_drop_fades();

// Appends a line to the spy's record when the spy is the back end.
void vsd_spy_note(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool vsd_output_open();
void vsd_output_close();
// Mixes what the paced back ends owe up to the present time.
void vsd_output_pump();
