// The dialogue text boxes: layouts, cleaning, the cuts, reading time, page
// turns and speech, run through their commands. The font text, the overlay
// rectangle and the speech stream are recorded here in place of the
// renderer's and the sound system's.
#include "audio/audio_services.h"
#include "core/frame_clock.h"
#include "game/game_services.h"
#include "render/font_glyph.h"
#include "render/render_services.h"
#include "tests/fixtures/service_scope.h"
#include "tests/world/world_fixture.h"
#include "world/textbox.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the dialogue boxes through script commands 240 (the caption box gTextBox) and 250 (the
// paged box gPagedTextBox). The fixture's SetUp swaps the audio and render hooks for lambdas that
// append to the file-level records below. Each test first loads its strings with texts() and then
// runs a short script through show(), so texts() must come first. It then checks box fields or
// what the hooks recorded: prints, rectangles, prompt draws, and speech starts and stops. Every
// glyph is 8 wide, so each expected width is a character count times 8.
struct Printed {
    std::string text;
    i32 x, y;
};
// These records live at file scope and are cleared in SetUp, so every test starts with none.
std::vector<Printed> sPrinted;
std::vector<std::array<i32, 4>> sRects;
// Counts calls to text_print_menu_item, which the tests treat as the page-turn prompt being drawn.
int sPrompts;
// The speech stream: lines started and stopped, and the state it reports.
std::vector<i32> sSpeechStarted;
std::vector<i32> sSpeechStopped;
// The state reported for handle 7; every other handle reports 0.
i32 sSpeechState;

struct TextBoxes : WorldTest {
    ServiceScope<AudioServices> audio{gAudio};
    ServiceScope<RenderServices> render{gRender};

    void SetUp() override
    {
        WorldTest::SetUp();
        // Every start returns handle 7, so gSpeechLine becoming 7 shows that a caption started its
        // line, and stopping that line later records 7.
        audio->stream_play_speech = [](i32, Strat*, i16 line) {
            sSpeechStarted.push_back(line);
            return 7;
        };
        audio->stream_stop_speech = [](i32 handle) { sSpeechStopped.push_back(handle); };
        // Only handle 7 reads sSpeechState, so setting it to 2 is what holds a caption open in
        // CaptionWaitsForItsSpeechLine.
        audio->stream_get_speech_state = [](i32 handle) { return handle == 7 ? sSpeechState : 0; };
        render->text_print_markup_grey = [](const char* s, i32 x, i32 y) { sPrinted.push_back({s, x, y}); };
        render->text_print_menu_item = [](const char*, i32, i32, i32, u32, i32) { ++sPrompts; };
        // Records the corners as x0, x1, y0, y1, the order that
        // OneLineIsCentredTwoLinesStartAtThirty compares against.
        render->sprite_queue_translucent_rect = [](i32 x0, i32 x1, i32 y0, i32 y1, i32, i32, i32) -> void* {
            sRects.push_back({x0, x1, y0, y1});
            return nullptr;
        };
        // An advance of 8 for every glyph gives simple widths: "Hello" measures 5 * 8 = 40.
        for (FontGlyph& g : glyphs)
            g = {0, 0, 8, 0};
        sPrinted.clear();
        sRects.clear();
        sPrompts = 0;
        sSpeechStarted.clear();
        sSpeechStopped.clear();
        sSpeechState = 0;
        // Closes both boxes and resets the globals they read, so a box opened by an earlier test
        // cannot leak in.
        textbox_reset_all();
        gTextAutoAdvance = 0;
        gLetterboxHeight = 32;
        frame_clock_reset();
        // -1 stands for no speech line playing, the value a caption restores when it closes.
        gSpeechLine = -1;
    }
    void TearDown() override
    {
        // gFontGlyphs points into this fixture's glyphs array, so it is cleared before the fixture
        // goes away.
        gFontGlyphs = nullptr;
        WorldTest::TearDown();
    }

