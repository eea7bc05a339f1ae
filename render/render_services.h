#pragma once
// What the other subsystems and the application call of the renderer, as
// one table of functions, and the renderer state they read. The renderer
// fills the table with its own functions; a test may put a recording
// function in place of any entry for as long as it runs
// (tests/fixtures/service_scope.h).
#include "core/mat4.h"
#include "platform/plat_types.h"
// The renderer's records that the level loader fills and the world reads:
// animations, font glyphs, lights, models, raw images, the texture bank;
// and the map select's tile-pack images.
#include "render/anim.h"
#include "render/font_glyph.h"
#include "render/light.h"
#include "render/model.h"
#include "render/otable.h"
#include "render/rimg.h"
#include "render/texbank.h"
#include "render/tile_pack.h"

struct PlatSurface;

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
// Set by the graphics option screens; the next frame reconfigures the
// device, rebuilds the textures when asked and resets the draw states.
extern u8 gRenderPending;

// The light that follows the player; the world frame makes a new one when
// it is null.
extern Light* gPlayerLight;
// The frame's draw range (20.12).
extern i32 gDrawRange;
// The zone height override that scripts set.
extern u32 gZoneHeightOverride;
// The world camera's near plane, in world units.
extern float gWorldNear;
// The frame's view-projection matrix, world to clip space (row vectors); the
// sound listener faces along its third row.
extern Mat4 gViewProj;

// The map select's eight level groups: where each lies on the map picture
// (x, y) and the picture's zoom there (256 = 1.0). The tile pack's group
// pictures are drawn at these places.
struct MapLevelPlace {
    i32 x;
    i32 y;
    i32 zoom;
    char name[12];
};
constexpr u32 kMapLevels = 8;
extern const MapLevelPlace gMapLevelPlaces[kMapLevels];
// The zoom the map select's tile-pack draws are scaled by (256 = 1.0),
// written by the map select screen.
extern i32 gMapZoom;

struct RenderServices {
    // Parses the loaded texture chunk image and builds the bank's surfaces;
    // false when there is no image or the parse fails.
    bool (*texbank_parse)();
    // Frees the parsed records; the chunk image stays.
    void (*texbank_free)();
    // Creates a surface for each raw image; true when every image got one.
    bool (*rimg_upload)();
    // Releases the raw images' surfaces; the records stay in the arena.
    void (*rimg_free)();
    // Applies the current map region's scene settings.
    void (*world_apply_region)(u32 arg);
    // Resets the world frame's view state before a level loads and at shut-down.
    void (*world_reset_view_state)();
    // Remembers the current map region.
    void (*world_save_region)();
    void (*camera_set_lens)(i32 lens);

    // Starts screen transition `kind` (0..12; 1 fades out, 2 fades in).
    void (*screen_start_transition)(i32 kind);
    // True while a transition has a step function (fade-outs keep theirs, so a
    // screen faded to black counts as running).
    bool (*screen_transition_running)();
    // 0 while a screen transition runs.
    i32 (*screen_get_transition_done)();
    // The full-screen tint: on (black, alpha 0), off, and its colour from four
    // 20.12 values whose integer parts are red, green, blue and alpha.
    void (*screen_tint_on)();
    void (*screen_tint_off)();
    void (*screen_set_tint)(i32 red, i32 green, i32 blue, i32 alpha);

    // The weather drawers that the weather command installs as the draw
    // callback: drops as streaks (with splashes) or as flakes.
    void (*fxdraw_weather_streaks)();
    void (*fxdraw_weather_flakes)();

    // Font text on the 512 x 240 overlay: a line with its markup at grey 128,
    // and a menu item (mode flags bit 0; selected items grey 128 with flags bit
    // 2, else the pulse grey; others 64; all 32 when `selected` is -1).
    void (*text_print_markup_grey)(const char* s, i32 x, i32 y);
    void (*text_print_menu_item)(const char* s, i32 y, i32 index, i32 selected, u32 flags, i32 x);
    // A menu item right-aligned in an area `width` wide, lit when `selected`
    // equals `index`.
    void (*text_print_menu_item_right)(const char* s, i32 y, i32 index, i32 selected, i32 width);
    // Queues a flat half-transparent rectangle on the overlay; the node or null.
    void* (*sprite_queue_translucent_rect)(i32 x0, i32 x1, i32 y0, i32 y1, i32 red, i32 green, i32 blue);

