/*
 * Checks the credits roll with the render and flow services stubbed. Rows are handed to
 * credits_parse, or read from CREDITS.TXT in the HDPath folder, and each frame's drawn texts are
 * compared by text, place, grey and page. credits_start has to come before the rows are parsed or
 * read. The wad loader stub records each level it is asked for instead of loading anything.
 */
#include "game/credits.h"
#include "core/reg_store.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/game/overlay_screen.h"

#include <fstream>

namespace {

struct CreditsTest : OverlayScreen {
    static inline std::vector<i32> sWads;

    void SetUp() override
    {
        OverlayScreen::SetUp();
        // sWads is static so the capture-free loader lambda can reach it, and it outlives each
        // test, so it is emptied here.
        sWads.clear();
        render->render_set_clear_colour = [](const u8*) {};
        render->screen_start_transition = [](i32) {};
        // The comma expression records the level, then reports a successful load.
        flow->mode_load_wad = [](i32, i32, i32 level, i32) { return sWads.push_back(level), true; };
    }
    static void start(const char* text)
    {
        credits_start();
        credits_parse(text, static_cast<u32>(std::string(text).size()));
    }
    static void frame()
    {
        // Cleared first, so sTexts holds only what this one frame drew.
        sTexts.clear();
        credits_draw();
    }
};

TEST_F(CreditsTest, RowsAreLaidOutByTheirKinds)
{
    // Neither "9 ignored" nor "0 Next page", which follows the "5" row, appears among the expected
    // texts of this first frame.
    start("# a comment line\n"
          "1 1 Heading\n"
          "2 Left|Right\n"
          "1 2 Spaced\n"
          "3 Wide|Column\n"
          "6 20\n"
          "1 16 Sixteen\n"
          "4 Centred\n"
          "0 Line\n"
          "9 ignored\n"
          "4 After\n"
          "5\n"
          "0 Next page\n");
    frame();
    struct Want {
        const char* text;
        i32 x, y;
    };
    const Want want[] = {
        {"Heading", 256, 80}, {"Left", 32, 104},   {"Right", 256, 104},  {"Spaced", 256, 124},
        {"Wide", 80, 144},    {"Column", 304, 144}, {"Sixteen", 256, 184}, {"Centred", 256, 208},
        {"Line", 256, 224},   {"After", 256, 242},
    };
    ASSERT_EQ(sTexts.size(), std::size(want));
    for (size_t i = 0; i < sTexts.size(); ++i) {
        EXPECT_EQ(sTexts[i].text, want[i].text);
        EXPECT_EQ(sTexts[i].x, want[i].x) << want[i].text;
        EXPECT_EQ(sTexts[i].y, want[i].y) << want[i].text;
    }
    EXPECT_EQ(sWads, std::vector<i32>{999});
}

TEST_F(CreditsTest, EachPageFadesInHoldsAndFadesOutThenTheEndPageSetsTheFlag)
{
    start("0 One\n5\n0 Two\n5\n7\n5\n");
    std::vector<std::string> firsts;
    std::vector<i32> greys;
    // 431 frames: two pages of 215 frames each, then the end page's first frame.
    for (u32 f = 0; f < 2 * 215 + 1; ++f) {
        frame();
        firsts.push_back(sTexts.empty() ? "" : sTexts[0].text);
        greys.push_back(sTexts.empty() ? -1 : sTexts[0].grey);
        // The flag stays clear through both pages.
        if (f < 430) {
            EXPECT_FALSE(credits_roll_ended()) << f;
        }
    }
    // Drawn at grey 0 on its first frame: on screen for the next 214.
    EXPECT_EQ(greys[0], 0);
    EXPECT_EQ(greys[64], 128);
    EXPECT_EQ(greys[150], 128);
    u32 visible = 0;
    for (size_t f = 0; f < firsts.size(); ++f)
        visible += firsts[f] == "One" && greys[f] > 0;
    // A page runs 215 frames; its first is drawn at grey 0, leaving 214 with the text showing.
    EXPECT_EQ(visible, 214u);
    EXPECT_EQ(firsts[214], "One");
    EXPECT_EQ(firsts[215], "Two");
    EXPECT_EQ(greys[215], 0);
    EXPECT_EQ(firsts[429], "Two");
    // The first frame of the end page: nothing drawn, the roll has ended.
    EXPECT_EQ(firsts[430], "");
    EXPECT_TRUE(credits_roll_ended());
    for (u32 f = 0; f < 300; ++f)
        frame();
    EXPECT_TRUE(sTexts.empty());
    EXPECT_TRUE(credits_roll_ended());
}

TEST_F(CreditsTest, AListWithoutItsEndRowsEndsAtItsLastRow)
{
    start("0 Only\n0 Page");
    frame();
    EXPECT_EQ(sTexts.size(), 2u);
    EXPECT_TRUE(credits_roll_ended());
    start("");
    frame();
    EXPECT_TRUE(sTexts.empty());
    EXPECT_TRUE(credits_roll_ended());
}

TEST_F(CreditsTest, TheCreditsFileIsReadFromTheDataFolderAndItsAbsenceEndsTheRoll)
{
    TempDir dir;
    // The data folder is an empty temporary folder, so credits_start finds no CREDITS.TXT.
    ASSERT_TRUE(reg_set_string("HDPath", (dir.path + "/").c_str()));
    credits_start();
    frame();
    EXPECT_TRUE(sTexts.empty());
    EXPECT_TRUE(credits_roll_ended());
    // CRLF line ends parse as plain rows: three texts, "Made by", "Someone" and "Somewhere".
    std::ofstream(dir.file("CREDITS.TXT")) << "1 1 Made by\r\n2 Someone|Somewhere\r\n5\r\n7\r\n5\r\n";
    credits_start();
    frame();
    ASSERT_EQ(sTexts.size(), 3u);
    EXPECT_EQ(sTexts[0].text, "Made by");
    EXPECT_EQ(sTexts[2].text, "Somewhere");
    // The end page ("7") is not reached on the first frame.
    EXPECT_FALSE(credits_roll_ended());
}

}  // namespace
