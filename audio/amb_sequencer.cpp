// The sequence reader and the tracks. Every read is bounded by the track's
// data: an event cut short ends the data and performs nothing, meta events
// and system-exclusive messages are skipped by their lengths, and the
// set-up scan stops at the data's end.
#include "audio/amb_sequencer.h"

namespace {
constexpr u32 kSequenceHead = 13;
constexpr u8 kMeta = 0xFF;
constexpr u8 kEndOfTrack = 0x2F;
constexpr u8 kTempo = 0x51;
constexpr u8 kLoopController = 99;
constexpr u8 kDataController = 6;
constexpr u8 kLoopStart = 20;
constexpr u8 kLoopJump = 30;

struct Cursor {
    const u8* at;
    const u8* end;
    bool ok;
};

// Past the end it returns 0 and clears ok, so a cut-short event reads as zeros and is then thrown
// away whole.
u8 next(Cursor* c)
{
    if (c->at >= c->end) {
        c->ok = false;
        return 0;
    }
    return *c->at++;
}

// A variable-length number of at most four bytes.
u32 vlq(Cursor* c)
{
    // Seven bits per byte, the high bit set on all but the last: 0x81 0x00 gives 128; a number
    // needing a fifth byte fails instead.
    u32 v = 0;
    for (int i = 0; i < 4; ++i) {
        u8 b = next(c);
        v = v << 7 | (b & 0x7F);
        if (!(b & 0x80))
            return v;
    }
    c->ok = false;
    return 0;
}

void skip(Cursor* c, u32 n)
{
    // A length longer than what remains moves the cursor to the end and fails.
    if (u64(c->end - c->at) < n) {
        c->ok = false;
        c->at = c->end;
        return;
    }
    c->at += n;
}

const u8* data_end(const AmbienceTrack* t)
{
    return t->data + t->length;
}

u32 be32(const u8* p)
{
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}

void jump_to_loop(AmbienceTrack* t)
{
    // Running status and tick return to their values at the loop start, so the events after the
    // loop point read and time as they did the first time.
    t->cursor = t->loop;
    t->status = t->loopStatus;
    t->tick = t->loopTick;
}

bool is_loop_jump(const AmbEvent& e)
{
    // Controller 99 or 6 with value 30 jumps while playing.
    return e.kind == AMB_EVENT_CHANNEL && (e.status & 0xF0) == 0xB0 &&
           (e.data1 == kLoopController || e.data1 == kDataController) && e.data2 == kLoopJump;
}
}

bool amb_track_read_event(AmbienceTrack* t, AmbEvent* e)
{
    Cursor c{t->cursor, data_end(t), true};
    if (c.at >= c.end)
        return false;
    AmbEvent out{};
    out.delta = vlq(&c);
    u16 status = t->status;
    u8 b = next(&c);
    if (b == kMeta) {
        out.kind = AMB_EVENT_META;
        out.status = next(&c);
        // A meta event's length is one byte; for tempo, body bytes 0 and 2 are kept in data1 and
        // data2.
        u8 length = next(&c);
        const u8* body = c.at;
        skip(&c, length);
        if (c.ok && out.status == kTempo && length >= 3) {
            out.data1 = body[0];
            out.data2 = body[2];
        }
        // Meta and system-exclusive events clear running status, so a data byte after them takes
        // status 0.
        status = 0;
    } else if (b == 0xF0 || b == 0xF7) {
        out.kind = AMB_EVENT_META;
        out.status = b;
        skip(&c, vlq(&c));
        status = 0;
    } else {
        out.kind = AMB_EVENT_CHANNEL;
        // A data byte in place of a status byte reuses the previous status.
        if (b & 0x80) {
            status = b;
            out.data1 = next(&c);
        } else {
            out.data1 = b;
        }
        out.status = u8(status);
        u8 kind = out.status & 0xF0;
        // Program change and channel pressure carry one data byte; all others carry two.
        if (kind != 0xC0 && kind != 0xD0)
            out.data2 = next(&c);
    }
    if (!c.ok) {
        // A cut-short event ends the data: the cursor moves to the end while tick and status stay
        // as they were.
        t->cursor = data_end(t);
        return false;
    }
    t->cursor = c.at;
    t->status = status;
    t->tick += out.delta;
    *e = out;
    return true;
}

