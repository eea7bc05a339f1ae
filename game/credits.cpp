// The credits roll. The rows are this game's own credits text, parsed into
// a table once the mode starts; the page walk treats the table's end as the
// end of the roll, so a list without its end rows cannot run past it.
#include "game/credits.h"

#include "core/file_find.h"
#include "core/rd_reader.h"
#include "platform/plat_files.h"
#include "render/render_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Rows in file order, of which gCreditsCount are valid. Their text points into gCreditsText, so
// each parse replaces the text of the rows before it.
CreditsEntry gCredits[kCreditsMaxRows];
u32 gCreditsCount;
u32 gCreditsPage;
i32 gCreditsHold, gCreditsFade, gCreditsFadeStep;
u32 gCreditsEnded;

namespace {

// The parsed text, NUL-separated in place; the rows point into it.
char gCreditsText[kCreditsMaxBytes + 1];

constexpr u8 kPageEnd = 5, kRollEnd = 7;

// A null second column (a kind 2 or 3 row with no '|') draws nothing; the text is grey at the
// current fade.
void column(const char* s, i32 y, i32 x)
{
    if (s)
        gRender.text_print(s, y, gCreditsFade, gCreditsFade, gCreditsFade, 0, 2, x);
}

}  // namespace

bool credits_parse(const char* text, u32 size)
{
    gCreditsCount = 0;
    if (!text)
        return false;
    // Text past kCreditsMaxBytes is dropped and the copy is NUL-ended, so the scan below always
    // stops.
    u32 n = size < kCreditsMaxBytes ? size : kCreditsMaxBytes;
    std::memcpy(gCreditsText, text, n);
    gCreditsText[n] = 0;
    char* line = gCreditsText;
    while (*line && gCreditsCount < kCreditsMaxRows) {
        char* end = std::strchr(line, '\n');
        char* next = end ? end + 1 : line + std::strlen(line);
        if (end)
            *end = 0;
        if (end && end > line && end[-1] == '\r')
            end[-1] = 0;
        // Only lines starting with a digit become rows; '#' lines, blank lines and anything else
        // are skipped.
        if (*line >= '0' && *line <= '9') {
            // strtoul moves line past the number: "1 0 Credits" gives kind 1, then value 0 below,
            // then text "Credits".
            CreditsEntry e{"", nullptr, 0, static_cast<u8>(std::strtoul(line, &line, 10))};
            if (*line == ' ')
                ++line;
            if (e.kind == 1 || e.kind == 6) {
                e.value = static_cast<u32>(std::strtoul(line, &line, 10));
                if (*line == ' ')
                    ++line;
            }
            e.text = line;
            if (e.kind == 2 || e.kind == 3) {
                char* bar = std::strchr(line, '|');
                if (bar) {
                    *bar = 0;
                    e.second = bar + 1;
                }
            }
            gCredits[gCreditsCount++] = e;
        }
        line = next;
    }
    return true;
}

bool credits_load(const char* file)
{
    gCreditsCount = 0;
    const char* path = file ? file_find_path(nullptr, file) : nullptr;
    std::FILE* f = path ? plat_open_read(path, kCreditsMaxBytes) : nullptr;
    if (!f)
        return false;
    ByteReader r;
    rd_init_stream(&r, f);
    u64 left = rd_left(&r);
    u32 size = static_cast<u32>(left < kCreditsMaxBytes ? left : kCreditsMaxBytes);
    // Static storage keeps the 64 KiB buffer off the stack.
    static char buffer[kCreditsMaxBytes];
    bool ok = rd_bytes(&r, buffer, size);
    std::fclose(f);
    return ok && credits_parse(buffer, size);
}

void credits_start()
{
    gCreditsPage = 0;
    gCreditsHold = kCreditsHold;
    gCreditsFade = 0;
    gCreditsFadeStep = 2;
    gCreditsEnded = 0;
    static const u8 kBlack[3] = {0, 0, 0};
    gRender.render_set_clear_colour(kBlack);
    // A missing file leaves no rows, and the first draw then marks the roll ended.
    credits_load("CREDITS.TXT");
    gGameFlow.mode_load_wad(0, 0, 999, 3);
    gRender.screen_start_transition(2);
}

void credits_draw()
{
    // One frame: draw the rows of the current page, step the fade, then count down the hold, fade
    // out and move to the next page.
    i32 y = 32, spacing = 0;
    for (u32 i = gCreditsPage;; ++i) {
        if (i >= gCreditsCount) {
            gCreditsEnded = 1;
            break;
        }
        const CreditsEntry& e = gCredits[i];
        if (e.kind == kPageEnd)
            break;
        switch (e.kind) {
        case 0:
            gRender.text_print_centred(e.text, y, gCreditsFade);
            y += 18;
            break;
        case 1:
            // Heading value 0 or 1 restarts the page at y 100 or 80 with spacing 20. Value 2 keeps
            // y and sets spacing 20, and any other value becomes the spacing. After the heading, y
            // moves 20 for value 2 and 24 otherwise.
            if (e.value <= 1) {
                y = e.value == 0 ? 100 : 80;
                spacing = 20;
            } else {
                spacing = e.value == 2 ? 20 : static_cast<i32>(e.value);
            }
            gRender.text_print_centred(e.text, y, gCreditsFade);
            y += e.value == 2 ? 20 : 24;
            break;
        case 2:
        case 3:
            column(e.text, y, e.kind == 2 ? 32 : 80);
            column(e.second, y, e.kind == 2 ? 256 : 304);
            y += spacing;
            break;
        case 4:
            gRender.text_print_centred(e.text, y, gCreditsFade);
            y += spacing;
            break;
        case 6:
            y += static_cast<i32>(e.value);
            break;
        // This marks the end, but drawing goes on to the page's end row, so rows after it on the
        // same page still show.
        case kRollEnd:
            gCreditsEnded = 1;
            break;
        default:
            break;
        }
    }
    // Fading in at 2 a frame takes 64 frames to reach 128, inside the 150-frame hold that counts
    // down from the page start.
    gCreditsFade += gCreditsFadeStep;
    if (gCreditsFade >= 128) {
        gCreditsFade = 128;
        gCreditsFadeStep = 0;
    }
    if (gCreditsFade < 0)
        gCreditsFade = 0;
    if (gCreditsHold > 0) {
        gCreditsHold--;
        return;
    }
    // After the hold, the page fades out at 2 a frame; the page changes only once the fade is back
    // at 0.
    if (gCreditsFade > 0) {
        gCreditsFadeStep = -2;
        return;
    }
    if (gCreditsEnded)
        return;
    // The next page starts after this page's end row. With no end row the page index passes the
    // table, and the next draw marks the roll ended.
    u32 i = gCreditsPage;
    while (i < gCreditsCount && gCredits[i].kind != kPageEnd)
        ++i;
    gCreditsPage = i + 1;
    gCreditsHold = kCreditsHold;
    gCreditsFadeStep = 2;
}

bool credits_roll_ended()
{
    return gCreditsEnded != 0;
}
