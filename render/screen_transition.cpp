/*
 * Runs one global screen transition at a time. screen_start_transition copies a kind's step
 * function, counter and speed into gScreenTransition and may start a sound fade.
 * screen_update_transition clears both overlay flags and then calls the step once per tick. Each
 * step sets which overlay shows and moves counter by speed. Fade steps turn counter into the black
 * quad's alpha, and wipe steps turn it into the iris radius. screen_draw_overlays later reads
 * those flags and queues the fade quad, the tint quad and the iris, in that order. The tint is
 * separate state, set only by the tint calls.
 */
#include "render/screen_transition.h"

#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/fix_math.h"
#include "display/disp_enum.h"
#include "display/disp_open.h"
#include "raster/tl_vertex.h"
#include "render/camera.h"
#include "render/clip.h"
#include "render/otable.h"
#include "render/render_services.h"
#include "render/sprite.h"

ScreenTransition gScreenTransition;

static i32 clamp_byte(i32 c)
{
    return c < 0 ? 0 : c > 255 ? 255 : c;
}

// Parks a finished fade-out on opaque black. step is kept, so this step runs again every tick and
// screen_transition_running stays true until screen_transition_stop.
static void end_black()
{
    ScreenTransition& t = gScreenTransition;
    t.wipe_on = 0;
    t.done = 1;
    t.fade_on = 1;
    t.fade_colour = 0xFF000000u;
}

static void stop()
{
    gScreenTransition.done = 1;
    gScreenTransition.step = nullptr;
}

static void step_black()
{
    ScreenTransition& t = gScreenTransition;
    t.fade_on = 1;
    t.wipe_on = 0;
    t.done = 1;
    // counter is used directly as alpha; kind 0 starts it at 255, so the screen is opaque black
    // and done on the first tick.
    t.fade_colour = t.counter >= 255 ? 0xFF000000u : static_cast<u32>(clamp_byte(t.counter)) << 24;
}

static void step_fade_out()
{
    ScreenTransition& t = gScreenTransition;
    // For example, kind 1 starts at 1 with speed 16. counter reaches 289 after 18 ticks, and the
    // next tick exceeds 288 and ends black. Ticks with counter above 255 already draw opaque black
    // through the clamp.
    if (t.counter > 2 * t.speed + 256) {
        end_black();
        return;
    }
    t.fade_on = 1;
    t.wipe_on = 0;
    t.fade_colour = static_cast<u32>(clamp_byte(t.counter)) << 24;
    t.counter += t.speed;
}

static void lens_fade()
{
    ScreenTransition& t = gScreenTransition;
    t.fade_on = 1;
    t.wipe_on = 0;
    t.fade_colour = static_cast<u32>(clamp_byte(t.counter)) << 24;
    t.counter += t.speed;
    // The lens follows the same counter: 192 at counter 0 and 128 at counter 128.
    camera_set_lens(192 - (t.counter >> 1));
}

static void step_fade_out_lens()
{
    lens_fade();
    // Unlike step_fade_out, the limit is checked after stepping, so the tick that crosses it still
    // advances counter and the lens.
    if (gScreenTransition.counter > 2 * gScreenTransition.speed + 256)
        end_black();
}

// Half dark is enough to switch; the lens keeps widening meanwhile.
static void step_zoom_fade()
{
    lens_fade();
    // done is set but the step stays, so the fade and lens keep moving after the caller may
    // switch.
    if (gScreenTransition.counter > 128)
        gScreenTransition.done = 1;
}

static void step_wipe_out()
{
    ScreenTransition& t = gScreenTransition;
    t.fade_on = 0;
    t.wipe_on = 1;
    t.counter += t.speed;
    // For kind 9 (counter 0, speed 32), the limit is 320. It is passed on the 11th tick, at 352.
    // By then the iris radius 256 - c is negative.
    if (t.counter > 2 * t.speed + 256)
        end_black();
}

static void step_wipe_in()
{
    ScreenTransition& t = gScreenTransition;
    t.fade_on = 0;
    t.wipe_on = 1;
    t.counter -= t.speed;
    // For kind 10, counter falls from 335 by 32 and stops at or below -64, which happens on the
    // 13th tick at -81. stop() clears step, so the next update draws no overlay.
    if (t.counter <= -2 * t.speed)
        stop();
}

