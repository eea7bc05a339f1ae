#pragma once
// What the world calls of renderer parts that are not built yet, and the
// renderer state it reads. The bodies in render/pending.cpp are temporary.
#include "platform/plat_types.h"

struct Light;

// The renderer's feature bytes, derived from the options and the device.
struct RenderFeatures {
    u8 Lighting;
    u8 ColouredLighting;
    u8 Perspective;
    u8 Dither;
    u8 Bilinear;
    u8 Indexed;
    u8 Alpha;
    u8 AlphaGouraud;
    u8 Additive;
    u8 TextureAlpha;
    u8 DepthCue;
    u8 DepthCueLit;
    u8 DepthCueAlpha;
    u8 AlphaColourKey;
    u8 ColourKeyUsable;
    u8 HalfBlend;
    u8 AlphaTestUsable;
    u8 Fades;
};
extern RenderFeatures gRenderFeatures;

// The light that follows the player; the world frame makes a new one when
// it is null.
extern Light* gPlayerLight;

// Parses the loaded texture chunk image and builds the bank's surfaces;
// false when there is no image or the parse fails.
bool texbank_parse();
// Frees the parsed records; the chunk image stays.
void texbank_free();
// Creates a surface for each raw image; true when every image got one.
bool rimg_upload();
// Releases the raw images' surfaces; the records stay in the arena.
void rimg_free();
// Applies the current map region's scene settings.
void world_apply_region(u32 arg);
// Resets the world frame's view state before a level loads and at shut-down.
void world_reset_view_state();

// Starts screen transition `kind` (0..12; 1 fades out, 2 fades in).
void screen_start_transition(i32 kind);
// True while a transition has a step function (fade-outs keep theirs, so a
// screen faded to black counts as running).
bool screen_transition_running();

void camera_set_lens(i32 lens);
// Remembers the current map region.
void world_save_region();
// 0 while a screen transition runs.
i32 screen_get_transition_done();
// The frame's draw range (20.12).
extern i32 gDrawRange;
// The zone height override that scripts set.
extern u32 gZoneHeightOverride;

// --- what the application shell calls ------------------------------------------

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
