/*
 * Tests the text routines against a font whose 256 glyphs share one record, by reading back the
 * glyph quads they queue and checking their positions, colours and mono flags. SetUp installs the
 * glyph table and resets the menu pulse before opening the screen. TearDown drops the font pointer
 * and resets the pulse again, so later tests start without a font. Each case clears the table with
 * otable_clear before drawing again.
 */
#include "render/text.h"
#include "tests/render/overlay_fixture.h"
#include "world/world_services.h"

#include <cstring>
#include <memory>

class TextTest : public OverlayTest {
protected:
    // Indexed by character byte; gFontGlyphs points into this array, so TearDown clears that
    // pointer before the fixture goes.
    FontGlyph glyphs_[256]{};

    void SetUp() override
    {
        OverlayTest::SetUp();
        // Every glyph: the whole page, 16 wide, 10 lines high, raised by 4.
        for (FontGlyph& g : glyphs_)
            g = FontGlyph{2, 8, 16, 20};
        gFontGlyphs = glyphs_;
        // Starts the pulse at level 128; the pulse test expects 125 after its first step.
        gMenuPulse = MenuPulse{128, 0, 1};
        open_screen();
    }
    void TearDown() override
    {
        gFontGlyphs = nullptr;
        gMenuPulse = MenuPulse{128, 0, 1};
        OverlayTest::TearDown();
    }
    // The glyph quads in the order they were queued.
    static std::vector<QueuedNode> glyphs()
    {
        // front_nodes lists the newest quad first, so the list is reversed to get queue order.
        auto nodes = front_nodes();
        return std::vector<QueuedNode>(nodes.rbegin(), nodes.rend());
    }
};

TEST_F(TextTest, WidthsCountAdvancesAndSpacesAsTen)
{
    EXPECT_EQ(text_width(""), 0);
    // 16 for each glyph plus 10 for the space: 16 + 10 + 16 = 42.
    EXPECT_EQ(text_width("a b"), 42);
    EXPECT_EQ(text_char_width('#'), 3);
    EXPECT_EQ(text_char_width(' '), 10);
    EXPECT_EQ(text_char_width('a'), 16);
}

TEST_F(TextTest, ModesPlaceTheLineAndModeTwoSqueezesItToTheRightEdge)
{
    const char* line = "aaaaaaaaaaaaaa";  // 14 glyphs: t = 224
    struct Case {
        i32 mode, area, x;
        i32 start;  // virtual x of the first glyph
        i32 width;  // of each glyph
    };
    // Mode 0 centres the 224 in the area, (512 - 224) / 2 = 144; mode 3 ends the line at x, 400 -
    // 224 = 176; mode 5 centres it on x, 300 - 112 = 188; mode 6 starts it at x. With area 400 and
    // x 400 there is no room, and scale 128 halves each glyph to 8.
    const Case cases[] = {
        {0, 512, 0, 144, 16},    {1, 256, 0, 272, 16}, {2, 400, 400, 400, 8},  // scale 128
        {2, 512, 288, 288, 16},  {2, 512, 300, 300, 15},                      // 212 x 256 / 224 = 242
        {3, 512, 400, 176, 16},  {4, 512, 0, 240, 16}, {5, 512, 300, 188, 16},
        {6, 512, 50, 50, 16},    {9, 512, 50, 224, 16},
    };
    for (const Case& c : cases) {
        otable_clear();
        text_print(line, 100, 128, 128, 128, c.area, c.mode, c.x);
        auto q = glyphs();
        ASSERT_FALSE(q.empty()) << "mode " << c.mode;
        // The second glyph starts where the first ends, so the advance equals the drawn width.
        EXPECT_FLOAT_EQ(q[0].v[0].x, px_x(static_cast<float>(c.start))) << "mode " << c.mode << " x " << c.x;
        EXPECT_FLOAT_EQ(q[0].v[1].x, px_x(static_cast<float>(c.start + c.width))) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(q[1].v[0].x, px_x(static_cast<float>(c.start + c.width))) << "mode " << c.mode;
        // y 100 raised by 4 gives the top at 96; 10 lines high puts the bottom at 106.
        EXPECT_FLOAT_EQ(q[0].v[0].y, px_y(96));
        EXPECT_FLOAT_EQ(q[0].v[2].y, px_y(106));
    }
}

TEST_F(TextTest, GreyTextIsBrightenedAndMono)
{
    text_print("ab", 100, 64, 64, 64, 512, 0, 0);
    text_print("a", 100, 64, 0, 0, 512, 0, 0);
    auto q = glyphs();
    ASSERT_EQ(q.size(), 3u);
    // 64 in each channel comes out as 0x80; only the text with equal channels gets PRIM_MONO.
    EXPECT_EQ(q[0].v[0].diffuse, 0xFF808080u);
    EXPECT_TRUE(q[0].flags & PRIM_MONO);
    EXPECT_EQ(q[2].v[0].diffuse, 0xFF800000u);
    EXPECT_FALSE(q[2].flags & PRIM_MONO);
}