static void step_fade_in()
{
    ScreenTransition& t = gScreenTransition;
    t.fade_on = 1;
    t.wipe_on = 0;
    t.fade_colour = static_cast<u32>(clamp_byte(t.counter)) << 24;
    t.counter -= t.speed;
    // For kind 2, counter falls from 303 by 16 until it is at or below -32, which takes 21 ticks.
    // Negative counters clamp to alpha 0.
    if (t.counter <= -2 * t.speed)
        stop();
}

// Kind 8 fades the sound down like every other fade-out.
const ScreenTransitionKind gScreenTransitionKinds[kTransitionKinds] = {
    {step_black, 255, -1, false, 0, 0},
    {step_fade_out, 1, 16, true, 0, -256},
    {step_fade_in, 303, 16, true, 4096, 256},
    {step_fade_out, 0, 32, true, 0, -512},
    {step_fade_in, 303, 32, true, 4096, 512},
    {nullptr, 0, -1, false, 0, 0},
    {nullptr, 0, -1, false, 0, 0},
    {step_fade_out, 0, 3, true, 0, -128},
    {step_fade_out_lens, 0, 3, true, 0, -128},
    {step_wipe_out, 0, 32, false, 0, 0},
    {step_wipe_in, 335, 32, true, 4096, 512},
    {step_wipe_out, 0, 32, false, 0, 0},
    {step_zoom_fade, 0, 3, false, 0, 0},
};

void screen_start_transition(i32 kind)
{
    ScreenTransition& t = gScreenTransition;
    // done is cleared even for an out-of-range kind or an empty row. Such a call leaves the
    // running step and counter untouched.
    t.done = 0;
    if (kind < 0 || kind >= kTransitionKinds)
        return;
    const ScreenTransitionKind& k = gScreenTransitionKinds[kind];
    if (!k.step)
        return;
    t.step = k.step;
    t.counter = k.counter;
    // Only kind 0 and the empty rows have -1 here, so those keep the previous speed.
    if (k.speed >= 0)
        t.speed = k.speed;
    if (k.sound_fade)
        gAudio.snd_start_fade(k.fade_target, k.fade_step);
}

void screen_update_transition()
{
    ScreenTransition& t = gScreenTransition;
    // Cleared every tick, so when idle no overlay is drawn; a running step sets its flag again.
    t.fade_on = 0;
    t.wipe_on = 0;
    if (!t.step)
        return;
    t.step();
    // Without fades the transition completes within this one update.
    while (!gRenderFeatures.Fades && t.step && !t.done)
        t.step();
}

i32 screen_get_transition_done()
{
    return static_cast<i32>(gScreenTransition.done);
}

bool screen_is_transition_done()
{
    return gScreenTransition.done != 0;
}

bool screen_transition_running()
{
    return gScreenTransition.step != nullptr;
}

void screen_transition_stop()
{
    stop();
}

void screen_tint_on()
{
    ScreenTransition& t = gScreenTransition;
    t.tint_on = 1;
    t.tint_red = t.tint_green = t.tint_blue = t.tint_alpha = 0;
}

void screen_tint_off()
{
    gScreenTransition.tint_on = 0;
}

void screen_set_tint(i32 red, i32 green, i32 blue, i32 alpha)
{
    ScreenTransition& t = gScreenTransition;
    // Shifting right by 12 keeps the integer part of each 20.12 value; tint_colour then keeps its
    // low 8 bits.
    t.tint_red = red >> 12;
    t.tint_green = green >> 12;
    t.tint_blue = blue >> 12;
    t.tint_alpha = alpha >> 12;
}

static bool full_screen_quad(u32 colour)
{
    return sprite_queue_screen_rect(0.0f, 0.0f, gScreenMetrics.fwidth, gScreenMetrics.fheight, colour,
                                    kFlatOverlayFlags) != nullptr;
}

// The tint quad's colour. Half blending adds the source unweighted, so the
// colour is weighted by its alpha here.
static u32 tint_colour()
{
    const ScreenTransition& t = gScreenTransition;
    u32 r = static_cast<u32>(t.tint_red) & 0xFF, g = static_cast<u32>(t.tint_green) & 0xFF;
    u32 b = static_cast<u32>(t.tint_blue) & 0xFF, a = static_cast<u32>(t.tint_alpha) & 0xFF;
    if (gRenderFeatures.HalfBlend)
        r = r * a >> 8, g = g * a >> 8, b = b * a >> 8;
    return a << 24 | r << 16 | g << 8 | b;
}

struct IrisPoint {
    i32 x;
    i32 y;
};

