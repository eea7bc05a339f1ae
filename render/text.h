#pragma once
// Font text on the 512 x 240 overlay: strings laid out in seven alignment
// modes (squeezed to fit the screen's right edge), drawn glyph by glyph from
// the level font (gFontGlyphs) as overlay quads; menu items with the
// selected item's pulsing grey; and a small inline markup.
#include "platform/plat_types.h"

// The selected menu item's grey: 112..192, stepping by 3 at most once per
// frame (the mode frame allows each step).
struct MenuPulse {
    u32 level;      // starts at 128
    u32 direction;  // 0 falling, 1 rising
    u32 step;       // set once per frame, cleared when the pulse steps
};
extern MenuPulse gMenuPulse;

// Sum of the glyph advances, a space counting 10.
i32 text_width(const char* s);
// 3 for '#', 10 for a space, else the glyph's advance.
i32 text_char_width(char c);
// Modes: 0 centred in A, 1 centred in the rightmost A units, 2 left at x
// (squeezed so it ends at the screen's right edge), 3 right-aligned at x,
// 4 centred 96 to the right, 5 centred on x, 6 left at x.
void text_print(const char* s, i32 y, i32 r, i32 g, i32 b, i32 area, i32 mode, i32 x);
void text_print_centred(const char* s, i32 y, i32 grey);
void text_print_centred_grey(const char* s, i32 y);
// Mode m: 0 left at x (squeezed), 1 right-aligned at x.
void text_print_at(const char* s, i32 y, i32 m, i32 x, i32 r, i32 g, i32 b);
void text_print_menu_item_centred(const char* s, i32 y, i32 index, i32 selected);
void text_print_menu_item_right(const char* s, i32 y, i32 index, i32 selected, i32 area);
void text_print_menu_item(const char* s, i32 y, i32 index, i32 selected, u32 flags, i32 x);
// '=' turns the following text red up to the character after a ':', '#'
// and the three characters after it are skipped; at most `count` steps.
void text_print_markup(const char* s, i32 x, i32 y, i32 grey, u32 count);
void text_print_markup_grey(const char* s, i32 x, i32 y);
// The mode frame: the pulse may step once more.
void menu_pulse_allow_step();
// The pulse's grey for this frame, stepping it when allowed.
u32 menu_pulse_grey();
