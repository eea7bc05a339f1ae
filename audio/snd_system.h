#pragma once
// Start, shut-down, the group volumes, the master fade, pause and resume,
// the speaker mode.
#include "audio/snd_manager.h"

// The only 3D provider ever opened, matched byte for byte.
constexpr const char* SND_PROVIDER_NAME = "Creative Labs EAX 2 (TM)";
constexpr u32 SND_MAX_PROVIDERS = 64;

void snd_start();
void snd_shutdown();
void snd_init_driver(SoundManager* memory, const SoundManagerStart* start);
void snd_shutdown_driver(SoundManager* m);
u32 snd_enum_3d_providers();
void snd_unload_level_banks(u32 unused);
void snd_start_fade(i32 request, i16 step);
void snd_pause_all();
void snd_resume_all();
void snd_set_effects_volume(u16 value, u16 scale);
void snd_set_music_volume(u16 value, u16 scale);
void snd_set_ambience_volume(u16 value, u16 scale);
void snd_set_speech_volume(u16 value, u16 scale);
i32 snd_scale_by_effects_volume(i16 value);
i32 snd_scale_by_music_volume(i16 value);
void snd_set_speaker_mode(i32 mode);
i32 snd_get_speaker_mode();
