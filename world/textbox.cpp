// The dialogue text boxes: cleaning a level text of its markup, word wrap
// into at most 12 lines of 63 characters, the frame's layout by style, page
// turns, the reading time and the speech line.
#include "world/textbox.h"

#include "audio/audio_services.h"
#include "core/addr_space.h"
#include "core/frame_clock.h"
#include "game/game_services.h"
#include "render/render_services.h"
#include "world/level.h"
#include "world/strat.h"

#include <cstring>

// Each box's state and reading time are set by whoever opens it; the functions below lay the box
// out, draw it each tick and close it.
TextBox gTextBox;
TextBox gPagedTextBox;
u32 gTextAutoAdvance;
i32 gSpeechLine = -1;

namespace {

// The frame's left and right edges, the y it is anchored at, and how pages grow from that y; a
// zero `lines` centres the frame on y.
struct TextBoxStyle {
    i32 x0, x1, y;
    i32 lines;  // -1: all lines, growing upward from y; 3: pages growing downward
};

// Indexed through style_of, which picks only rows 1 and 2.
constexpr TextBoxStyle kStyles[3] = {
    {0, 0, 0, 0},
    {24, 488, 222, -1},
    {24, 488, 176, 3},
};

constexpr u32 kScratchBytes = 1024;
constexpr i32 kLineHeight = 14;
constexpr i32 kSpaceWidth = 10;
// At most 63 characters per line, leaving room for the terminator in each 64-byte row.
constexpr u32 kLineChars = kTextBoxLineBytes - 1;

char sScratch[kScratchBytes];

// Without a loaded font every glyph but the space has zero width, so only spaces count against the
// wrap limit.
i32 glyph_width(char c)
{
    if (c == ' ')
        return kSpaceWidth;
    return gFontGlyphs ? gFontGlyphs[static_cast<u8>(c)].advance : 0;
}

// A closing quote ends a text as the terminator does; textbox_open steps over the opening one.
bool text_end(char c)
{
    return c == '\0' || c == '"';
}

// Copies `text` without its markup, cut to fit the scratch buffer: a markup
// character goes with a space after it, and a space goes when markup and
// then a comma or full stop follow it.
void clean(const char* text)
{
    u32 out = 0;
    // Stops one byte short so the terminator always fits; longer texts are cut at 1023 characters.
    // Example: "Hi <." loses the space before "<." and then the "<" itself, giving "Hi.".
    for (const char* p = text; *p && out < kScratchBytes - 1; ++p) {
        char c = *p;
        if (textbox_is_markup_char(c)) {
            if (p[1] == ' ')
                ++p;
            continue;
        }
        if (c == ' ' && textbox_is_markup_char(p[1]) && (p[2] == ',' || p[2] == '.'))
            continue;
        sScratch[out++] = c;
    }
    sScratch[out] = '\0';
}

void add_line(TextBox* box, const char* from, u32 n)
{
    // The caller must leave lineCount below 12 and n at most 63; wrap keeps both.
    char* line = box->lines[box->lineCount++];
    std::memcpy(line, from, n);
    line[n] = '\0';
}

// Word wrap of the scratch text into the box's lines; the width of the last
// line laid out goes to *width.
void wrap(TextBox* box, i32 limit, i32* width)
{
    box->lineCount = 0;
    const char* t = sScratch;
    u32 start = 0;
    // Lines past the twelfth are dropped, and *width then holds the width of the twelfth.
    while (box->lineCount < kTextBoxLines) {
        i32 w = 0, wAtBreak = 0;
        i32 lastBreak = -1;
        u32 i = start;
        for (;;) {
            char c = t[i];
            if (text_end(c) || c == '\n') {
                // An empty text still gets one empty line. A text ending right after a break adds
                // no empty trailing line, but every newline adds one, even an empty one.
                if (i > start || box->lineCount == 0 || c == '\n')
                    add_line(box, t + start, i - start);
                *width = w;
                if (text_end(c))
                    return;
                start = i + 1;
                break;
            }
            i32 cw = glyph_width(c);
            // For both styles the limit is 488 - 24 - 12 = 452. A line breaking at a space drops
            // that space, and the next line starts after it.
            if (w + cw > limit || i - start >= kLineChars) {
                // End at the last space; a word without one breaks here.
                if (lastBreak >= 0) {
                    add_line(box, t + start, static_cast<u32>(lastBreak) - start);
                    *width = wAtBreak;
                    start = static_cast<u32>(lastBreak) + 1;
                } else {
                    // A glyph wider than the whole line still takes one.
                    u32 n = i > start ? i - start : 1;
                    add_line(box, t + start, n);
                    *width = i > start ? w : cw;
                    start += n;
                }
                break;
            }
            if (c == ' ') {
                lastBreak = static_cast<i32>(i);
                wAtBreak = w;
            }
            w += cw;
            ++i;
        }
    }
}

u32 page_chars(const TextBox* box)
{
    u32 n = 0;
    // Counts only the lines of the current page, clipped at the last line.
    for (u32 i = box->firstLine; i < box->lineCount && i < static_cast<u32>(box->firstLine) + box->linesPerPage; ++i)
        n += static_cast<u32>(std::strlen(box->lines[i]));
    return n;
}

const TextBoxStyle& style_of(const TextBox* box)
{
    // Box 1 grows upward from y 222 with all its lines on one page; any other box shows pages of 3
    // going down from 176.
    return kStyles[box == &gTextBox ? 1 : 2];
}

void layout_frame(TextBox* box, const TextBoxStyle& st)
{
    i32 page = box->linesPerPage;
    box->x0 = st.x0;
    box->x1 = st.x1;
    if (st.lines > 0) {
        box->top = st.y;
        box->bottom = st.y + page * kLineHeight + 4;
        box->firstY = st.y + kLineHeight;
    } else if (st.lines < 0) {
        box->bottom = st.y;
        box->top = st.y - page * kLineHeight - 4;
        box->firstY = st.y - page * kLineHeight + 10;
    } else {
        box->top = st.y - (page * kLineHeight - 4) / 2 - 4;
        box->bottom = st.y + (page * kLineHeight - 4) / 2 + 4;
        box->firstY = st.y + (4 - page * 4) / 2 - page * 5 + 10;
    }
}

void close_done(TextBox* box)
{
    if (gSpeechLine != -1) {
        gAudio.stream_stop_speech(gSpeechLine);
        gSpeechLine = -1;
    }
    // The closing state lasts one tick; textbox_update then sets the box to closed.
    box->state = TEXTBOX_CLOSING;
    box->finished = 1;
    box->readingTime = 0;
}

}  // namespace