    // A level whose texts are `texts` (language 0, no speech), and a strat
    // whose script shows text `n` with `opcode`.
    void texts(const std::vector<std::string>& list, const std::vector<std::string>& speech = {})
    {
        TextsBuilder t;
        for (size_t i = 0; i < list.size(); ++i)
            t.strings.push_back({list[i], i < speech.size() ? speech[i] : ""});
        level_reset(&gLevel, 0, 0, 0, 0);
        ASSERT_TRUE(wad_load_bytes(WadBuilder{}.chunk("LGPC", t.build()).end().data()));
        gFontGlyphs = glyphs;
        gLetterboxHeight = 32;  // the load lowered the cutscene bars
        // The load rewound the arena under the fixture's map.
        map_ = static_cast<MapRecord*>(mem_level_alloc_aligned(sizeof(MapRecord), 4));
        std::memset(map_, 0, sizeof(MapRecord));
        map_->strat_limit = 20;
        gMap = map_;
    }

    Strat* show(u16 opcode, u32 n)
    {
        ScriptAssembler a;
        // After the command the script stores 3 in global 0, so finding 3 there proves the command
        // stepped over its inline text number.
        a.cmd(opcode, {n}).push(3).setGlobal(0).halt();
        return run(a);
    }

    // Updates until box 1 closes; the number of updates it took.
    int updates_until_closed(TextBox& box, int limit = 10000)
    {
        int n = 0;
        // The limit keeps a box that never closes from hanging the test; in that case the count
        // returned equals the limit.
        while (box.state != 0 && n < limit) {
            textbox_update(&box);
            ++n;
        }
        return n;
    }

    FontGlyph glyphs[256];
};

TEST_F(TextBoxes, OneLineIsCentredTwoLinesStartAtThirty)
{
    // The second text is 60 'a' then a space; no space falls inside the width, so the line is cut
    // mid-word.
    texts({"Hello", std::string(60, 'a') + " " + std::string(10, 'b')});
    show(240, 0);
    EXPECT_EQ(gScriptGlobals[0], 3u) << "the inline text number is stepped over";
    EXPECT_EQ(gTextBox.state, 1);
    EXPECT_EQ(gTextBox.lineCount, 1);
    // A single line is centred between 24 and 488: (24 + 488 - 40) >> 1 = 236.
    EXPECT_EQ(gTextBox.lineX, (24 + 488 - 5 * 8) >> 1);
    EXPECT_EQ(gTextBox.bottom, 222);
    // The top sits 14 per line plus 4 above the bottom: 222 - 14 - 4 = 204.
    EXPECT_EQ(gTextBox.top, 222 - 14 - 4);
    EXPECT_EQ(gTextBox.firstY, 222 - 14 + 10);
    EXPECT_EQ(gTextAutoAdvance, 1u);

    show(240, 1);
    ASSERT_EQ(gTextBox.lineCount, 2);
    // With more than one line the text is no longer centred but starts at x 30.
    EXPECT_EQ(gTextBox.lineX, 30);
    EXPECT_EQ(std::string(gTextBox.lines[0]), std::string(56, 'a')) << "452 / 8 glyphs fit; no break point";
    EXPECT_EQ(gTextBox.top, 222 - 2 * 14 - 4);
    textbox_update(&gTextBox);
    ASSERT_EQ(sPrinted.size(), 2u);
    EXPECT_EQ(sPrinted[1].y, gTextBox.firstY + 14);
    ASSERT_EQ(sRects.size(), 1u);
    // The backing rectangle spans x 24..488, and its lower edge is one below the box bottom.
    EXPECT_EQ(sRects[0], (std::array<i32, 4>{24, 488, gTextBox.top, gTextBox.bottom + 1}));
}

