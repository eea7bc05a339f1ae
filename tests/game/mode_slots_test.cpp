// The slot screen: the cursor's start, Space and Enter on empty and used
// slots, Escape, and leaving once the backdrop brings the column to 100.
#include "tests/game/mode_fixture.h"

#include "core/reg_store.h"
#include "game/mode_handlers.h"
#include "game/mode_title.h"
#include "game/save.h"
#include "game/save_menu.h"
#include "input/pad.h"

// Fixture for the slot screen. Every transition is recorded with sRunning set, and sDone starts
// true so no fade-in blocks keys. HDPath points at the test folder where write_slot puts the
// files, and no slot is chosen.
struct SlotsFixture : ModeFixture {
    void SetUp() override
    {
        ModeFixture::SetUp();
        audio->snd_play_effect = [](Strat*, u8, u32) -> i8 { return 0; };
        render->screen_start_transition = [](i32 kind) {
            sTransitions.push_back(kind);
            sRunning = true;
        };
        sDone = true;  // faded in
        ASSERT_TRUE(reg_set_string("HDPath", dir.path.c_str()));
        gGameMode = MODE_SLOT_SELECT;
        gSlotsFromFrontEnd = 1;
        // A held cursor key would move the cursor the menu starts with.
        gPadPressed = gMenuPressed = 0;
        save_reset_progress();
        gSaveSlotIndex = -1;
    }
    void TearDown() override
    {
        gPadPressed = gMenuPressed = 0;
        gSaveSlotIndex = -1;
        gSlotsFromFrontEnd = 0;
        save_reset_progress();
        ModeFixture::TearDown();
    }
    // Writes a 256-byte slot file that is zero except for the used flag at byte 0 and the level at
    // byte 4.
    void write_slot(i32 slot, u8 used, u8 level)
    {
        std::string bytes(256, '\0');
        bytes[0] = static_cast<char>(used);
        bytes[4] = static_cast<char>(level);
        dir.write("wend" + std::to_string(slot) + ".qsv", bytes);
    }
    // The slot screen reads gPadPressed; the key is held for one update only.
    i32 press(u32 keys)
    {
        gPadPressed = keys;
        i32 r = mode_slots_update();
        gPadPressed = 0;
        return r;
    }
};

TEST_F(SlotsFixture, TheCursorStartsFromTheRecordsClearedBeforeTheRead)
{
    // Slot 0 is written as used at level 3, yet the index starts at 1 with gMenuEvent at 2 * 4096;
    // the record is still read as used.
    write_slot(0, 1, 3);
    save_menu_init();
    EXPECT_EQ(gSaveSlotIndex, 1);
    EXPECT_EQ(gMenuEvent, 2 * 4096);
    EXPECT_EQ(gSaveSlots[0].used, 1);
    EXPECT_EQ(gSaveMenuState, static_cast<u32>(kSaveMenuChoosing));
}

TEST_F(SlotsFixture, SpaceOnAnEmptySlotDoesNothing)
{
    write_slot(1, 0, 0);
    save_menu_init();
    press(0x8000);
    EXPECT_EQ(gSlotChosen, 0u);
    EXPECT_FALSE(sRunning);
    EXPECT_EQ(gSaveMenuState, static_cast<u32>(kSaveMenuChoosing));
}

TEST_F(SlotsFixture, EnterOnAnEmptySlotStartsANewGameWithZeros)
{
    write_slot(1, 0, 0);
    // Overwrites the record above with five bytes; Enter still starts a new game and writes 256
    // zero bytes back.
    dir.write("wend1.qsv", "short");
    save_menu_init();
    press(0x4000);
    EXPECT_EQ(gSlotChosen, 1u);
    EXPECT_EQ(gColumnRight, 4096);
    EXPECT_EQ(dir.read("wend1.qsv"), std::string(256, '\0'));
    EXPECT_EQ(Zvk.DB.Level, 1u);
    // A new game starts at level 1 with health 5 * 4096.
    EXPECT_EQ(gHealth, 5 * 4096);
}

TEST_F(SlotsFixture, EnterOnAUsedSlotLoadsIt)
{
    write_slot(1, 1, 4);
    save_menu_init();
    press(0x4000);
    EXPECT_EQ(Zvk.DB.Level, 4u);
    EXPECT_EQ(gSlotChosen, 1u);
}

TEST_F(SlotsFixture, SpaceOnAUsedSlotErasesIt)
{
    write_slot(1, 1, 4);
    save_menu_init();
    press(0x8000);
    EXPECT_EQ(gSlotChosen, 1u);
    // Erasing zeroes the whole file, and Zvk.DB.Level reads 1 afterwards.
    EXPECT_EQ(dir.read("wend1.qsv"), std::string(256, '\0'));
    EXPECT_EQ(Zvk.DB.Level, 1u);
}

TEST_F(SlotsFixture, TheScreenLeavesOnceTheColumnReachesOneHundred)
{
    struct Case {
        i32 column;
        bool leaves;
    };
    // A column of 99 * 4096 stays; 100 * 4096 and anything above start the fade. The next update,
    // with sDone still true, moves to the map select.
    for (Case c : {Case{99 * 4096, false}, Case{100 * 4096, true}, Case{100 * 4096 + 1, true}, Case{150 * 4096, true}}) {
        sRunning = false;
        sTransitions.clear();
        gSlotChosen = 1;
        gColumnRight = c.column;
        EXPECT_EQ(press(0), 0);
        EXPECT_EQ(sRunning, c.leaves) << c.column;
        if (c.leaves) {
            EXPECT_EQ(press(0), 1);
            EXPECT_EQ(gGameMode, MODE_MAP_SELECT);
            // Put back so the next case starts on the slot screen.
            gGameMode = MODE_SLOT_SELECT;
        }
    }
}

TEST_F(SlotsFixture, EscapeGoesBackToTheTitle)
{
    save_menu_init();
    // Escape starts the fade at once; the next update leaves for the title.
    press(0x1000);
    ASSERT_TRUE(sRunning);
    EXPECT_EQ(press(0), 1);
    EXPECT_EQ(gGameMode, MODE_TITLE);
}
