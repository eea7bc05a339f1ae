// Notes: pitch from key, root, fine tune and bend by one table lookup and a
// shift; volume and pan in integers; a release stops the voice at once.
#include "audio/amb_player.h"

#include <array>
#include <cmath>

namespace {
constexpr u32 kSteps = 192;

// Step i is 4096 * 2^(i/192), floored, so 16 steps make a semitone and step 0 is unity; the last
// 20 entries are then overwritten with fixed values.
std::array<u16, kSteps> make_pitch_table()
{
    std::array<u16, kSteps> t{};
    for (u32 i = 0; i < kSteps; ++i)
        t[i] = u16(std::floor(4096.0 * std::exp2(double(i) / kSteps)));
    // The top of the octave as the instruments were tuned to it.
    const u16 top[] = {7608, 7634, 7661, 7687, 7732, 7759, 7786, 7813, 7840, 7867,
                       7894, 7922, 7949, 7977, 8005, 8032, 8060, 8088, 8116, 8145};
    for (u32 i = 0; i < 20; ++i)
        t[172 + i] = top[i];
    return t;
}
const std::array<u16, kSteps> kPitchTable = make_pitch_table();

i32 zone_i8(const u8* zone, u32 at)
{
    return i8(zone[at]);
}

AmbienceChannel* channel_of(AmbienceTrack* t, u8 channel)
{
    return &t->channels[channel & 15];
}

u32 zone_sample(const AmbiencePlayer* p, const u8* zone, u8* loop)
{
    // The sample number is a signed little-endian value at zone byte 22; outside 1..sampleCount
    // the zone plays handle 0 with no loop.
    i32 n = i16(zone[AMB_ZONE_SAMPLE] | zone[AMB_ZONE_SAMPLE + 1] << 8);
    const AmbienceInstruments& b = p->bank;
    if (n < 1 || u32(n) > b.sampleCount) {
        *loop = 0;
        return 0;
    }
    *loop = b.sampleLoop[n];
    return b.sampleHandle[n];
}

void note_unlink(AmbiencePlayer* p, AmbienceNote* n)
{
    // Walking by pointer-to-link unlinks the head and inner notes alike; the note goes to the head
    // of the free list, and one not on the active list is left alone.
    for (AmbienceNote** at = &p->active; *at; at = &(*at)->next) {
        if (*at == n) {
            *at = n->next;
            n->next = p->free;
            p->free = n;
            return;
        }
    }
}

void note_silence(AmbiencePlayer* p, AmbienceNote* n)
{
    // Only a sounding note owns a voice, so state 0 keeps the voice from being stopped and freed
    // twice.
    if (n->state != 0) {
        snd_voice_mark_stop(p->manager, n->slot.voice);
        snd_voice_set_volume(n->slot.voice, 0, 0);
        snd_free_voice(p->manager, &n->slot);
        n->state = 0;
    }
    n->velocity = 0;
    note_unlink(p, n);
}
}

const u16* gPitchTable = kPitchTable.data();

i16 amb_note_pitch(i32 key, i32 bend, i32 root, i32 fine)
{
    i32 d = key - root;
    // Octave rounds down for negative distances so the step stays in 0..11: key 48 on root 60
    // gives d = -12, octave -1, step 0, and d = -1 gives octave -1, step 11.
    i32 octave = d >= 0 ? d / 12 : -((11 - d) / 12);
    i32 step = d - 12 * octave;
    // Fine tune is added to the bend in its 1/64-semitone units; dividing by 4 gives the table's
    // 1/16-semitone steps.
    i32 index = step * 16 + (bend + fine) / 4;
    while (index < 0) {
        index += kSteps;
        --octave;
    }
    while (index >= i32(kSteps)) {
        index -= kSteps;
        ++octave;
    }
    i64 pitch = kPitchTable[index];
    // Key 72 on root 60 with no bend gives index 0, octave 1 and 8192; three octaves up, 4096 << 3
    // is 32768 and clamps to 32767, and octaves beyond 16 either way are settled without shifting.
    if (octave >= 0)
        pitch = octave > 16 ? 32767 : pitch << octave;
    else
        pitch = octave < -16 ? 0 : pitch >> -octave;
    return i16(pitch > 32767 ? 32767 : pitch);
}

void amb_note_volume_pan(const AmbiencePlayer* p, const AmbienceTrack* t, AmbienceNote* n)
{
    const AmbienceChannel& c = t->channels[n->channel & 15];
    // Channel volume, zone volume and velocity at 128 each give 2097152 >> 14 = 128; the group and
    // track volumes then scale that, with >> 7 undoing the track's 0..128 range.
    i32 base = (i32(c.volume) * n->zone[AMB_ZONE_VOLUME] * n->velocity) >> 14;
    i32 v = (base * p->volume * t->volume) >> 7;
    i32 pan = (i32(c.pan) + n->zone[AMB_ZONE_PAN]) >> 1;
    // Pan is the mean of channel and zone pan; the far side is scaled in 1/64 steps, so pan 64
    // gives left 63/64 of v and pan 32 gives right v/2.
    if (pan >= 64) {
        n->volume[0] = u16(((127 - pan) * v) >> 6);
        n->volume[1] = u16(v);
    } else {
        n->volume[0] = u16(v);
        n->volume[1] = u16((pan * v) >> 6);
    }
}

i16 amb_bend(u8 low, u8 high)
{
    // The 14-bit bend, centred at high 64, maps to -2400..2399 in 1/64 semitone: low 0 and high 0
    // give -2400, low 0 and high 64 give 0, and 127/127 give 2399.
    return i16(((i32(high) - 64) * 128 + low) * 2400 / 8192);
}