    // The frame: clear the target (to the clear colour, or black), draw the
    // world and the ordering table (false when drawing failed), present (the
    // flip's result, PLAT_OK when shown).
    void (*render_clear)();
    void (*render_clear_black)();
    bool (*render_frame)();
    u32 (*render_present)();
    // Copies a screen-sized picture into the frame (black when there is none
    // or the copy fails), ready for render_present.
    void (*render_blit_backdrop)(PlatSurface* surface);
    // Empties the ordering table's buckets.
    void (*otable_clear)();
    // Queues the running screen transition's overlays.
    void (*screen_draw_overlays)();
    // Ends the running transition: done, no step function.
    void (*screen_transition_stop)();
    // A full-screen picture: load it (false when it cannot be read), copy it to
    // the frame (positive when it was copied), free it.
    bool (*pic_load)(const char* file);
    i32 (*pic_show)();
    void (*pic_free)();
    // Makes the region remembered at the level's start current again and
    // applies it (a level replayed in place).
    void (*world_restore_region)();
    // From the camera's cell: the visible zones, the zone height and each
    // active strat's zone flag (the play frame, around its ticks).
    void (*zone_update_visibility)();

    // What a mode's start sets up: the device from the render options (1
    // when the texture pages must be rebuilt), the ordering table's mode bits
    // and depth range, the draw states, the sprite clip, and no animation
    // stream playing.
    u32 (*render_configure)();
    void (*otable_setup)(u32 bit0, u32 bit1, float near_depth, float far_depth);
    void (*render_reset_states)();
    void (*sprite_reset_clip)();
    void (*anim_stream_stop)();
    // One tick of the running screen transition.
    void (*screen_update_transition)();
    // The selected menu item's pulsing grey may step once in this frame.
    void (*menu_pulse_allow_step)();
    // The play frame's texture animations, one step.
    void (*texanim_update)();
    // Font text centred on the overlay at grey 128.
    void (*text_print_centred_grey)(const char* s, i32 y);
    // Draws what the ordering table holds at once, outside the frame (the
    // loading screen), and empties it.
    void (*render_draw_overlay_now)();
    // The colour the frame is cleared to (three bytes, red first).
    void (*render_set_clear_colour)(const u8* rgb);
    // Font text centred on the overlay at `grey`.
    void (*text_print_centred)(const char* s, i32 y, i32 grey);

    // Font text: laid out by `mode` (0 centred in `area`, 1 centred in the
    // rightmost `area` units, 2 left at x squeezed to the screen, 3 right at
    // x, 4 centred 96 right, 5 centred on x, 6 left at x), its width, a
    // pulsing centred menu item, and markup with at most `count` steps.
    void (*text_print)(const char* s, i32 y, i32 r, i32 g, i32 b, i32 area, i32 mode, i32 x);
    i32 (*text_width)(const char* s);
    void (*text_print_menu_item_centred)(const char* s, i32 y, i32 index, i32 selected);
    void (*text_print_markup)(const char* s, i32 x, i32 y, i32 grey, u32 count);
    // A black quad of `alpha` over the screen (pause and menu screens).
    void (*screen_draw_dim)(i32 alpha);
    // The map select's tile pack: load it, draw one image (scale 0 its own
    // size, else scale / gMapZoom) and a level group with its highlighted
    // map picture (-1 none).
    void (*tile_load_pack)(const char* file);
    void (*tile_draw_image)(const TileImage* image, i32 x, i32 y, i32 scale, i32 unused, i32 r, i32 g, i32 b);
    void (*tile_draw_group)(i16 x, i16 y, i16 group, i16 image, i16 highlighted);
    // A bank texture as a HUD sprite: its natural size in virtual units (false
    // when the bank has no such texture on a page), and the sprite stretched
    // over x..x+w, y..y+h with its alpha (255 opaque) and tint or white.
    bool (*sprite_natural_size)(u32 texture, float* w, float* h);
    void (*sprite_draw_element)(u32 texture, float x, float y, float w, float h, u32 alpha, bool tinted, u8 r, u8 g,
                                u8 b);
    // A flat rectangle x..x+width, bottom-height..bottom: flags bit 0 on
    // bucket 1, bit 1 half transparent.
    void (*sprite_draw_flat_rect)(i32 x, i32 bottom, i32 width, i32 height, u8 r, u8 g, u8 b, u32 flags);
    // A node with room for `vertex_count` vertices from the frame pool (null
    // when it is exhausted), and its push at the head of a bucket's list.
    OrderingTableNode* (*otable_alloc_node)(i32 vertex_count);
    void (*otable_push)(OrderingTableNode* node, u32 layer, u32 bucket);
};

extern RenderServices gRender;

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
