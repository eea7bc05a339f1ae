// The boot and title modes: boot hands over to the title, the idle
// time-out and the demo rotation, the quit prompt and the cursor's edges.
#include "tests/game/mode_fixture.h"

#include "core/frame_clock.h"
#include "game/mode_handlers.h"
#include "game/mode_map_select.h"
#include "game/mode_play.h"
#include "game/mode_title.h"
#include "input/pad.h"

// Sound effects are recorded in sEffects and screen transitions in sTransitions, and a transition
// sets sRunning so a started fade can be seen. The title globals are reset so every test starts at
// cursor 0, with no prompt, no idle time counted and the first demo next.
struct TitleFixture : ModeFixture {
    // The hooks below are captureless lambdas, so the record they fill has to be static.
    static inline std::vector<i32> sEffects;

    void SetUp() override
    {
        ModeFixture::SetUp();
        sEffects.clear();
        audio->snd_play_effect = [](Strat*, u8 effect, u32) -> i8 {
            sEffects.push_back(effect);
            return 0;
        };
        render->screen_start_transition = [](i32 kind) {
            sTransitions.push_back(kind);
            sRunning = true;
        };
        gGameMode = MODE_TITLE;
        gTitleCursor = 0;
        gQuitPromptOpen = gQuitPromptYes = 0;
        frame_clock_reset();
        // With the clock reset as well, idle time is counted from frame 0 unless a test moves the
        // start.
        gTitleIdleStart = 0;
        gDemoTableIndex = 0;
        gModeAfterFade = 0;
        gPadPressed = 0;
    }
    void TearDown() override
    {
        gPadPressed = 0;
        frame_clock_reset();
        Zvk = {};
        ModeFixture::TearDown();
    }
    // One update with these keys newly pressed.
    i32 press(u32 keys)
    {
        gPadPressed = keys;
        i32 r = mode_title_update();
        // The keys are cleared after the update so that a later update, such as finish_fade's,
        // does not read them again.
        gPadPressed = 0;
        return r;
    }
    i32 finish_fade() { return ModeFixture::finish_fade(mode_title_update); }
};

TEST_F(TitleFixture, IdleForMoreThan1800CountsStartsTheDemosInTurn)
{
    // Each row holds the Tribe, Level and Map of the next demo. The fourth row repeats the first,
    // so the rotation wraps after three demos.
    const u32 rows[][3] = {{1, 1, 1}, {1, 2, 1}, {1, 7, 2}, {1, 1, 1}};
    for (const auto& row : rows) {
        gGameMode = MODE_TITLE;
        // The idle start is moved up to the clock so that each demo waits its own 1800 counts.
        gTitleIdleStart = gFrameClock;
        gFrameClock += 1800;
        EXPECT_EQ(press(0), 0);
        EXPECT_FALSE(sRunning) << "1800 counts stay";
        // The time-out is strictly more than 1800: after 1800 the title stays, and one count more
        // starts the fade.
        gFrameClock += 1;
        EXPECT_EQ(press(0), 0);
        ASSERT_TRUE(sRunning) << "1801 counts leave";
        EXPECT_EQ(finish_fade(), 1);
        EXPECT_EQ(gGameMode, MODE_DEMO);
        EXPECT_EQ(Zvk.DB.Tribe, row[0]);
        EXPECT_EQ(Zvk.DB.Level, row[1]);
        EXPECT_EQ(Zvk.DB.Map, row[2]);
        EXPECT_EQ(Zvk.DB.Type, 0u);
    }
}

TEST_F(TitleFixture, ThePromptAndTheCursorKeysHoldTheIdleTimeOut)
{
    gQuitPromptOpen = 1;
    gFrameClock = 5000;
    // With the prompt open, 5000 counts since the idle start do not start a demo.
    press(0);
    EXPECT_FALSE(sRunning);
    gQuitPromptOpen = 0;
    gFrameClock = 6000;  // 1000 since the prompt's last frame
    press(0x40);          // a cursor move restarts the time
    EXPECT_FALSE(sRunning);
    // The cursor move reset the idle start to the current clock, 6000.
    EXPECT_EQ(gTitleIdleStart, 6000u);
    gFrameClock += 1801;
    press(0x80);  // Left does not
    EXPECT_TRUE(sRunning);
}

TEST_F(TitleFixture, QuitAsksFirstAndNoStays)
{
    // Cursor 2 is the quit entry, and Enter there opens the prompt with "No" lit.
    gTitleCursor = 2;
    press(0x4000);
    EXPECT_EQ(gQuitPromptOpen, 1u);
    EXPECT_EQ(gQuitPromptYes, 0u);
    press(0x4000);  // Enter on "No"
    EXPECT_EQ(gQuitPromptOpen, 0u);
    EXPECT_FALSE(sRunning);
    press(0x4000);
    press(0x80);  // Left: "Yes"
    EXPECT_EQ(gQuitPromptYes, 1u);
    press(0x20);  // Right: "No"
    EXPECT_EQ(gQuitPromptYes, 0u);
    press(0x80);
    press(0x4000);
    EXPECT_TRUE(sRunning);
    EXPECT_EQ(finish_fade(), 1);
    EXPECT_EQ(gGameMode, MODE_QUIT);
    // Each of the four Enters plays 129, and each change of the lit answer plays 128.
    EXPECT_EQ(sEffects, (std::vector<i32>{129, 129, 129, 128, 128, 128, 129}));
}

