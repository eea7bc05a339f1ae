// The sound system's outer shell: the library and its driver started with
// the stored settings, the manager and its players made and freed, the
// group volumes and the master fade.
#include "audio/snd_system.h"

#include "audio/amb_bank.h"
#include "audio/amb_emitters.h"
#include "audio/amb_sequencer.h"
#include "audio/snd_banks.h"
#include "audio/snd_channel.h"
#include "audio/stream_music.h"
#include "audio/stream_speech.h"
#include "audio/vsd_backend.h"
#include "core/debug.h"
#include "core/sat_convert.h"
#include "core/settings_range.h"
#include "game/game_services.h"
#include "world/world_services.h"

#include <cstring>
#include <new>

namespace {
struct ProviderEntry {
    const char* name;
    u32 handle;
};
ProviderEntry sProviders[SND_MAX_PROVIDERS];
SoundManager* sManagerMemory; // kept so that a shut-down can free it
// Every start tries the device again; the player hears of its absence once.
bool sSilenceTold;

const SoundManagerStart kManagerStart{24, 5};
const EffectPlayerStart kEffectStart{64, 256, 30, 16384};

i32 setting(const char* name, float def)
{
    return sat_i32(double(settings_range_read(name, def)));
}

void free_manager_memory()
{
    delete sManagerMemory;
    sManagerMemory = nullptr;
}

void free_effect_player()
{
    if (!gEffectPlayer)
        return;
    snd_effect_player_free(gEffectPlayer);
    delete gEffectPlayer;
    gEffectPlayer = nullptr;
}

bool front_end_sample(const SoundSample* s)
{
    SoundSample** fe = gSoundManager->frontEndSamples;
    for (u32 k = 0; fe && k < gSoundManager->bankCount[0]; ++k)
        if (fe[k] == s)
            return true;
    return false;
}

// The ambience player keeps its own copy of the group volume; the effects
// volume sets the group too, so a player made before the settings were
// applied does not stay at full volume.
void set_ambience_volume(SoundManager* m, u16 v)
{
    m->ambienceVolume = v;
    if (gAmbiencePlayer)
        gAmbiencePlayer->volume = v;
}

// value * 128 / scale, clamped to 0..128; a scale of 0 gives nothing.
bool group_value(u16 value, u16 scale, u16* out)
{
    i32 s = i16(scale);
    if (s == 0)
        return false;
    i32 v = i32(i16(value)) * 128 / s;
    *out = u16(v < 0 ? 0 : v > 128 ? 128 : v);
    return true;
}
}

void snd_init_driver(SoundManager* memory, const SoundManagerStart* start)
{
    if (gSoundManager)
        return;
    if (_VSD_Init() != 0) {
        gSoundEnabled = 0;
        return;
    }
    gSoundSettings.device = setting("SoundDevice", 0);
    gSoundSettings.soundVolume = setting("SoundVolume", 127);
    gSoundSettings.musicVolume = setting("MusicVolume", 96);
    gSoundSettings.speakerMode = setting("SpeakerMode", 4);
    gSoundEnabled = 1;
    g3dProvider = 0;
    VsdDriverConfig config{};
    config.device = u32(gSoundSettings.device);
    config.voice_count = start->voiceCount;
    config.format = {1, 2, 44100, 176400, 4, 16, 0};
    _VSD_InitDriver(&config);
    if (_VSD_GetDeviceId(1) == -1) {
        // Only the device's back end fails for want of a device; the WAV
        // dump's has said why it was refused.
        if (!sSilenceTold && vsd_backend() == VsdBackend::sdl)
            debug_warning("no audio device: the game runs silent");
        sSilenceTold = true;
        gSoundEnabled = 0;
        _VSD_Quit();
        return;
    }
    u32 providers = snd_enum_3d_providers();
    gSoundSettings.speakerMode = _VSD_SetSpeakerMode(gSoundSettings.speakerMode);
    for (u32 i = 0; i < providers; ++i) {
        if (sProviders[i].name && std::strcmp(sProviders[i].name, SND_PROVIDER_NAME) == 0) {
            if (_VSD_Open3DProvider(sProviders[i].handle) == 0)
                g3dProvider = sProviders[i].handle;
            break;
        }
    }
    *memory = SoundManager{};
    gSoundManager = memory;
    memory->masterLevel = 4096;
    memory->fadeTarget = 4096;
    memory->fadeStep = 0;
    if (g3dProvider) {
        memory->listener3d.flags = VSD_LISTENER_ALL;
        _VSD_Get3DAttributes(g3dProvider, &memory->listener3d);
        memory->listener3d.flags = 0;
    }
    if (!snd_init_voice_pool(memory, start))
        snd_shutdown_driver(memory);
}

u32 snd_enum_3d_providers()
{
    u32 iterator = 0;
    u32 n = 0;
    while (n < SND_MAX_PROVIDERS &&
           _VSD_Enumerate3DProviders(&iterator, &sProviders[n].handle, &sProviders[n].name))
        ++n;
    return n;
}

void snd_shutdown_driver(SoundManager* m)
{
    if (!gSoundManager || !m)
        return;
    m->players = nullptr;
    snd_free_voice_pool(m);
    snd_free_fe_bank(m);
    gSoundManager = nullptr;
    if (g3dProvider)
        _VSD_Close3DProvider(g3dProvider);
    g3dProvider = 0;
    _VSD_QuitDriver(1);
}

