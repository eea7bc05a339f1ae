#pragma once
// The effects pass: trails, weather and particles, and the submission rule
// they share with the drop shadows. A primitive is queued on the ordering
// table when the device sorts translucent faces (it has a depth buffer) and
// it blends or is a colour-keyed texture under SortColourKey; otherwise it
// is drawn at once.
#include "core/mat4.h"
#include "raster/tl_vertex.h"
#include "render/prim_flags.h"

struct BlendRow;
struct Texture;
struct TexturePage;

// Trails, then the installed weather drawer, then every active particle.
void fxdraw_particles();
// The four trails as fading ribbons.
void fxdraw_trails();
// The weather drawers the weather command installs as gWeatherDraw.
void fxdraw_weather_streaks();
void fxdraw_weather_flakes();

// Vertices one effect primitive may have: a quad clipped to the view or the
// screen, expanded into a triangle list.
constexpr i32 kFxVertexMax = 54;

// The colour of an effect primitive after the blend mode's adjust routine
// and the brightening rule.
struct FxColour {
    u8 r, g, b, a;
    bool boost;  // a second, additive pass is needed
    bool grey;   // r = g = b
    bool white;  // grey and 255
    u32 diffuse() const { return static_cast<u32>(a) << 24 | static_cast<u32>(r) << 16 | g << 8 | b; }
};
// `adjust_slot` names the slot of gColourAdjustSlots (and the mode handed
// to it); -1 skips the adjustment, leaving alpha 255.
FxColour fxdraw_colour(u8 r, u8 g, u8 b, i32 adjust_slot);

// Whether a primitive of these flags is queued rather than drawn at once;
// `keyed` lets the SortColourKey option queue it too.
bool fxdraw_queues(PrimFlags flags, bool keyed);
// Queues `count` vertices at the depth's bucket, with a second, additive
// node pushed first when `boost` is set; false when the frame pool is
// exhausted (the primitive is dropped).
bool fxdraw_queue(const TlVertex* v, i32 count, i32 page, PrimFlags flags, float depth, u32 layer, bool boost);
// Draws `count` vertices at once, twice with the additive pass when `boost`
// is set. The source stays as it was: each draw works on a fresh copy,
// since a depth-biased draw pulls its vertices in place.
void fxdraw_now(const TlVertex* v, i32 count, i32 page, PrimFlags flags, bool boost);
// Queue or draw by fxdraw_queues.
void fxdraw_submit(const TlVertex* v, i32 count, i32 page, PrimFlags flags, bool keyed, float depth, u32 layer,
                   bool boost);
// A screen quad of four corners, untextured: nothing when all lie beyond
// one screen edge, a fan when all are inside, else the part inside as a
// list.
void fxdraw_submit_screen_quad(const TlVertex v[4], PrimFlags flags, float depth, bool boost);

// A blend row's selectors as primitive flags.
PrimFlags fxdraw_row_flags(const BlendRow& row);

// The four corners of a streak from end 0 to end 1, half a unit of the
// 512 x 240 virtual screen to each side: end 0 twice, then end 1 twice.
// False when both ends lie on one point, which gives no side to widen to.
bool fxdraw_streak_quad(const TlVertex& e0, const TlVertex& e1, TlVertex v[4]);
// A screen rectangle (left, right, top, bottom) at one depth, textured
// with uv (u left, u right, v top, v bottom), cut to the screen with its
// coordinates cut in proportion: four fan vertices in `out`; false when it
// does not overlap the screen.
bool fxdraw_screen_rect(const float rect[4], const float uv[4], float z, float rhw, TlVertex out[4]);
// A view-space quad (corners with their u, v; `any` the OR of their view
// outcodes) clipped to the view when it crosses a plane and projected: the
// fan's vertex count in `out`, 0 when nothing is left.
i32 fxdraw_view_quad(const float corners[4][3], const float us[4], const float vs[4], u32 any, TlVertex* out);

// The bank's texture i, null past the bank.
const Texture* fxdraw_texture(u32 i);
// A texture's page index, -1 for a flat colour or a page past the bank.
i32 fxdraw_texture_page(const Texture& t);
// The built texture coordinates u0, u1, v0, v1.
void fxdraw_texture_uv(const Texture& t, float uv[4]);
// p (x, y, z, 1) through m: x, y, z, w.
void fxdraw_transform(const Mat4& m, float x, float y, float z, float out[4]);
// A view-space point (gViewScaled) projected to the screen: x, y, z, rhw.
void fxdraw_project_view(const float p[3], TlVertex* out);
// A clip-space point projected to the screen.
void fxdraw_project_clip(const float c[4], TlVertex* out);
// Screen outcodes in the bit order of clip_screen_polygon: left, right,
// below the bottom, above the top.
u32 fxdraw_screen_outcode(const TlVertex& v);
