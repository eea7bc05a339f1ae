// Strat commands that play sound effects with the strat as their owner and
// change the owner's channels. Effect ids and channel indices are plain
// values; volumes, pitches and distances are 20.12.
#include "audio/audio_services.h"
#include "game/game_services.h"
#include "world/strat_cmd.h"
#include "world/vm_ops.h"

static bool in_play_or_demo()
{
    return gGameMode == MODE_PLAY || gGameMode == MODE_DEMO;
}

static u8 pop_effect(Strat* s)
{
    return static_cast<u8>(strat_pop(s));
}

static i8 pop_channel(Strat* s)
{
    return static_cast<i8>(strat_pop(s));
}

static u16 pop_u16(Strat* s)
{
    return static_cast<u16>(st_pop_int(s));
}

// The channel goes on the stack as a plain integer, -1 when nothing played.
void stPlayEffect(Strat* s)
{
    u8 id = pop_effect(s);
    st_push(s, in_play_or_demo() ? gAudio.snd_play_effect(s, id, 0) : -1);
}

// Plays in every game mode, and leaves the mode alone.
void stPlayEffectNoResult(Strat* s)
{
    gAudio.snd_play_effect(s, pop_effect(s), 0);
}

static i8 play_with_volume(Strat* s, u8 id, u16 volume)
{
    i8 ch = gAudio.snd_play_effect(s, id, 0);
    gAudio.snd_set_channel_volume(s, ch, volume);
    return ch;
}

void stPlayEffectVolume(Strat* s)
{
    u16 volume = pop_u16(s);
    u8 id = pop_effect(s);
    st_push(s, gGameMode == MODE_PLAY ? play_with_volume(s, id, volume) : -1);
}

void stPlayEffectVolumeNoResult(Strat* s)
{
    u16 volume = pop_u16(s);
    u8 id = pop_effect(s);
    if (in_play_or_demo())
        play_with_volume(s, id, volume);
}

static i32 play_with_volume_pitch(Strat* s)
{
    u16 offset = pop_u16(s);
    u16 volume = pop_u16(s);
    u8 id = pop_effect(s);
    if (!in_play_or_demo())
        return -1;
    i8 ch = play_with_volume(s, id, volume);
    gAudio.snd_set_channel_pitch_offset(s, ch, offset);
    return ch;
}

void stPlayEffectVolumePitch(Strat* s) { st_push(s, play_with_volume_pitch(s)); }
void stPlayEffectVolumePitchNoResult(Strat* s) { play_with_volume_pitch(s); }

// Unlike the channels pushed by the plays, this one is 20.12.
void stFindEffect(Strat* s)
{
    st_push(s, static_cast<i32>(static_cast<u32>(gAudio.snd_find_channel(s, pop_effect(s))) << 12));
}

void stStopEffect(Strat* s) { gAudio.snd_stop_owner_effects(s, pop_channel(s)); }

void stSetEffectVolume(Strat* s)
{
    u16 volume = pop_u16(s);
    gAudio.snd_set_channel_volume(s, pop_channel(s), volume);
}

void stSetEffectPitch(Strat* s)
{
    i32 pitch = st_pop_int(s);
    gAudio.snd_set_channel_pitch(s, pop_channel(s), pitch);
}

void stSetEffectPitchOffset(Strat* s)
{
    u16 offset = pop_u16(s);
    gAudio.snd_set_channel_pitch_offset(s, pop_channel(s), offset);
}

void stSetEffectDistance(Strat* s)
{
    i32 maximum = st_pop_int(s);
    i32 minimum = st_pop_int(s);
    gAudio.snd_set_channel_distance(s, pop_channel(s), minimum, maximum);
}
