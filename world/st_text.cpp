// Strat commands of the dialogue text boxes. The text number is the word
// after the instruction; a number past the level's text table is skipped
// and the command does nothing.
#include "world/level.h"
#include "world/textbox.h"
#include "world/vm_ops.h"

namespace {

// The inline text number, or -1 when the level has no such text.
i64 text_number(Strat* s)
{
    u32 n = vm_fetch(s);
    if (s->runFlags & RUN_HALT)
        return -1;
    return n < gLevelTextCount ? static_cast<i64>(n) : -1;
}

}  // namespace

void stShowText(Strat* s)
{
    i64 n = text_number(s);
    if (n < 0)
        return;
    gTextBox.state = 1;
    gTextBox.readingTime = 1;  // on: the layout sets the real time
    if (gPagedTextBox.state == 0)
        gTextAutoAdvance = 1;
    textbox_open(&gTextBox, s, static_cast<u32>(n));
}

void stShowPagedText(Strat* s)
{
    i64 n = text_number(s);
    if (n < 0)
        return;
    gPagedTextBox.state = 2;
    gPagedTextBox.readingTime = 0;
    gTextAutoAdvance = 0;
    textbox_open(&gPagedTextBox, s, static_cast<u32>(n));
}

void stCloseText(Strat*) { gTextBox.state = 0; }
void stClosePagedText(Strat*) { gPagedTextBox.state = 0; }
