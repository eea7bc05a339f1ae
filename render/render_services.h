#pragma once
// What the engine calls of renderer parts that are not built yet. The
// bodies in render/pending.cpp are temporary.
#include "platform/plat_types.h"

// Resets the world frame's view state before a level loads and at shut-down.
void world_reset_view_state();
// Starts screen transition `kind` (0..12; 1 fades out, 2 fades in).
void screen_start_transition(i32 kind);
// True while a transition has a step function (fade-outs keep theirs, so a
// screen faded to black counts as running).
bool screen_transition_running();

// The frame: clear the target (to the clear colour, or black), draw the
// world and the ordering table (false when drawing failed), present.
void render_clear();
void render_clear_black();
bool render_frame();
void render_present();
// Empties the ordering table's buckets.
void otable_clear();
// Queues the running screen transition's overlays.
void screen_draw_overlays();
// Ends the running transition: done, no step function.
void screen_transition_stop();
// A full-screen picture: load it (false when it cannot be read), copy it to
// the frame, free it.
bool pic_load(const char* file);
void pic_show();
void pic_free();
// The world camera's near plane, in world units.
extern float gWorldNear;
// The level's light list and the player's, made once at start-up.
void light_lists_create();

// The one camera: angles in radians, position in world units (z negated),
// the near and far planes, the field of view and the projection centre's
// offsets. Made at start-up by the application shell.
struct Camera {
    float pitch;
    float yaw;
    float roll;
    float x;
    float y;
    float z;
    float near_plane;
    float far_plane;
    float fov;
    float centre_x;
    float centre_y;
};
static_assert(sizeof(Camera) == 44);
// Null when start-up could not allocate it.
extern Camera* gCamera;