bool amb_track_peek_delta(const AmbienceTrack* t, u32* delta)
{
    Cursor c{t->cursor, data_end(t), true};
    if (c.at >= c.end)
        return false;
    *delta = vlq(&c);
    return c.ok;
}

void amb_track_rewind(AmbienceTrack* t)
{
    for (AmbienceChannel& ch : t->channels)
        amb_channel_reset(&ch);
    t->cursor = t->data;
    t->status = 0;
    t->tick = 0;
    t->loopEnd = t->setupLoopEnd;
}

u32 amb_track_init(AmbienceTrack* t, const u8* sequence, u32 available)
{
    *t = AmbienceTrack{};
    if (available < kSequenceHead)
        return available;
    // Header bytes 2..3 and the length at 9..12 are big-endian; the data follows the 13 header
    // bytes, its length cut to what the item holds.
    t->header = i16(sequence[2] << 8 | sequence[3]);
    u32 length = be32(sequence + 9);
    if (length > available - kSequenceHead)
        length = available - kSequenceHead;
    t->data = t->cursor = t->loop = sequence + kSequenceHead;
    t->length = length;
    u32 end = AMB_NO_LOOP_END;
    AmbEvent e{};
    for (;;) {
        // The loop end is the tick reached before the jump event's delta is added; the loop start
        // is the position just after the start event.
        u32 before = t->tick;
        if (!amb_track_read_event(t, &e))
            break;
        if (e.kind == AMB_EVENT_META && e.status == kEndOfTrack)
            break;
        if (e.kind != AMB_EVENT_CHANNEL || (e.status & 0xF0) != 0xB0 || e.data1 != kLoopController)
            continue;
        if (e.data2 == kLoopStart) {
            t->loop = t->cursor;
            t->loopStatus = t->status;
            t->loopTick = t->tick;
        } else if (e.data2 == kLoopJump) {
            end = before;
            break;
        }
    }
    t->setupLoopEnd = end;
    // The scan moved cursor, tick and status; rewinding puts them back for playback.
    amb_track_rewind(t);
    return kSequenceHead + length;
}

bool amb_track_schedule_next(AmbienceTrack* t, u32* delay)
{
    u32 d = 0;
    if (!amb_track_peek_delta(t, &d))
        return false;
    // With a loop end of 100, tick 90 and a next delta of 10, 100 >= 100 sends the cursor to the
    // loop start, while the delay of 10 still comes from the event peeked before the jump.
    if (u64(t->tick) + d >= t->loopEnd) {
        // A loop end set only by an end-of-track event is used once and then cleared.
        if (t->setupLoopEnd == AMB_NO_LOOP_END)
            t->loopEnd = AMB_NO_LOOP_END;
        jump_to_loop(t);
    }
    *delay = d;
    return true;
}

void amb_track_perform(AmbiencePlayer* p, AmbienceTrack* t, const AmbEvent& e)
{
    if (e.kind == AMB_EVENT_META) {
        if (e.status == kEndOfTrack)
            t->loopEnd = t->tick;
        return;
    }
    u8 channel = e.status & 15;
    AmbienceChannel* c = &t->channels[channel];
    switch (e.status & 0xF0) {
    case 0x80:
        amb_note_off(p, t, e.data1, channel);
        break;
    case 0x90:
        // A note-on with velocity 0 is a release.
        if (e.data2 == 0)
            amb_note_off(p, t, e.data1, channel);
        else
            amb_note_on(p, t, e.data1, e.data2, channel);
        break;
    case 0xB0:
        if (is_loop_jump(e)) {
            jump_to_loop(t);
        } else if (e.data1 == 7 || e.data1 == 11) {
            c->volume = e.data2;
            amb_notes_volume(p, t, channel);
        } else if (e.data1 == 10) {
            c->pan = i8(e.data2);
            amb_notes_volume(p, t, channel);
        } else if (e.data1 == 16) {
            c->priority = e.data2;
        }
        break;
    case 0xC0:
        amb_channel_set_program(p, t, e.data1, channel);
        break;
    case 0xE0:
        c->bend = amb_bend(e.data1, e.data2);
        amb_notes_bend(p, t, channel);
        break;
    default:
        break;
    }
}
