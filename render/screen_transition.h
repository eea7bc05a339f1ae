#pragma once
// Screen transitions: fades to and from black, a slow fade that widens the
// lens, and an iris wipe, each a small state machine stepped once per tick;
// the overlay pass queues the fade quad, the tint quad and the iris ring on
// the ordering table's front at the start of each frame.
#include "platform/plat_types.h"

struct ScreenTransition {
    i32 counter;
    i32 speed;
    i32 tint_green;
    i32 tint_blue;
    i32 tint_red;
    i32 tint_alpha;
    void (*step)();  // null when idle
    u32 done;
    u32 fade_on;
    u32 wipe_on;
    u32 fade_colour;  // 0xAARRGGBB
    u32 tint_on;
};
extern ScreenTransition gScreenTransition;

// One row per kind 0..12; kinds above run on as kinds 5 and 6 do.
struct ScreenTransitionKind {
    void (*step)();   // null: the running step goes on
    i32 counter;      // with the step
    i32 speed;        // -1: unchanged
    bool sound_fade;
    i32 fade_target;  // master volume fade, 0..4096
    i16 fade_step;
};
constexpr i32 kTransitionKinds = 13;
extern const ScreenTransitionKind gScreenTransitionKinds[kTransitionKinds];

void screen_start_transition(i32 kind);
// One tick; with Fades off the transition runs to its end at once.
void screen_update_transition();
i32 screen_get_transition_done();
bool screen_is_transition_done();
// True while a step runs (a finished fade-out keeps its step: still black).
bool screen_transition_running();
void screen_transition_stop();
// Queues what the transition and the tint show this frame.
void screen_draw_overlays();
// A black full-screen quad of `alpha`, where the device shades with alpha.
void screen_draw_dim(i32 alpha);
void screen_tint_on();
void screen_tint_off();
// Four 20.12 values: red, green, blue and alpha in their integer parts.
void screen_set_tint(i32 red, i32 green, i32 blue, i32 alpha);