bool textbox_is_markup_char(char c)
{
    // The null check keeps strchr from matching the terminator of the markup string.
    return c && std::strchr("][}{<>^_", c) != nullptr;
}

i32 textbox_parse_hex(const char* text)
{
    u32 v = 0;
    for (const char* p = text; p && *p; ++p) {
        char c = *p;
        bool digit = c >= '0' && c <= '9';
        bool letter = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!digit && !letter)
            break;
        // 'A' maps to 10; the sum wraps in 32 bits.
        v = v * 16 + static_cast<u32>(digit ? c - '0' : c - 55);
    }
    return static_cast<i32>(v);
}

void textbox_reset(TextBox* box)
{
    box->state = 0;
    box->lineCount = 0;
    box->firstLine = 0;
    box->advance = 0;
    // A reset box counts as finished.
    box->finished = 1;
    box->readingTime = 0;
}

void textbox_reset_all()
{
    textbox_reset(&gTextBox);
    textbox_reset(&gPagedTextBox);
}

bool textbox_is_open(i32 box)
{
    // Any number other than 1 asks about box 2.
    return (box == 1 ? gTextBox : gPagedTextBox).state != 0;
}

void textbox_open(TextBox* box, Strat* owner, u32 n)
{
    box->advance = 0;
    box->finished = 0;
    box->owner = strat_addr(owner);
    const char* speech = level_text_speech(n);
    // A speech text starting with '#' names a speech line in hex; any line already playing is
    // stopped first, so one plays at a time.
    if (speech && speech[0] == '#') {
        if (gSpeechLine != -1)
            gAudio.stream_stop_speech(gSpeechLine);
        gSpeechLine = gAudio.stream_play_speech(0, owner, static_cast<i16>(textbox_parse_hex(speech + 1)));
    }
    const char* text = level_text(n);
    if (!text)
        text = "";
    if (*text == '"')
        ++text;
    clean(text);
    // A cleaned text starting with '*' leaves box 1 closed and unlaid.
    if (box == &gTextBox && sScratch[0] == '*') {
        box->state = 0;
        return;
    }
    const TextBoxStyle& st = style_of(box);
    i32 width = 0;
    wrap(box, st.x1 - st.x0 - 12, &width);
    box->firstLine = 0;
    i32 perPage = st.lines < 0 ? -st.lines : st.lines;
    // Example: 5 lines in box 2 give pages of 3; 2 lines give one page of 2. Box 1 (perPage 1)
    // shows all its lines.
    box->linesPerPage = perPage > 1 && perPage < box->lineCount ? static_cast<u8>(perPage) : box->lineCount;
    // A single line is centred: width 100 gives (512 - 100) / 2 = 206. Otherwise lines start at x0
    // + 6.
    box->lineX = static_cast<u16>(box->lineCount == 1 ? (st.x0 + st.x1 - width) >> 1 : st.x0 + 6);
    // A reading time set by the caller becomes 4 ticks per character: of the first page for box 2,
    // of the whole cleaned text for box 1.
    if (box->readingTime)
        box->readingTime = 4 * (perPage > 1 ? page_chars(box) : static_cast<u32>(std::strlen(sScratch)));
    layout_frame(box, st);
}