TEST_F(TextBoxes, CaptionClosesFourTicksPerCharacterAfterItsSpeech)
{
    texts({"abcd efgh"});
    show(240, 0);
    // Four ticks per character: "abcd efgh" is 9 characters, including the space, so 9 * 4 = 36.
    EXPECT_EQ(gTextBox.readingTime, 36u);
    // Counted down to 1, then closing, then closed.
    EXPECT_EQ(updates_until_closed(gTextBox), 35 + 1 + 1);
    EXPECT_EQ(gTextBox.finished, 1u);
    EXPECT_EQ(sPrompts, 0) << "no prompt while the caption reads itself";
}

TEST_F(TextBoxes, PagedBoxWaitsForAPress)
{
    texts({"one\ntwo\nthree\nfour\nfive"});
    show(250, 0);
    EXPECT_EQ(gPagedTextBox.state, 2);
    EXPECT_EQ(gPagedTextBox.lineCount, 5);
    // Five lines at three per page give two pages; the box reaches down to 176 + 3 * 14 + 4 = 222.
    EXPECT_EQ(gPagedTextBox.linesPerPage, 3);
    EXPECT_EQ(gPagedTextBox.top, 176);
    EXPECT_EQ(gPagedTextBox.bottom, 176 + 3 * 14 + 4);
    for (int i = 0; i < 500; ++i)
        textbox_update(&gPagedTextBox);
    EXPECT_EQ(gPagedTextBox.state, 2) << "no press, no page turn";
    EXPECT_EQ(gPagedTextBox.firstLine, 0);
    // Setting advance stands in for a button press; the first press moves firstLine from 0 to 3.
    gPagedTextBox.advance = 1;
    textbox_update(&gPagedTextBox);
    EXPECT_EQ(gPagedTextBox.firstLine, 3);
    // A press on the last page closes the box instead of turning the page.
    gPagedTextBox.advance = 1;
    textbox_update(&gPagedTextBox);
    EXPECT_EQ(gPagedTextBox.state, TEXTBOX_CLOSING);
    textbox_update(&gPagedTextBox);
    EXPECT_EQ(gPagedTextBox.state, 0);
    // Below the full cutscene bars the box neither draws nor takes presses.
    show(250, 0);
    // 20 is below the full bar height of 32 that the fixture sets.
    gLetterboxHeight = 20;
    gPagedTextBox.advance = 1;
    sPrinted.clear();
    textbox_update(&gPagedTextBox);
    EXPECT_TRUE(sPrinted.empty());
    EXPECT_EQ(gPagedTextBox.advance, 0u);
}

TEST_F(TextBoxes, PromptBlinksWhenButtonsAdvance)
{
    texts({"one"});
    show(250, 0);
    // The prompt is drawn at a frame clock of 16 but not at 0, which is the blink.
    gFrameClock = 16;
    textbox_update(&gPagedTextBox);
    EXPECT_EQ(sPrompts, 1);
    gFrameClock = 0;
    textbox_update(&gPagedTextBox);
    EXPECT_EQ(sPrompts, 1);
}

TEST_F(TextBoxes, StarCaptionsShowNothing)
{
    // A text beginning with '*' opens no box and prints nothing.
    texts({"*speech only"});
    show(240, 0);
    EXPECT_EQ(gTextBox.state, 0);
    textbox_update_all();
    EXPECT_TRUE(sPrinted.empty());
}