static IrisPoint iris_point(i32 radius, i32 s, i32 k)
{
    // Scales the fixed-point sine and cosine by radius with >> 13, about the centre (256, 120) of
    // a 512 x 240 space. The x offset is widened by half again.
    i32 t = (radius * s) >> 13;
    return IrisPoint{256 + t + (t >> 1), 120 + ((radius * k) >> 13)};
}

static TlVertex clip_vertex(IrisPoint p, u32 colour)
{
    // Maps the 512 x 240 space to clip space: x 0..512 becomes -1..1, y 0..240 becomes 1..-1, and
    // w is 1.
    return TlVertex{static_cast<float>(p.x) / 256.0f - 1.0f, 1.0f - static_cast<float>(p.y) / 120.0f, 0.0f, 1.0f,
                    colour, 0, 0.0f, 0.0f};
}

// Clipped to the four side planes and projected; the list is queued whole.
static bool queue_clip_quad(const TlVertex* quad, PrimFlags flags)
{
    TlVertex list[kClipListMax];
    i32 n = clip_project_polygon(list, quad, 4, 0x0F);
    // A quad wholly outside still counts as success, so the rest of the iris keeps drawing.
    if (n <= 0)
        return true;
    OrderingTableNode* node = otable_alloc_node(n);
    // An allocation failure returns false, which stops draw_iris from queueing further quads.
    if (!node)
        return false;
    TlVertex* v = addr_ptr<TlVertex>(node->vertices);
    for (i32 i = 0; i < n; ++i)
        v[i] = list[i];
    node->flags = flags;
    otable_push(node, 0, 0);
    return true;
}

// The iris: a black ring outside radius 256 - c, softening to clear at
// radius 192 - c. The clipper's output is a triangle list, so these nodes
// are not fans.
static void draw_iris(i32 c)
{
    IrisPoint inner[33], outer[33], soft[33];
    for (i32 i = 0; i <= 32; ++i) {
        // i = 32 is a full turn, and the cosine a quarter turn further:
        // both wrap round the 4096-entry table.
        i32 s = fix_sin((128 * i) & 4095), k = fix_sin((128 * i + 1024) & 4095);
        inner[i] = iris_point(256 - c, s, k);
        // Written with a fixed shift, this is the same as iris_point at radius 512 (512 * s >> 13
        // is s >> 4). It places the outer edge beyond the screen.
        outer[i] = IrisPoint{256 + (s >> 4) + ((s >> 4) >> 1), 120 + (k >> 4)};
        // Once c reaches 192 the soft radius would be zero or negative, so the soft edge collapses
        // to the centre.
        soft[i] = c >= 192 ? IrisPoint{256, 120} : iris_point(192 - c, s, k);
    }
    constexpr u32 kBlack = 0xFF000000u;
    for (i32 i = 0; i < 32; ++i) {
        const TlVertex ring[4] = {clip_vertex(inner[i], kBlack), clip_vertex(inner[i + 1], kBlack),
                                  clip_vertex(outer[i + 1], kBlack), clip_vertex(outer[i], kBlack)};
        if (!queue_clip_quad(ring, kFlatOverlayFlags & ~PRIM_FAN))
            return;
        const TlVertex edge[4] = {clip_vertex(inner[i], kBlack), clip_vertex(soft[i], 0),
                                  clip_vertex(soft[i + 1], 0), clip_vertex(inner[i + 1], kBlack)};
        // The edge quad fades from black at the inner ring to alpha 0 at the soft ring, using its
        // own flags with the fan bit cleared.
        if (!queue_clip_quad(edge, 0x5063u & ~PRIM_FAN))
            return;
    }
}

void screen_draw_overlays()
{
    const ScreenTransition& t = gScreenTransition;
    // With Fades off nothing is drawn; screen_update_transition has already run the transition to
    // its end.
    if (!(t.fade_on || t.wipe_on || t.tint_on) || !gRenderFeatures.Fades)
        return;
    // The order is fade, tint, then iris. A failed node allocation skips everything after it.
    if (t.fade_on && !full_screen_quad(t.fade_colour))
        return;
    if (t.tint_on && !full_screen_quad(tint_colour()))
        return;
    if (t.wipe_on)
        draw_iris(t.counter);
}

void screen_draw_dim(i32 alpha)
{
    if (gDeviceCaps[CAP_ALPHA_SHADE])
        full_screen_quad((static_cast<u32>(alpha) & 0xFF) << 24);
}
