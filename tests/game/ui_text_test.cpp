// The UI text table: exact texts, the area names and the language offset.
#include "game/ui_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(UiText, TextsAreExact)
{
    struct Case {
        u32 message;
        const char* text;
    };
    const Case cases[] = {
        {0, "Marbeck's Ostrevane requires hardware acceleration!"},
        {3, "Game not saved:"},
        {64, "ENTER select   ESC back"},
        {109, "ENTER Load and continue game    ESC Back"},
        {129, "Chapter"},
        {140, "ENTER select level/map     ESC back"},
        {148, "Look mode"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(gUiText[c.message], c.text) << c.message;
        // The table and the accessor agree while gLanguage is 0.
        EXPECT_STREQ(ui_text(c.message), c.text) << c.message;
    }
    for (u32 i = 0; i < kUiTextCount; i++)
        EXPECT_NE(gUiText[i], nullptr) << i;
    // One past the last message gives an empty string, not a read beyond the table.
    EXPECT_STREQ(ui_text(kUiTextCount), "");
}

TEST(UiText, AreaNamesByLevel)
{
    EXPECT_STREQ(gAreaNames[0], "Village");
    EXPECT_STREQ(gAreaNames[8], "TestLevel");
    // ui_area_name counts levels from 1, so level n reads gAreaNames[n - 1]; levels 0 and 10 fall
    // outside and give "".
    EXPECT_STREQ(ui_area_name(1), "Village");
    EXPECT_STREQ(ui_area_name(9), "TestLevel");
    EXPECT_STREQ(ui_area_name(0), "");
    EXPECT_STREQ(ui_area_name(10), "");
}

TEST(UiText, ALanguageOffsetLeavingTheTableReadsTheFirstLanguage)
{
    // Offsets far above and below the table both fall back to the first language's texts and area
    // names.
    for (i32 language : {1000, -5}) {
        gLanguage = language;
        EXPECT_STREQ(ui_text(0), gUiText[0]) << language;
        EXPECT_STREQ(ui_area_name(9), "TestLevel") << language;
    }
    // The offset counts slots: 1 stays inside for message 0, not for the last.
    gLanguage = 1;
    EXPECT_STREQ(ui_text(0), "Panel display");
    EXPECT_STREQ(ui_text(148), "Look mode");
    // gLanguage is global, so it is reset for later tests.
    gLanguage = 0;
}
