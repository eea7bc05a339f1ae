// The map select's keys: Enter by the chosen level, Space only on a map
// with both flags, Escape through the confirmation.
#include "tests/game/mode_fixture.h"

#include "game/mapsel.h"
#include "game/mode_handlers.h"
#include "game/save.h"
#include "input/pad.h"

struct MapSelectFixture : ModeFixture {
    ServiceScope<GameFlowServices> flow{gGameFlow};

    void SetUp() override
    {
        ModeFixture::SetUp();
        audio->snd_play_effect = [](Strat*, u8, u32) -> i8 { return 0; };
        flow->mapsel_busy = [] { return false; };
        flow->mapsel_back_locked = [] { return false; };
        render->screen_start_transition = [](i32 kind) {
            sTransitions.push_back(kind);
            sRunning = true;
        };
        gGameMode = MODE_MAP_SELECT;
        // Closed, as entering the mode leaves it.
        gMapSelectConfirmOpen = gMapSelectConfirmYes = 0;
    }
    void TearDown() override
    {
        save_reset_progress();
        Zvk = {};
        ModeFixture::TearDown();
    }
    // Presses `keys`, then lets a started fade finish; the mode after it,
    // or MODE_MAP_SELECT when nothing left.
    i32 press(u32 keys)
    {
        gPadPressed = keys;
        mode_map_select_update();
        gPadPressed = 0;
        if (!sRunning)
            return gGameMode;
        sDone = true;
        mode_map_select_update();
        sRunning = sDone = false;
        i32 mode = gGameMode;
        gGameMode = MODE_MAP_SELECT;
        return mode;
    }
};

TEST_F(MapSelectFixture, KeysLeadToTheirModes)
{
    Zvk.DB.Level = 2;
    EXPECT_EQ(press(0x4000), MODE_PLAY);
    Zvk.DB.Level = 0;
    EXPECT_EQ(press(0x4000), MODE_TITLE);
    Zvk.DB.Level = 99;
    EXPECT_EQ(press(0x4000), MODE_MAP_SELECT);
    gMapSelLevel = 2;
    gMapSelMap = 3;
    gMapFlags[save_map_index(3, 3)] = 1;  // level 3: cursor 2
    EXPECT_EQ(press(0x8000), MODE_MAP_SELECT);
    gMapFlags[save_map_index(3, 3)] = 3;
    EXPECT_EQ(press(0x8000), MODE_GALLERY);
    gMapSelLevel = 200;  // a cursor past the tables shows nothing
    EXPECT_EQ(press(0x8000), MODE_MAP_SELECT);
}

TEST_F(MapSelectFixture, EscapeAsksBeforeGoingBack)
{
    EXPECT_EQ(press(0x1000), MODE_MAP_SELECT);
    EXPECT_EQ(press(0x4000), MODE_MAP_SELECT);  // "No"
    EXPECT_EQ(press(0x1000), MODE_MAP_SELECT);
    EXPECT_EQ(press(0x80), MODE_MAP_SELECT);  // "Yes"
    EXPECT_EQ(press(0x4000), MODE_SLOT_SELECT);
}