TEST_F(TextTest, MarkupTurnsRedAtEqualsAndBackAfterAColon)
{
    text_print_markup_grey("=ab:c d", 10, 50);
    auto q = glyphs();
    ASSERT_EQ(q.size(), 5u);
    const u32 red = 0xFFFF0000u, grey = 0xFFFFFFFFu;
    // The '=' draws nothing itself, and the colon is still red, so grey begins at c.
    const u32 want[5] = {red, red, red, grey, grey};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(q[i].v[0].diffuse, want[i]) << i;
        EXPECT_EQ((q[i].flags & PRIM_MONO) != 0, want[i] == grey) << i;
    }
    // a, b, ':', c, then a space of 10 before d.
    EXPECT_FLOAT_EQ(q[0].v[0].x, px_x(10));
    EXPECT_FLOAT_EQ(q[4].v[0].x, px_x(10 + 4 * 16 + 10));
}

TEST_F(TextTest, MarkupSkipsHashCodesStopsAtTheEndAndCountsSteps)
{
    text_print_markup_grey("x#abcd", 0, 50);
    // The '#' and the three characters after it are skipped.
    EXPECT_EQ(glyphs().size(), 2u);  // x and d
    otable_clear();
    // A code cut short by the string's end: nothing is read past it.
    const char text[] = "y#a";
    // A heap copy of exactly the string's size puts any read past its terminator outside the
    // allocation.
    auto exact = std::make_unique<char[]>(sizeof text);
    std::memcpy(exact.get(), text, sizeof text);
    text_print_markup_grey(exact.get(), 0, 50);
    EXPECT_EQ(glyphs().size(), 1u);
    otable_clear();
    // The step count 2 lets only two of the six glyphs be drawn.
    text_print_markup("abcdef", 0, 50, 128, 2);
    EXPECT_EQ(glyphs().size(), 2u);
}

TEST_F(TextTest, WithoutAFontNothingIsDrawn)
{
    gFontGlyphs = nullptr;
    text_print("abc", 100, 128, 128, 128, 512, 0, 0);
    text_print_centred_grey("abc", 100);
    text_print_markup_grey("abc", 0, 0);
    text_print_menu_item("abc", 100, 0, 0, 0, 10);
    EXPECT_TRUE(front_nodes().empty());
    EXPECT_EQ(text_width("ab"), 0);
}

TEST_F(TextTest, MenuPulseStepsOncePerAllowedFrameBetween112And192)
{
    std::vector<u32> seen;
    for (int frame = 0; frame < 40; ++frame) {
        menu_pulse_allow_step();
        text_print_menu_item_centred("a", 100, 1, 1);
        text_print_menu_item_centred("a", 120, 1, 1);  // the same frame: no second step
        seen.push_back(gMenuPulse.level);
    }
    std::vector<u32> want;
    // Down by 3 from 128 to 113, then clamped at 112.
    for (u32 g = 125; g >= 113; g -= 3)
        want.push_back(g);
    // Up by 3 to 190, then clamped at 192 and back down to 189.
    for (u32 g = 112; g <= 192; g += 3)
        want.push_back(g);
    want.push_back(192);
    want.push_back(189);
    // Frames past the list are padded with 0, and the check below stops at the first 0.
    want.resize(40, 0);
    seen.resize(want.size());
    for (size_t i = 0; i < want.size() && want[i]; ++i)
        EXPECT_EQ(seen[i], want[i]) << "frame " << i;
}

TEST_F(TextTest, MenuItemGreys)
{
    struct Case {
        i32 index, selected;
        u32 flags;
        u32 colour;
    };
    const Case cases[] = {
        {0, 1, 0, 0xFF808080u},  // not selected: 64
        {0, -1, 0, 0xFF404040u}, // nothing selected: 32
        {1, 1, 4, 0xFFFFFFFFu},  // selected, flags bit 2: 128
        {1, 1, 0, 0xFFFAFAFAu},  // selected: the pulse, 125
    };
    for (const Case& c : cases) {
        otable_clear();
        gMenuPulse = MenuPulse{128, 0, 1};
        text_print_menu_item("a", 100, c.index, c.selected, c.flags, 10);
        auto q = glyphs();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].v[0].diffuse, c.colour) << c.index << " " << c.selected << " " << c.flags;
    }
    // Flags bit 0: right-aligned at x.
    otable_clear();
    // Right-aligned at x 100, the 16-wide glyph starts at 100 - 16 = 84.
    text_print_menu_item("a", 100, 0, 1, 1, 100);
    EXPECT_FLOAT_EQ(glyphs()[0].v[0].x, px_x(84));
}
