#pragma once
// The audio library: samples, voices and one stereo output, mixed by our own
// mixer. Handles are nonzero 32-bit words (they are kept in 4-byte data
// fields); 0 means failure or none, and every call given 0 does nothing.
// The output goes to the back end chosen at vsd_choose_backend (audio/vsd_backend.h).
#include "platform/plat_types.h"

constexpr u32 VSD_OUTPUT_RATE = 44100;
constexpr u32 VSD_VOICE_COUNT = 32;
// Gains and volumes: 32768 is unity.
constexpr u32 VSD_UNITY_GAIN = 32768;

struct VsdPcmFormat {
    u16 tag; // 1 = PCM
    u16 channels;
    u32 rate;
    u32 bytes_per_second;
    u16 block_align;
    u16 bits;
    u16 extra;
};

struct VsdDriverConfig {
    u32 unset;
    u32 device;
    u32 zero0;
    u32 zero1;
    u32 voice_count;
    VsdPcmFormat format;
};

// Fields of VsdVoiceAttr applied by _VSD_SetVoiceAttr.
constexpr u32 VSD_VOICE_SAMPLE = 0x1;
constexpr u32 VSD_VOICE_VOLUME = 0x2;
constexpr u32 VSD_VOICE_RATE = 0x4;
constexpr u32 VSD_VOICE_LOOP = 0x10;
constexpr u32 VSD_VOICE_DISTANCE = 0x40;
constexpr u32 VSD_VOICE_3D = 0x200;
constexpr u32 VSD_VOICE_POSITION = 0x1000;

struct VsdVoiceAttr {
    u32 flags;
    u32 voice;
    u32 sample;
    u16 volume[2]; // left, right
    float min_distance;
    float max_distance;
    float x, y, z;
    u32 loop_count; // nonzero loops, zero plays once
    u32 rate;       // samples per second
    float positional; // 1.0 on, 0.0 off
};

// Fields of VsdListenerAttr applied by _VSD_Set3DAttributes.
constexpr u32 VSD_LISTENER_ROOM = 0x1;
constexpr u32 VSD_LISTENER_ROOM2 = 0x2;
constexpr u32 VSD_LISTENER_ENVIRONMENT = 0x200;
constexpr u32 VSD_LISTENER_ORIENTATION = 0x14000;
constexpr u32 VSD_LISTENER_ALL = 0xFFFFF;

struct VsdListenerAttr {
    u32 flags;
    i32 environment;
    i32 room_level;  // hundredths of a decibel
    i32 room_level2;
    float position[3];
    float front[3];
    float up[3];
};

// The bank sample format: the data bytes of a resource block start with this
// header, followed by PCM16 mono frames.
constexpr u32 VSD_SAMPLE_MAGIC = 0x504D534F; // "OSMP"
constexpr u32 VSD_SAMPLE_HEADER_SIZE = 16;
// The resource block of a front-end sample starts with this tag.
constexpr u32 VSD_FE_BLOCK_TAG = 0x20677663; // "cvg "
constexpr u32 VSD_RAW_PCM_TYPE = 21;
constexpr u32 VSD_FILE_LOOP = 0x40;
// Play status: nonzero while playing, paused counted.
constexpr u32 VSD_STATUS_PLAYING = 1;
constexpr u32 VSD_STATUS_PAUSED = 2;

// Driver and provider.
u32 _VSD_Init();
u32 _VSD_InitDriver(const VsdDriverConfig* config);
i32 _VSD_GetDeviceId(u32 which);
void _VSD_Quit();
u32 _VSD_Enumerate3DProviders(u32* iterator, u32* handle, const char** name);
i32 _VSD_SetSpeakerMode(i32 mode);
u32 _VSD_Open3DProvider(u32 provider);
void _VSD_Close3DProvider(u32 provider);
void _VSD_Get3DAttributes(u32 provider, VsdListenerAttr* attr);
void _VSD_Set3DAttributes(u32 provider, const VsdListenerAttr* attr);
void _VSD_QuitDriver(u32 which);
// Fades the whole output to silence over one fade (platform/plat_fade.h):
// the voices, the fades of voices already stopped, and the 3D provider's
// placed voices and reverb alike. It stays silent until the driver quits,
// which fades first itself. Returns once the output has played the fade
// (the sound device has been handed it; a WAV file has it written).
void vsd_fade_out();

// Samples.
u32 _VSD_LoadResource(const void* block, u32 flags);
u32 _VSD_LoadResourceType(const void* data, u32 bytes, u32 type, u32 flags);
void _VSD_SetResource(u32 sample, const VsdPcmFormat* format);
u32 _VSD_LoadFile(const char* path, u32 flags);
void _VSD_UnloadFile(u32 sample);
u32 _VSD_GetDataSize(u32 sample);
u32 _VSD_GetSampleRate(u32 sample);
u16 _VSD_GetADSVolume(u32 sample);
u16 _VSD_GetADSFlags(u32 sample);
u16 _VSD_GetLoopType(u32 sample);

// Voices.
u32 _VSD_AllocateVoice(u32 flags);
u32 _VSD_AllocateVoiceForHandle(u32 provider, u32 sample);
void _VSD_FreeVoice(u32 voice);
void _VSD_StartVoice(u32 voice);
void _VSD_StopVoice(u32 voice);
void _VSD_PauseVoice(u32 voice);
void _VSD_ResumeVoice(u32 voice);
void _VSD_SetVoiceAttr(const VsdVoiceAttr* attr);
u32 _VSD_GetPlayStatus(u32 voice);