TEST_F(TextBoxes, CaptionWaitsForItsSpeechLine)
{
    texts({"plain", "spoken", "*only speech"}, {"", "#1F", "#a"});
    // Pretends a line is already playing, so the test can see whether starting a caption stops it.
    gSpeechLine = 5;  // a line already playing
    show(240, 0);
    EXPECT_EQ(gSpeechLine, 5) << "no speech entry: the playing line is left alone";
    EXPECT_TRUE(sSpeechStarted.empty());

    show(240, 1);
    // A caption with speech first stops the line that is playing, then starts its own.
    EXPECT_EQ(sSpeechStopped, (std::vector<i32>{5}));
    EXPECT_EQ(sSpeechStarted, (std::vector<i32>{0x1F}));
    EXPECT_EQ(gSpeechLine, 7);
    sSpeechState = 2;  // playing
    for (int i = 0; i < 200; ++i)
        textbox_update(&gTextBox);
    EXPECT_EQ(gTextBox.state, 1) << "the caption stays while its line plays";
    sSpeechState = 0;
    textbox_update(&gTextBox);
    EXPECT_EQ(gTextBox.state, TEXTBOX_CLOSING);
    EXPECT_EQ(gSpeechLine, -1);
    EXPECT_EQ(sSpeechStopped.back(), 7);

    // A "*" caption plays its speech and shows nothing.
    show(240, 2);
    EXPECT_EQ(gTextBox.state, 0);
    // 'a' has code 97, and 97 - 55 = 42.
    EXPECT_EQ(sSpeechStarted.back(), 42) << "letters count as code - 55";
}

TEST_F(TextBoxes, CleaningDropsMarkupAndItsSpaces)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Cleaning removes the markup characters and, as these pairs show, the space on one side of
    // them: "x ^, y" loses the caret and the space before it.
    const Case cases[] = {
        {"Say [word] .", "Say word."},
        {"\"quoted", "quoted"},
        {"a {b} c", "a bc"},
        {"x ^, y", "x, y"},
        {"_under_ line", "underline"},
    };
    std::vector<std::string> list;
    for (const Case& c : cases)
        list.push_back(c.in);
    texts(list);
    for (u32 i = 0; i < std::size(cases); ++i) {
        show(240, i);
        EXPECT_STREQ(gTextBox.lines[0], cases[i].out) << cases[i].in;
    }
}

TEST_F(TextBoxes, LongTextsAreCut)
{
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "line\n";
    std::string huge(3000, 'w');
    // Twenty short lines, one 3000-character word, and a third text so the table holds three
    // entries.
    texts({many, huge, "short"});
    show(250, 0);
    // The twenty lines are cut to 12.
    EXPECT_EQ(gPagedTextBox.lineCount, 12) << "at most 12 lines";
    show(250, 1);
    EXPECT_EQ(gPagedTextBox.lineCount, 12);
    for (u32 i = 0; i < gPagedTextBox.lineCount; ++i)
        EXPECT_LE(std::strlen(gPagedTextBox.lines[i]), 63u);
    // Narrow glyphs: the 63-character limit ends a line before the width does.
    for (FontGlyph& g : glyphs)
        g.advance = 2;
    show(250, 1);
    EXPECT_EQ(std::strlen(gPagedTextBox.lines[0]), 63u);
    // A text number past the table is ignored, its inline word still skipped.
    textbox_reset_all();
    gScriptGlobals[0] = 0;
    show(240, 3);
    EXPECT_EQ(gScriptGlobals[0], 3u);
    EXPECT_EQ(gTextBox.state, 0);
}

TEST_F(TextBoxes, CloseCommandsAndVariables)
{
    texts({"one", "two"});
    show(240, 0);
    show(250, 1);
    EXPECT_TRUE(textbox_is_open(1));
    EXPECT_TRUE(textbox_is_open(2));
    // The paged box opened after the caption, and it cleared the auto-advance that the caption had
    // set to 1.
    EXPECT_EQ(gTextAutoAdvance, 0u);
    ScriptAssembler a;
    a.cmd(278).var(110).setGlobal(1).cmd(279).var(137).setGlobal(2).halt();
    run(a);
    // Commands 278 and 279, given variables 110 and 137, store 4096 for an open box, the
    // fixed-point value 1.0.
    EXPECT_EQ(gScriptGlobals[1], 4096u);
    EXPECT_EQ(gScriptGlobals[2], 4096u);
    EXPECT_EQ(textbox_parse_hex("1F2"), 0x1F2);
    // Parsing stops at the first character that is not a hex digit, so "7z" gives 7.
    EXPECT_EQ(textbox_parse_hex("7z"), 7);
}

}  // namespace
