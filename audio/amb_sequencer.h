#pragma once
// The ambience tracks: the event reader, set-up, scheduling and what each
// event does; and the player that runs them by its event queue.
#include "audio/amb_player.h"

constexpr u8 AMB_EVENT_CHANNEL = 15;
constexpr u8 AMB_EVENT_META = 16;

struct AmbEvent {
    u32 delta;
    u8 kind;
    u8 status; // a meta event's type
    u8 data1;
    u8 data2;
};

// Reads the event at the cursor; false (the cursor at the end, nothing to
// perform) when the data end or the event is cut short.
bool amb_track_read_event(AmbienceTrack* t, AmbEvent* e);
bool amb_track_peek_delta(const AmbienceTrack* t, u32* delta);
// Sets a track up on the sequence at `sequence` (`available` bytes to the
// item's end); returns the bytes it took.
u32 amb_track_init(AmbienceTrack* t, const u8* sequence, u32 available);
// Channels reset, cursor, tick and running status back to the start, and
// the loop end back to the one found at set-up.
void amb_track_rewind(AmbienceTrack* t);
// The delay in sequence ticks to the next event, after a loop jump when it
// reaches the loop end; false at the end of the data.
bool amb_track_schedule_next(AmbienceTrack* t, u32* delay);
void amb_track_perform(AmbiencePlayer* p, AmbienceTrack* t, const AmbEvent& e);

// Player event codes.
constexpr u16 AMB_EV_STOP = 0;
constexpr u16 AMB_EV_START = 2;
constexpr u16 AMB_EV_VOLUME = 3;
constexpr u16 AMB_EV_MARKER = 8;
constexpr u16 AMB_EV_STEP = 14;

constexpr u32 AMB_QUEUE_NODES = 48;
constexpr u32 AMB_PERIOD = 30;
constexpr u32 AMB_UNITS_PER_TICK = 2;

extern AmbiencePlayer* gAmbiencePlayer;

bool amb_player_init(AmbiencePlayer* p, SoundManager* m);
// Makes gAmbiencePlayer on `m`; false when it cannot.
bool amb_start_player(SoundManager* m);
void amb_free_player();
void amb_player_free(AmbiencePlayer* p);
void amb_player_tick(void* player);
// Sets up `count` tracks on the sequence item (its 6 header bytes first).
void amb_create_tracks(AmbiencePlayer* p, const u8* item, u32 size, u32 count);
void amb_start_track(AmbiencePlayer* p, u32 n);
void amb_stop_track(AmbiencePlayer* p, u32 n);
void amb_set_track_volume(AmbiencePlayer* p, u32 n, i32 volume);
u8 amb_track_is_playing(const AmbiencePlayer* p, u32 n);
// The state the track will have once the starts and stops queued for it
// are performed.
u8 amb_track_queued_state(const AmbiencePlayer* p, u32 n);
void amb_get_track_volume(const AmbiencePlayer* p, u32 n, u16* out);
// Stops every track, runs two sound updates, gives the instrument samples
// back and forgets the tracks.
void amb_stop_unload();
