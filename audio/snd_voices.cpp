// The voice pool: voices taken and released through three lists, their
// changes batched in three masks and sent to the library once per frame.
#include "audio/snd_manager.h"

#include <new>

SoundManager* gSoundManager;
SoundSettings gSoundSettings;
u32 g3dProvider;

namespace {
SoundVoice* voice_of(SndLink* link)
{
    return reinterpret_cast<SoundVoice*>(link);
}

u32 bit_of(const SoundVoice* v)
{
    return 1u << v->index;
}
}

bool snd_init_voice_pool(SoundManager* m, const SoundManagerStart* start)
{
    u32 count = start->voiceCount < SND_MAX_VOICES ? start->voiceCount : SND_MAX_VOICES;
    m->voices = new (std::nothrow) SoundVoice[count]{};
    if (!m->voices)
        return false;
    m->voiceCount = count;
    m->freeVoices = m->usedVoices = m->releasedVoices = nullptr;
    // Linked at the head in index order, so the highest index is taken first.
    for (u32 i = 0; i < count; ++i) {
        m->voices[i].index = u16(i);
        snd_list_link(&m->voices[i].link, &m->freeVoices);
    }
    m->startMask = m->stopMask = m->attrMask = 0;
    m->effectsVolume = 128;
    m->musicVolume = 100;
    m->ambienceVolume = 128;
    m->speechVolume = 128;
    m->speakerMode = gSoundSettings.speakerMode;
    return true;
}

void snd_free_voice_pool(SoundManager* m)
{
    delete[] m->voices;
    m->voices = nullptr;
    m->voiceCount = 0;
    m->freeVoices = m->usedVoices = m->releasedVoices = nullptr;
}

// No stealing: with both lists empty there is no voice.
SoundVoice* snd_take_voice(SoundManager* m)
{
    SndLink* link = m->releasedVoices ? m->releasedVoices : m->freeVoices;
    if (!link)
        return nullptr;
    snd_list_unlink(link);
    snd_list_link(link, &m->usedVoices);
    return voice_of(link);
}

u32 snd_allocate_voice(SoundManager* m, VoiceSlot* slot, u16 priority, u32 sample)
{
    slot->priority = priority;
    slot->voice = nullptr;
    SoundVoice* v = snd_take_voice(m);
    if (!v)
        return 0;
    v->voiceAttr.voice = slot->kind == SND_VOICE_3D ? _VSD_AllocateVoiceForHandle(g3dProvider, sample)
                                                    : _VSD_AllocateVoice(0);
    v->slot = slot;
    slot->voice = v;
    if (v->voiceAttr.voice == 0) {
        snd_free_voice(m, slot);
        return 0;
    }
    return 1;
}

void snd_free_voice(SoundManager* m, VoiceSlot* slot)
{
    SoundVoice* v = slot->voice;
    if (!v)
        return;
    _VSD_FreeVoice(v->voiceAttr.voice);
    v->voiceAttr.voice = 0;
    // Changes batched for the voice's last user go with it.
    m->startMask &= ~bit_of(v);
    m->stopMask &= ~bit_of(v);
    m->attrMask &= ~bit_of(v);
    v->voiceAttr.flags = 0;
    v->slot = nullptr;
    snd_list_unlink(&v->link);
    snd_list_link(&v->link, &m->releasedVoices);
    slot->voice = nullptr;
}

// The attribute block goes at once, so sample, loop, 3D switch, pitch and
// volume reach the library before the start; a pending stop is cancelled.
void snd_voice_mark_start(SoundManager* m, SoundVoice* v)
{
    if (!v)
        return;
    _VSD_SetVoiceAttr(&v->voiceAttr);
    v->voiceAttr.flags = 0;
    m->attrMask &= ~bit_of(v);
    m->stopMask &= ~bit_of(v);
    m->startMask |= bit_of(v);
}

void snd_voice_mark_stop(SoundManager* m, SoundVoice* v)
{
    if (!v)
        return;
    m->startMask &= ~bit_of(v);
    m->stopMask |= bit_of(v);
}

void snd_voice_set_volume(SoundVoice* v, u16 first, u16 second)
{
    if (!v || !gSoundManager)
        return;
    v->voiceAttr.flags |= VSD_VOICE_VOLUME;
    v->voiceAttr.volume[0] = first;
    v->voiceAttr.volume[1] = second;
    gSoundManager->attrMask |= bit_of(v);
}

void snd_voice_set_pitch(SoundVoice* v, i16 pitch)
{
    if (!v || !gSoundManager)
        return;
    v->voiceAttr.flags |= VSD_VOICE_RATE;
    v->voiceAttr.rate = pitch > 0 ? u32(pitch) * 44100 >> 12 : 0;
    gSoundManager->attrMask |= bit_of(v);
}

void snd_voice_set_sample(SoundVoice* v, u32 sample)
{
    if (!v)
        return;
    v->voiceAttr.flags |= VSD_VOICE_SAMPLE;
    v->voiceAttr.sample = sample;
}

void snd_voice_set_loop(SoundVoice* v, u32 count)
{
    if (!v)
        return;
    v->voiceAttr.flags |= VSD_VOICE_LOOP;
    v->voiceAttr.loop_count = count;
}

void snd_voice_set_3d(SoundVoice* v, bool on)
{
    if (!v)
        return;
    v->voiceAttr.flags |= VSD_VOICE_3D;
    v->voiceAttr.positional = on ? 1.0f : 0.0f;
}

// A voice whose start is still batched counts as playing: an end check in
// the same frame would otherwise free a short one-shot before it is heard.
u32 snd_voice_play_status(SoundManager* m, SoundVoice* v)
{
    if (!v)
        return 0;
    if (m->startMask & bit_of(v))
        return VSD_STATUS_PLAYING;
    return _VSD_GetPlayStatus(v->voiceAttr.voice);
}

void snd_flush_voices(SoundManager* m)
{
    if (m->attrMask) {
        for (SndLink* l = m->usedVoices; l; l = l->next) {
            SoundVoice* v = voice_of(l);
            if (m->attrMask & bit_of(v)) {
                _VSD_SetVoiceAttr(&v->voiceAttr);
                v->voiceAttr.flags = 0;
            }
        }
        m->attrMask = 0;
    }
    if (m->stopMask) {
        for (SndLink* l = m->usedVoices; l; l = l->next)
            if (m->stopMask & bit_of(voice_of(l)))
                _VSD_StopVoice(voice_of(l)->voiceAttr.voice);
        m->stopMask = 0;
    }
    if (m->startMask) {
        for (SndLink* l = m->usedVoices; l; l = l->next)
            if (m->startMask & bit_of(voice_of(l)))
                _VSD_StartVoice(voice_of(l)->voiceAttr.voice);
        m->startMask = 0;
    }
    if (g3dProvider && m->listener3d.flags) {
        _VSD_Set3DAttributes(g3dProvider, &m->listener3d);
        m->listener3d.flags = 0;
    }
    while (SndLink* l = m->releasedVoices) {
        snd_list_unlink(l);
        snd_list_link(l, &m->freeVoices);
    }
}