void textbox_update(TextBox* box)
{
    if (box->state == 0)
        return;
    if (box->state == TEXTBOX_CLOSING) {
        box->state = 0;
        return;
    }
    // Box 2 waits until the bars are at least 32 high and drops presses made meanwhile.
    if (box == &gPagedTextBox && gLetterboxHeight < 32) {
        box->advance = 0;
        return;
    }
    bool pressed = box->advance && box->readingTime == 0;
    // The timer must have run down to 1 and the speech state must not be 2.
    bool read = box->readingTime == 1 && gAudio.stream_get_speech_state(gSpeechLine) != 2;
    if (pressed || read) {
        // On the last page either path closes the box; otherwise it turns the page. A timed turn
        // also trims the page to the lines left and restarts the timer.
        if (box->lineCount - box->firstLine <= box->linesPerPage) {
            close_done(box);
            return;
        }
        box->firstLine = static_cast<u8>(box->firstLine + box->linesPerPage);
        box->advance = 0;
        if (read) {
            u8 left = static_cast<u8>(box->lineCount - box->firstLine);
            if (box->linesPerPage > left)
                box->linesPerPage = left;
            box->readingTime = 4 * page_chars(box);
        }
    }
    for (u32 i = 0; i < box->linesPerPage && box->firstLine + i < box->lineCount; ++i)
        gRender.text_print_markup_grey(box->lines[box->firstLine + i], box->lineX, box->firstY + kLineHeight * static_cast<i32>(i));
    // The timer holds at 1 until the page turns.
    if (box->readingTime > 1)
        --box->readingTime;
    gRender.sprite_queue_translucent_rect(box->x0, box->x1, box->top, box->bottom + 1, 0, 0, 0);
    // The prompt blinks with bit 4 of the frame clock.
    if ((gFrameClock & 16) && !gTextAutoAdvance)
        gRender.text_print_menu_item("\x01", 235, 0, 0, 4, 477);
}

void textbox_update_all()
{
    textbox_update(&gTextBox);
    textbox_update(&gPagedTextBox);
}
