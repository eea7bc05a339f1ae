// The ambience player: its event queue, run once per sound update, moves
// the tracks on by one time step of at most the marker period.
#include "audio/amb_sequencer.h"

#include "audio/amb_bank.h"

#include <new>

AmbiencePlayer* gAmbiencePlayer;

namespace {
AmbienceTrack* track_at(const AmbiencePlayer* p, u32 n)
{
    // Null for no player, no tracks or an index past trackCount, so the public calls below ignore
    // bad track numbers.
    return p && p->tracks && n < p->trackCount ? &p->tracks[n] : nullptr;
}

void queue_marker(AmbiencePlayer* p)
{
    SoundEventRecord marker{AMB_EV_MARKER, 0, 0, nullptr};
    // Performing the marker queues it again one period on, so a marker keeps cycling through the
    // queue.
    snd_queue_insert(&p->queue, &marker, p->period);
}

// The queue emptied down to the marker, which is held for the next update.
void restart_queue(AmbiencePlayer* p)
{
    snd_queue_clear(&p->queue);
    queue_marker(p);
    p->heldDelay = snd_queue_pop(&p->queue, &p->held);
}

// `before` is the cursor before the step just performed, if any.
void schedule(AmbiencePlayer* p, AmbienceTrack* t, const u8* before)
{
    u32 d = 0;
    if (!amb_track_schedule_next(t, &d))
        return; // the data ran out: the track goes quiet
    // Sequence ticks become queue units at 2 per tick: a delta of 15 waits 30 units, one marker
    // period.
    u32 delay = d * p->unitsPerTick;
    // A jump back that takes no time would run the loop for ever inside
    // one update.
    if (delay == 0 && before && t->cursor <= before)
        delay = 1;
    SoundEventRecord step{AMB_EV_STEP, 0, 0, t};
    snd_queue_insert(&p->queue, &step, delay);
}

void perform(AmbiencePlayer* p, SoundEventRecord* e)
{
    // The target is the track for every code but the marker, whose target is null.
    auto* t = static_cast<AmbienceTrack*>(e->target);
    switch (e->code) {
    case AMB_EV_MARKER:
        queue_marker(p);
        return;
    case AMB_EV_STOP:
        if (!t)
            return;
        amb_notes_stop_track(p, t);
        // Pending steps of the track are dropped so it does not read on after stopping.
        snd_queue_remove_target(&p->queue, t);
        t->state = AMB_TRACK_STOPPED;
        return;
    case AMB_EV_START:
        if (!t || t->state != AMB_TRACK_STOPPED)
            return;
        // A start only acts on a stopped track; it begins at the data's start with fresh channels,
        // and the null `before` lets the first event come at delay 0.
        amb_track_rewind(t);
        schedule(p, t, nullptr);
        t->state = AMB_TRACK_PLAYING;
        return;
    case AMB_EV_VOLUME: {
        if (!t)
            return;
        i32 v = i32(e->value);
        t->volume = u8(v < 0 ? 0 : v > 128 ? 128 : v);
        if (t->state == AMB_TRACK_PLAYING)
            amb_notes_volume(p, t, -1);
        return;
    }
    default: {
        if (!t)
            return;
        const u8* before = t->cursor;
        AmbEvent ev{};
        // When the read fails the cursor is at the end, so schedule finds no delta and the track
        // gets no further steps.
        if (amb_track_read_event(t, &ev))
            amb_track_perform(p, t, ev);
        schedule(p, t, before);
        return;
    }
    }
}

void post(AmbiencePlayer* p, u32 n, u16 code, u32 value)
{
    if (AmbienceTrack* t = track_at(p, n))
        snd_queue_post(&p->queue, code, t, value);
}

void free_tracks(AmbiencePlayer* p)
{
    delete[] p->tracks;
    p->tracks = nullptr;
    p->trackCount = 0;
}
}

bool amb_player_init(AmbiencePlayer* p, SoundManager* m)
{
    *p = AmbiencePlayer{};
    // With no nodes it returns before registering with the manager.
    SoundEvent* nodes = new (std::nothrow) SoundEvent[AMB_QUEUE_NODES]{};
    if (!nodes)
        return false;
    p->manager = m;
    p->period = AMB_PERIOD;
    p->unitsPerTick = AMB_UNITS_PER_TICK;
    p->volume = m->ambienceVolume;
    amb_notes_init(p);
    snd_queue_init(&p->queue, nodes, AMB_QUEUE_NODES);
    p->header.player = p;
    p->header.tick = amb_player_tick;
    snd_register_player(m, &p->header, 0);
    // The marker is popped into `held` so the first tick has an event to perform.
    restart_queue(p);
    return true;
}

