#pragma once
// The credits roll: pages of centred and two-column text that fade in, hold
// and fade out, read from the data folder's credits text.
#include "game/game_services.h"

// One row. Kinds: 0 centred line, 1 heading (value: 0 at y 100, 1 at y 80,
// 2 spacing 20, else the row spacing), 2 two columns at x 32 / 256, 3 two
// columns at x 80 / 304, 4 centred row, 5 end of page, 6 gap of `value`, 7
// end of the roll; above 7 ignored.
struct CreditsEntry {
    const char* text;
    const char* second;  // the right column of kinds 2 and 3
    u32 value;
    u8 kind;
};

constexpr u32 kCreditsMaxRows = 1024;
constexpr u32 kCreditsMaxBytes = 65536;
constexpr i32 kCreditsHold = 150;

extern CreditsEntry gCredits[kCreditsMaxRows];
extern u32 gCreditsCount;
extern u32 gCreditsPage;  // the first row of the page shown
extern i32 gCreditsHold, gCreditsFade, gCreditsFadeStep;
extern u32 gCreditsEnded;

// The credits text: one row a line, "<kind> <fields>": "0 text", "1 value
// text", "2 left|right", "3 left|right", "4 text", "5", "6 gap", "7"; '#'
// starts a comment line. Rows past the table or a file past its size are
// left out; false (no rows) when the file cannot be read.
bool credits_parse(const char* text, u32 size);
bool credits_load(const char* file);
void credits_start();
void credits_draw();
bool credits_roll_ended();