TEST_F(TitleFixture, EnterChoosesByTheCursorAfterTheFade)
{
    struct Case {
        u32 cursor;
        i32 mode;
    };
    // Cursor 0 leads to slot select and cursor 1 to options, each only once the fade is finished.
    for (Case c : {Case{0, MODE_SLOT_SELECT}, Case{1, MODE_OPTIONS}}) {
        gGameMode = MODE_TITLE;
        gTitleCursor = c.cursor;
        press(0x4000);
        ASSERT_TRUE(sRunning);
        EXPECT_EQ(finish_fade(), 1);
        EXPECT_EQ(gGameMode, c.mode);
    }
    // Only the slot-select path sets this flag, so it shows that path was taken.
    EXPECT_EQ(gSlotsFromFrontEnd, 1u);
}

TEST_F(TitleFixture, TheCursorStopsAtTheEndsSilently)
{
    // The cursor is already at the top, so Up changes nothing and plays no sound.
    press(0x10);
    EXPECT_EQ(gTitleCursor, 0u);
    press(0x40);
    press(0x40);
    press(0x40);
    EXPECT_EQ(gTitleCursor, 2u);
    // Only the two moves that changed the cursor played a sound; the third Down at the bottom was
    // silent.
    EXPECT_EQ(sEffects, (std::vector<i32>{128, 128}));
}

TEST_F(TitleFixture, BootHandsOverToTheTitleInItsFirstFrame)
{
    gGameMode = MODE_BOOT;
    mode_enter();
    // Entering boot starts a transition of kind 0.
    EXPECT_EQ(sTransitions, std::vector<i32>{0});
    sRunning = false;
    EXPECT_EQ(mode_frame(), 1);
    EXPECT_EQ(gGameMode, MODE_TITLE);
    // The hand-over also sets health to 5 * 4096 and the level to 1.
    EXPECT_EQ(gHealth, 5 * 4096);
    EXPECT_EQ(Zvk.DB.Level, 1u);
}

TEST_F(TitleFixture, AMissingTitleWadShutsDown)
{
    mode_enter();
    EXPECT_EQ(sShutdowns, 1);
    ASSERT_EQ(sBoxes.size(), 1u);
    EXPECT_EQ(sBoxes[0].substr(0, sBoxes[0].find('\n')), "Can't find Wad: Couldnt load wad tribe 0, level 0, map 0, type 3");
    EXPECT_NE(sBoxes[0].find("\nWads/T0I0M000.wad is missing; looked in "), std::string::npos) << sBoxes[0];
    // The shut-down happens before any configuration step runs.
    EXPECT_EQ(sConfigures, 0);
}

// Left and Right of the two "Yes" / "No" confirmations are two tests in
// turn: Left lights "Yes", then Right lights "No", so both in one frame
// leave "No" lit, with a move sound for each change.
TEST_F(TitleFixture, LeftThenRightAreReadInTurnOnBothConfirmations)
{
    // Pointers to each screen's globals and its update function let the same cases run on both
    // confirmations.
    struct Screen {
        const char* name;
        i32 mode;
        u32* open;
        u32* yes;
        i32 (*update)();
    };
    const Screen screens[] = {
        {"title", MODE_TITLE, &gQuitPromptOpen, &gQuitPromptYes, mode_title_update},
        {"map select", MODE_MAP_SELECT, &gMapSelectConfirmOpen, &gMapSelectConfirmYes, mode_map_select_update},
    };
    struct Case {
        u32 yes_before;
        u32 keys;
        u32 yes_after;
        size_t moves;
    };
    // Keys are 0x80 Left, 0x20 Right and 0xA0 both. From 0 with both, Left lights "Yes" and Right
    // lights "No": two moves, and it ends at 0. From 1, only Right changes anything: one move.
    const Case cases[] = {
        {0, 0x80, 1, 1}, {0, 0x20, 0, 0}, {0, 0xA0, 0, 2},
        {1, 0x80, 1, 0}, {1, 0x20, 0, 1}, {1, 0xA0, 0, 1},
    };
    for (const Screen& s : screens) {
        for (const Case& c : cases) {
            gGameMode = s.mode;
            *s.open = 1;
            *s.yes = c.yes_before;
            sEffects.clear();
            gPadPressed = c.keys;
            EXPECT_EQ(s.update(), 0);
            gPadPressed = 0;
            EXPECT_EQ(*s.yes, c.yes_after) << s.name << " keys " << c.keys << " from " << c.yes_before;
            EXPECT_EQ(sEffects, std::vector<i32>(c.moves, 128)) << s.name << " keys " << c.keys;
            // Neither key closes the confirmation, and the update returns 0.
            EXPECT_EQ(*s.open, 1u);
        }
        *s.open = 0;
    }
}
