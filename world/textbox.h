#pragma once
// The two dialogue text boxes on the 512 x 240 overlay: box 1, a caption
// that reads itself out and closes by itself, and box 2, a paged dialogue
// box behind the cutscene bars that turns its pages on a button press.
#include "platform/plat_types.h"

struct Strat;

constexpr u32 kTextBoxLines = 12;
constexpr u32 kTextBoxLineBytes = 64;  // 63 characters and the terminator

struct TextBox {
    u8 state;  // 0 closed, 1 or 2 open (the style), 255 closing
    u8 lineCount;
    u8 firstLine;  // first shown line
    u8 linesPerPage;
    char lines[kTextBoxLines][kTextBoxLineBytes];
    u16 lineX;
    u16 spare;
    i32 x0, x1, top, bottom;
    i32 firstY;  // y of the first shown line
    u32 advance;      // set by the play frame on a button press
    u32 finished;     // 1 once the last page has been shown
    u32 readingTime;  // 0 none; else 4 ticks a character, counted down to 1
    u32 owner;        // Strat address
};
static_assert(sizeof(TextBox) == 812);

constexpr u8 TEXTBOX_CLOSING = 255;

extern TextBox gTextBox;       // box 1
extern TextBox gPagedTextBox;  // box 2
// Set while a caption shows without a dialogue: buttons do not advance the
// boxes and the prompt is hidden.
extern u32 gTextAutoAdvance;
// The speech line the text boxes started; -1 when none.
extern i32 gSpeechLine;

void textbox_reset_all();
void textbox_reset(TextBox* box);
// Lays out text `n` of the level in `box` (whose state and reading time the
// caller has set) and starts its speech line.
void textbox_open(TextBox* box, Strat* owner, u32 n);
void textbox_update_all();
void textbox_update(TextBox* box);
bool textbox_is_markup_char(char c);
// Hexadecimal digits while they last; other letters count as code - 55.
i32 textbox_parse_hex(const char* text);
// True while box 1 or 2 is not closed.
bool textbox_is_open(i32 box);
