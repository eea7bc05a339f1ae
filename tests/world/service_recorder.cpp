/*
 * Replaces the audio, render and game-flow service functions with recording lambdas for as long as
 * a ServiceRecorder lives. Each lambda writes its call's name and arguments as one line appended
 * to gServiceCalls. The three ServiceScope members hold the service tables; the constructor clears
 * the record first and then fills in each entry. The effect-play and channel-search calls return
 * gRecordedChannel, so a test chooses the channel the code under test gets back.
 */
#include "tests/world/service_recorder.h"

#include <cstdarg>
#include <cstdio>

// The printf format attribute lets the compiler check each record call's format against its
// arguments.
static void record(const char* format, ...) __attribute__((format(printf, 1, 2)));

static void record(const char* format, ...)
{
    // vsnprintf cuts a longer line at 159 characters and still ends it with a terminator.
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    gServiceCalls.emplace_back(line);
}

ServiceRecorder::ServiceRecorder()
{
    recorder_reset();
    // Narrowed to i8, the type these calls return for a channel; the default -1 means that no
    // channel was found.
    audio_->snd_play_effect = [](Strat*, u8 effect, u32 flags) {
        record("play %u flags %u", effect, flags);
        return static_cast<i8>(gRecordedChannel);
    };
    audio_->snd_find_channel = [](Strat*, u8 effect) {
        record("find %u", effect);
        return static_cast<i8>(gRecordedChannel);
    };
    audio_->snd_stop_owner_effects = [](Strat*, i8 channel) { record("stop %d", channel); };
    audio_->snd_set_channel_volume = [](Strat*, i8 channel, u16 volume) { record("volume %d %u", channel, volume); };
    audio_->snd_set_channel_distance = [](Strat*, i8 channel, i32 min_distance, i32 max_distance) {
        record("distance %d %d %d", channel, min_distance, max_distance);
    };
    audio_->snd_set_channel_pitch = [](Strat*, i8 channel, i32 pitch) { record("pitch %d %d", channel, pitch); };
    audio_->snd_set_channel_pitch_offset = [](Strat*, i8 channel, i16 offset) {
        record("pitch offset %d %u", channel, offset);
    };
    audio_->stream_play_music = [](i32 track, i32) { record("music %d", track); };
    audio_->stream_stop_music = [] { record("stop music"); };
    audio_->stream_stop_speech = [](i32 handle) { record("stop speech %d", handle); };
    // Only the first three words of the position are recorded.
    audio_->stream_set_speech_position = [](i32 handle, const i32* p) {
        record("speech at %d %d %d %d", handle, p[0], p[1], p[2]);
    };
    render_->screen_start_transition = [](i32 kind) { record("transition %d", kind); };
    render_->screen_tint_on = [] { record("tint on"); };
    render_->screen_tint_off = [] { record("tint off"); };
    render_->screen_set_tint = [](i32 r, i32 g, i32 b, i32 a) { record("tint %d %d %d %d", r, g, b, a); };
    render_->world_apply_region = [](u32 arg) { record("apply region %u", arg); };
    game_->save_count_collected = [] { record("count collected"); };
    game_->front_draw_slot_summary = [](i32 slot) { record("slot summary %d", slot); };
}