void snd_start()
{
    snd_shutdown();
    sManagerMemory = new (std::nothrow) SoundManager{};
    if (!sManagerMemory)
        return;
    snd_init_driver(sManagerMemory, &kManagerStart);
    if (!gSoundManager) {
        // A failed start keeps nothing.
        free_manager_memory();
        return;
    }
    gEffectPlayer = new (std::nothrow) EffectPlayer{};
    if (!gEffectPlayer || !snd_effect_player_init(gEffectPlayer, &kEffectStart)) {
        delete gEffectPlayer;
        gEffectPlayer = nullptr;
        snd_shutdown();
        return;
    }
    if (!amb_start_player(gSoundManager)) {
        snd_shutdown();
        return;
    }
    snd_set_effects_volume(u16(gSoundSettings.soundVolume), 128);
    snd_set_music_volume(u16(gSoundSettings.musicVolume), 128);
    snd_load_fe_bank();
}

void snd_shutdown()
{
    // What plays fades out before the stops, the unloads and the driver's
    // close below cut anything (a restart, a movie, the exit).
    if (gSoundManager)
        vsd_fade_out();
    for (u32 slot = 0; slot < STREAM_SLOTS; ++slot)
        stream_clear_slot(i32(slot));
    snd_unload_level_banks(0);
    amb_free_player(); // its notes hold voices of the pool
    snd_shutdown_driver(sManagerMemory);
    free_manager_memory();
    free_effect_player();
}

void snd_unload_level_banks(u32)
{
    if (!gSoundManager)
        return;
    stream_stop_music();
    stream_reset_speech();
    snd_stop_all_effects();
    snd_update();
    snd_update();
    // A stopping channel lets go of its voice only at its end check, a
    // period later: whatever still holds a level sample or an owner is
    // taken off now, before the samples and the level go.
    if (EffectPlayer* p = gEffectPlayer) {
        for (u32 i = 0; i < p->channelCount; ++i) {
            SoundChannel* c = &p->channels[i];
            if (c->sample && (!front_end_sample(c->sample) || c->owner))
                snd_channel_force_free(p, c);
        }
        snd_flush_voices(gSoundManager);
    }
    // Also after a load that failed half-way: the bank is freed either way.
    snd_free_level_effects(&gLevel);
    amb_stop_unload();
    amb_free_bank(&gLevel);
    gModeMusicTrack = 0;
}

void snd_start_fade(i32 request, i16 step)
{
    SoundManager* m = gSoundManager;
    i32 target = request & 0x1FFF;
    if (!m || target == m->fadeTarget)
        return;
    m->fadeTarget = target;
    m->fadeStep = step;
}

void snd_pause_all()
{
    if (!gSoundManager || !gEffectPlayer)
        return;
    for (u32 i = 0; i < gEffectPlayer->channelCount; ++i) {
        SoundChannel* c = &gEffectPlayer->channels[i];
        if (c->state != SND_CH_FREE && !(c->flags & SND_CH_PLAIN) && c->slot.voice)
            _VSD_PauseVoice(c->slot.voice->voiceAttr.voice);
    }
    if (AmbiencePlayer* p = gAmbiencePlayer)
        for (u32 i = 0; i < p->trackCount; ++i)
            if (amb_track_is_playing(p, i))
                amb_stop_track(p, i);
}

void snd_resume_all()
{
    if (!gSoundManager || !gEffectPlayer)
        return;
    for (u32 i = 0; i < gEffectPlayer->channelCount; ++i) {
        SoundChannel* c = &gEffectPlayer->channels[i];
        if (c->state != SND_CH_FREE && c->slot.voice)
            _VSD_ResumeVoice(c->slot.voice->voiceAttr.voice);
    }
    amb_reset_emitters();
}

void snd_set_effects_volume(u16 value, u16 scale)
{
    SoundManager* m = gSoundManager;
    u16 v;
    if (!m || !group_value(value, scale, &v))
        return;
    m->effectsVolume = m->speechVolume = v;
    set_ambience_volume(m, v);
}

void snd_set_music_volume(u16 value, u16 scale)
{
    SoundManager* m = gSoundManager;
    u16 v;
    if (m && group_value(value, scale, &v))
        m->musicVolume = v;
}

void snd_set_ambience_volume(u16 value, u16 scale)
{
    SoundManager* m = gSoundManager;
    u16 v;
    if (m && group_value(value, scale, &v))
        set_ambience_volume(m, v);
}

void snd_set_speech_volume(u16 value, u16 scale)
{
    SoundManager* m = gSoundManager;
    u16 v;
    if (m && group_value(value, scale, &v))
        m->speechVolume = v;
}

i32 snd_scale_by_effects_volume(i16 value)
{
    return gSoundManager ? (i32(value) * gSoundManager->effectsVolume) >> 7 : 0;
}

i32 snd_scale_by_music_volume(i16 value)
{
    return gSoundManager ? (i32(value) * gSoundManager->musicVolume) >> 7 : 0;
}

void snd_set_speaker_mode(i32 mode)
{
    if (gSoundManager)
        gSoundManager->speakerMode = _VSD_SetSpeakerMode(mode);
}

i32 snd_get_speaker_mode()
{
    return gSoundManager ? gSoundManager->speakerMode : 0;
}