void amb_channel_reset(AmbienceChannel* c)
{
    *c = AmbienceChannel{AMB_NO_PROGRAM, 64, 4, 128, 0};
}

void amb_channel_set_program(const AmbiencePlayer* p, AmbienceTrack* t, u8 program, u8 channel)
{
    AmbienceChannel* c = channel_of(t, channel);
    // Masking to 127 keeps the slot inside the program table, which a loaded item always covers
    // because loading needs at least 2080 bytes.
    const u8* slot = p->bank.item ? p->bank.item + AMB_PROGRAMS_AT + (program & 127) * AMB_PROGRAM_SIZE : nullptr;
    c->program = program & 127;
    if (!slot)
        return;
    c->pan = i8(slot[4]);
    c->volume = slot[1];
    c->priority = u8(255 - slot[2]);
}

const u8* amb_find_zone(const AmbiencePlayer* p, const AmbienceTrack* t, u8 key, u8 channel)
{
    i32 program = t->channels[channel & 15].program;
    const AmbienceInstruments& b = p->bank;
    if (program == AMB_NO_PROGRAM || !b.item)
        return nullptr;
    // The first zone whose key range holds the key wins; a program with no zones has count 0 and
    // finds none.
    for (u32 z = 0; z < b.zoneCount[program]; ++z) {
        const u8* zone = b.item + b.zoneBlock[program] + z * AMB_ZONE_SIZE;
        if (zone[AMB_ZONE_LOW] <= key && key <= zone[AMB_ZONE_HIGH])
            return zone;
    }
    return nullptr;
}

void amb_notes_init(AmbiencePlayer* p)
{
    p->active = nullptr;
    p->free = nullptr;
    // Filled from the top down so notes[0] ends up at the head of the free list.
    for (u32 i = AMB_NOTES; i-- > 0;) {
        AmbienceNote* n = &p->notes[i];
        *n = AmbienceNote{};
        n->slot.owner = n;
        n->next = p->free;
        p->free = n;
    }
}

void amb_note_on(AmbiencePlayer* p, AmbienceTrack* t, u8 key, u8 velocity, u8 channel)
{
    const u8* zone = amb_find_zone(p, t, key, channel);
    AmbienceNote* n = p->free;
    if (!zone || !n)
        return;
    AmbienceChannel* c = channel_of(t, channel);
    u8 loop = 0;
    u32 sample = zone_sample(p, zone, &loop);
    n->slot.kind = SND_VOICE_PLAIN;
    // The note leaves the free list only once a voice is allocated, so a failed allocation loses
    // nothing.
    if (!snd_allocate_voice(p->manager, &n->slot, c->priority, sample))
        return;
    p->free = n->next;
    n->next = nullptr;
    // Appending keeps the active list in start order, so amb_note_off finds the oldest match.
    AmbienceNote** tail = &p->active;
    while (*tail)
        tail = &(*tail)->next;
    *tail = n;
    n->key = key;
    n->velocity = velocity;
    n->channel = channel & 15;
    n->zone = zone;
    n->track = t;
    n->pitch = amb_note_pitch(key, c->bend, zone[AMB_ZONE_ROOT], zone_i8(zone, AMB_ZONE_FINE));
    n->state = 2;
    SoundVoice* v = n->slot.voice;
    amb_note_volume_pan(p, t, n);
    snd_voice_set_3d(v, zone[AMB_ZONE_FLAGS] & AMB_ZONE_3D);
    snd_voice_set_pitch(v, n->pitch);
    snd_voice_set_volume(v, n->volume[0], n->volume[1]);
    snd_voice_set_sample(v, sample);
    if (loop)
        snd_voice_set_loop(v, loop);
    snd_voice_mark_start(p->manager, v);
}

void amb_note_off(AmbiencePlayer* p, AmbienceTrack* t, u8 key, u8 channel)
{
    for (AmbienceNote* n = p->active; n; n = n->next) {
        // Only the first, oldest match stops; a second note on the same key sounds on until its
        // own release.
        if (n->track == t && n->key == key && n->channel == (channel & 15)) {
            note_silence(p, n);
            return;
        }
    }
}

void amb_notes_stop_track(AmbiencePlayer* p, const AmbienceTrack* t)
{
    for (AmbienceNote* n = p->active; n;) {
        // `next` is read first because note_silence moves n onto the free list and rewrites its
        // link.
        AmbienceNote* next = n->next;
        if (!t || n->track == t)
            note_silence(p, n);
        n = next;
    }
}

void amb_notes_volume(AmbiencePlayer* p, const AmbienceTrack* t, i32 channel)
{
    for (AmbienceNote* n = p->active; n; n = n->next) {
        if (n->track != t || n->state == 0 || (channel >= 0 && n->channel != channel))
            continue;
        amb_note_volume_pan(p, t, n);
        snd_voice_set_volume(n->slot.voice, n->volume[0], n->volume[1]);
    }
}

void amb_notes_bend(AmbiencePlayer* p, const AmbienceTrack* t, u8 channel)
{
    i32 bend = t->channels[channel & 15].bend;
    for (AmbienceNote* n = p->active; n; n = n->next) {
        if (n->track != t || n->channel != (channel & 15))
            continue;
        n->pitch = amb_note_pitch(n->key, bend, n->zone[AMB_ZONE_ROOT], zone_i8(n->zone, AMB_ZONE_FINE));
        snd_voice_set_pitch(n->slot.voice, n->pitch);
    }
}
