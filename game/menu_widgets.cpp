// The menus' two drawn widgets: the arrows beside a left/right row and the
// value slider, as flat triangles on the nearest bucket of the ordering
// table, from the frame pool.
#include "game/menu.h"

#include "core/addr_space.h"
#include "display/disp_open.h"
#include "raster/tl_vertex.h"
#include "render/render_services.h"

namespace {

// Builds the menu arrows and the value slider as flat triangles laid out in a 512 x 240 menu space
// that is scaled to the current screen. Each coordinate is scaled and then truncated to whole
// pixels before the triangles are built, so the widgets snap to integer positions. Every triangle
// goes through menu_queue_triangle, which takes a node from the ordering table and pushes it.
constexpr u32 kArrowFlags = 0x69;
constexpr u32 kSliderFlags = 0x61;
constexpr u32 kRampDark = 0xB48C00;
constexpr u32 kRampLight = 0xFFD74A;
constexpr u32 kKnobColour = 0x303080;

struct MenuPoint {
    i32 x;
    i32 y;
    u32 colour;
};

// The factor from the 512-wide menu space to the screen: a 1024-wide screen gives 2.0.
// menu_scale_y does the same with the 240-high space.
float menu_scale_x()
{
    return static_cast<float>(gScreenMetrics.width) / 512.0f;
}

float menu_scale_y()
{
    return static_cast<float>(gScreenMetrics.height) / 240.0f;
}

// One triangle on layer 0, bucket 0; dropped when the pool is exhausted.
void menu_queue_triangle(const MenuPoint (&p)[3], u32 flags)
{
    OrderingTableNode* node = gRender.otable_alloc_node(3);
    if (!node)
        return;
    // The node's vertex field is an address resolved through addr_ptr, and a null result drops the
    // triangle as well.
    auto* v = addr_ptr<TlVertex>(node->vertices);
    if (!v)
        return;
    for (u32 i = 0; i < 3; i++)
        v[i] = TlVertex{static_cast<float>(p[i].x), static_cast<float>(p[i].y), 0.0f, 1.0f, p[i].colour, 0, 0.0f, 0.0f};
    node->flags = flags;
    gRender.otable_push(node, 0, 0);
}

}  // namespace

// The left arrow's tip points left and sits s past the row's left edge at centre_x - (half_width +
// 2). The right arrow's tip sits s past centre_x + half_width + 6. With sx = 1, centre_x 256 and
// half_width 40, the edges are at 214 and 302, and each arrow is 16 units tall around top = y - 4.
void menu_draw_arrows(i32 y, u32 colour, i32 half_width, i32 centre_x)
{
    float sx = menu_scale_x();
    float sy = menu_scale_y();
    i32 s = static_cast<i32>(8.0f * sx);
    i32 left = static_cast<i32>(centre_x * sx - (half_width + 2) * sx);
    i32 top = static_cast<i32>((y - 4) * sy);
    i32 right = static_cast<i32>((half_width + 6) * sx + centre_x * sx);
    menu_queue_triangle({{left - s, top, colour}, {left, top - s, colour}, {left, top + s, colour}}, kArrowFlags);
    menu_queue_triangle({{right + s, top, colour}, {right, top + s, colour}, {right, top - s, colour}}, kArrowFlags);
}

// The third argument is ignored. x is the slider's right end, and the ramp spans 200 menu units to
// its left and 15 units down from y - 10. The knob sits at the value's fraction of
// minimum..maximum along that span: with x 400, sx 1 and value 5 in 0..10, knob = 100 + 400 - 200
// = 300.
void menu_draw_slider(i32 y, i32 x, i32, float value, float minimum, float maximum)
{
    float sx = menu_scale_x();
    float sy = menu_scale_y();
    i32 top = static_cast<i32>((y - 10) * sy);
    i32 right = static_cast<i32>(x * sx);
    i32 width = static_cast<i32>(200.0f * sx);
    i32 bottom = top + static_cast<i32>(15.0f * sy);
    i32 knob = static_cast<i32>(static_cast<float>(static_cast<i32>((value - minimum) / (maximum - minimum) * sx * 200.0f)) +
                                static_cast<float>(right) - 200.0f * sx);
    // The knob is an inverted triangle 6 pixels wide along the top edge, unscaled, with its tip on
    // the bottom edge.
    menu_queue_triangle({{knob - 3, top, kKnobColour}, {knob + 3, top, kKnobColour}, {knob, bottom, kKnobColour}},
                        kSliderFlags);
    // The ramp is a right triangle that is thin at the left and full height at the right, shaded
    // from kRampDark at the bottom-left to kRampLight along the right edge.
    menu_queue_triangle({{right - width, bottom, kRampDark}, {right, top, kRampLight}, {right, bottom, kRampLight}},
                        kSliderFlags);
}