void amb_player_free(AmbiencePlayer* p)
{
    // Notes release their voices before the samples are unloaded.
    amb_notes_stop_track(p, nullptr);
    amb_unload_instruments(p);
    free_tracks(p);
    delete[] p->queue.nodes;
    p->queue.nodes = nullptr;
}

bool amb_start_player(SoundManager* m)
{
    // A player already running is freed first, and a failed start leaves gAmbiencePlayer null.
    amb_free_player();
    gAmbiencePlayer = new (std::nothrow) AmbiencePlayer{};
    if (gAmbiencePlayer && amb_player_init(gAmbiencePlayer, m))
        return true;
    delete gAmbiencePlayer;
    gAmbiencePlayer = nullptr;
    return false;
}

void amb_free_player()
{
    if (!gAmbiencePlayer)
        return;
    amb_player_free(gAmbiencePlayer);
    delete gAmbiencePlayer;
    gAmbiencePlayer = nullptr;
}

void amb_player_tick(void* player)
{
    auto* p = static_cast<AmbiencePlayer*>(player);
    u32 delay = 0;
    // Performs the held event, then every event that pops with delay 0 in the same update; the
    // first later one stays held, with its delay, for a coming update.
    do {
        perform(p, &p->held);
        if (!p->queue.pending)
            return;
        delay = snd_queue_pop(&p->queue, &p->held);
    } while (delay == 0);
    p->heldDelay = delay;
}

void amb_create_tracks(AmbiencePlayer* p, const u8* item, u32 size, u32 count)
{
    free_tracks(p);
    constexpr u32 kItemHead = 6;
    if (!item || size < kItemHead || count == 0)
        return;
    // trackCount is a u8, so at most 255 tracks.
    if (count > 255)
        count = 255;
    AmbienceTrack* tracks = new (std::nothrow) AmbienceTrack[count]{};
    if (!tracks)
        return;
    u32 at = kItemHead;
    // Each track takes the bytes amb_track_init reports, never more than remain, so `at` never
    // passes `size`; tracks start at volume 0 and stay silent until a volume event.
    for (u32 i = 0; i < count; ++i) {
        at += amb_track_init(&tracks[i], item + at, size - at);
        tracks[i].volume = 0;
    }
    p->tracks = tracks;
    p->trackCount = u8(count);
}

void amb_start_track(AmbiencePlayer* p, u32 n)
{
    // Start, stop and volume go through the queue and act when the tick performs them.
    post(p, n, AMB_EV_START, 0);
}

void amb_stop_track(AmbiencePlayer* p, u32 n)
{
    post(p, n, AMB_EV_STOP, 0);
}

void amb_set_track_volume(AmbiencePlayer* p, u32 n, i32 volume)
{
    post(p, n, AMB_EV_VOLUME, u32(volume < 0 ? 0 : volume > 128 ? 128 : volume));
}

u8 amb_track_is_playing(const AmbiencePlayer* p, u32 n)
{
    const AmbienceTrack* t = track_at(p, n);
    return t ? t->state : 0;
}

u8 amb_track_queued_state(const AmbiencePlayer* p, u32 n)
{
    const AmbienceTrack* t = track_at(p, n);
    if (!t)
        return AMB_TRACK_STOPPED;
    // The mask 1 << 2 | 1 << 0 = 5 matches only queued starts and stops of this track.
    switch (snd_queue_last_of(&p->queue, t, 1u << AMB_EV_START | 1u << AMB_EV_STOP)) {
    case AMB_EV_START:
        return AMB_TRACK_PLAYING;
    case AMB_EV_STOP:
        return AMB_TRACK_STOPPED;
    default:
        return t->state;
    }
}

void amb_get_track_volume(const AmbiencePlayer* p, u32 n, u16* out)
{
    const AmbienceTrack* t = track_at(p, n);
    if (t && out)
        *out = t->volume;
}

void amb_stop_unload()
{
    AmbiencePlayer* p = gAmbiencePlayer;
    if (!p)
        return;
    // Pending events are dropped first so only the stops below run in the two updates.
    restart_queue(p);
    for (u32 i = 0; i < p->trackCount; ++i)
        if (p->tracks[i].state != AMB_TRACK_STOPPED)
            amb_stop_track(p, i);
    snd_update();
    snd_update();
    // Emitters still in range start their tracks again in those updates:
    // nothing may go on pointing at the tracks about to be freed.
    amb_notes_stop_track(p, nullptr);
    restart_queue(p);
    amb_unload_instruments(p);
    free_tracks(p);
    // The emitters go along with the tracks they would start.
    gAmbienceBank.emitterCount = 0;
}
