// The play and demo modes' update handlers: exit codes through the fade,
// the held quit, the hold-black code and the end of a demo.
#include "tests/game/mode_fixture.h"

#include "game/mode_handlers.h"
#include "game/mode_play.h"
#include "input/demo.h"
#include "input/input_devices.h"
#include "input/pad.h"
#include "world/textbox.h"

#include <cstring>
#include <utility>

struct PlayFixture : ModeFixture {
    void SetUp() override
    {
        ModeFixture::SetUp();
        render->screen_start_transition = [](i32 kind) {
            sTransitions.push_back(kind);
            sRunning = true;
        };
        gGameMode = MODE_PLAY;
        gPlayExitCode = 0;
        gQuitHoldFrames = 0;
        gPadButtons = 0;
        gPadSourceState = 2;
        // No key down at the last poll: a demo ends on any.
        std::memset(gInput.keys, 0, sizeof gInput.keys);
        Zvk.DB.Level = Zvk.DB.Map = 1;
    }
    void TearDown() override
    {
        gPadButtons = 0;
        gPadSourceState = 0;
        gPlayExitCode = 0;
        Zvk = {};
        ModeFixture::TearDown();
    }
    // Frames of the play update until it ends the mode; -1 when it has not
    // within `frames`.
    i32 run_until_end(i32 frames)
    {
        for (i32 f = 0; f < frames; f++) {
            if (sRunning)
                sDone = true;
            if (mode_play_update() != 0)
                return f;
        }
        return -1;
    }
};

TEST_F(PlayFixture, ExitCodesFadeAndLeadToTheirModes)
{
    struct Case {
        i32 code;
        u32 level, map;
        i32 fade;
        i32 next;
    };
    const Case cases[] = {
        {2, 1, 1, 1, MODE_GAME_OVER},  {3, 1, 1, 1, MODE_RESTART},   {4, 1, 1, 1, MODE_CREDITS},
        {5, 1, 1, 1, MODE_PLAY},       {8, 1, 1, 1, MODE_TITLE},     {9, 1, 1, 1, MODE_MAP_SELECT},
        {1, 1, 1, 8, MODE_SPRITE_PANEL}, {10, 1, 1, 1, MODE_OUTRO},
    };
    for (const Case& c : cases) {
        sTransitions.clear();
        sRunning = sDone = false;
        sEffectStops = 0;
        gGameMode = MODE_PLAY;
        gPlayExitCode = c.code;
        gCompletedLevel = c.level;
        gCompletedMap = c.map;
        EXPECT_EQ(run_until_end(3), 1) << c.code;
        EXPECT_EQ(sTransitions, std::vector<i32>{c.fade}) << c.code;
        EXPECT_EQ(gGameMode, c.next) << c.code;
        EXPECT_EQ(sEffectStops, 1) << c.code;
    }
}

TEST_F(PlayFixture, TheLastLevelLeadsToTheCredits)
{
    gPlayExitCode = 10;
    Zvk.DB.Level = 8;
    Zvk.DB.Map = 6;
    gCompletedLevel = 8;
    gCompletedMap = 6;
    EXPECT_EQ(run_until_end(3), 1);
    EXPECT_EQ(gGameMode, MODE_CREDITS);
}

TEST_F(PlayFixture, HoldBlackAndPlayingCodesStay)
{
    for (i32 code : {0, 6, 7}) {
        gPlayExitCode = code;
        EXPECT_EQ(run_until_end(40), -1) << code;
        EXPECT_EQ(gGameMode, MODE_PLAY);
    }
    // A script's own fade-out under code 6 keeps the level running, black.
    gPlayExitCode = 6;
    sRunning = sDone = true;
    EXPECT_EQ(run_until_end(5), -1);
    EXPECT_EQ(gGameMode, MODE_PLAY);
}

TEST_F(PlayFixture, HeldQuitNeedsThirtyFramesInARow)
{
    gPadButtons = 0x09;
    for (i32 f = 0; f < 29; f++)
        EXPECT_EQ(mode_play_update(), 0);
    EXPECT_TRUE(sTransitions.empty());
    gPadButtons = 0x01;  // a release restarts the count
    mode_play_update();
    gPadButtons = 0x09;
    for (i32 f = 0; f < 29; f++)
        mode_play_update();
    EXPECT_TRUE(sTransitions.empty());
    mode_play_update();
    EXPECT_EQ(sTransitions, std::vector<i32>{1});
    EXPECT_EQ(gModeAfterFade, MODE_TITLE);
    EXPECT_EQ(run_until_end(2), 0);
    EXPECT_EQ(gGameMode, MODE_TITLE);
}

TEST_F(PlayFixture, HeldQuitNeedsAPadSource)
{
    gPadSourceState = 1;
    gPadButtons = 0x09;
    for (i32 f = 0; f < 60; f++)
        mode_play_update();
    EXPECT_TRUE(sTransitions.empty());
}

TEST_F(PlayFixture, ADemoEndsWhenItsRecordsRunOut)
{
    gGameMode = MODE_DEMO;
    gDemoLeft = 30;
    EXPECT_EQ(mode_demo_update(), 0);
    EXPECT_TRUE(sTransitions.empty());
    gDemoLeft = 29;
    EXPECT_EQ(mode_demo_update(), 0);
    EXPECT_EQ(sTransitions, std::vector<i32>{1});
    EXPECT_EQ(mode_demo_update(), 0);  // the fade runs
    sDone = true;
    Zvk.DB.Level = 7;
    EXPECT_EQ(mode_demo_update(), 1);
    EXPECT_EQ(gGameMode, MODE_TITLE);
    EXPECT_EQ(Zvk.DB.Level, 1u);
    gDemoLeft = 0;
}

TEST_F(PlayFixture, AFailedLevelLoadStopsTheEnterHandler)
{
    Zvk.DB.Level = 9;
    Zvk.DB.Map = 9;
    gPlayExitCode = 4;
    mode_play_enter();
    EXPECT_EQ(sShutdowns, 1);
    EXPECT_EQ(sBoxes.size(), 1u);
    // No fade in, no code cleared: the handler returned at the failure.
    EXPECT_TRUE(sTransitions.empty());
    EXPECT_EQ(gPlayExitCode, 4);
}

TEST_F(PlayFixture, RestartAndPlayToTitle)
{
    gPlayExitCode = 3;
    mode_restart_enter();
    EXPECT_EQ(gPlayExitCode, 0);
    EXPECT_EQ(mode_restart_update(), 1);
    EXPECT_EQ(gGameMode, MODE_PLAY);
    gGameMode = MODE_PLAY_TO_TITLE;
    sDone = false;
    EXPECT_EQ(mode_play_to_title_update(), 0);
    sDone = true;
    EXPECT_EQ(mode_play_to_title_update(), 1);
    EXPECT_EQ(gGameMode, MODE_TITLE);
}

// Textures animate once per drawn frame of play, and hold still while the
// game is paused.
TEST_F(PlayFixture, ThePlayFrameStepsTextureAnimationsUnlessPaused)
{
    static i32 steps;
    steps = 0;
    render->texanim_update = [] { ++steps; };
    i32 paused = gPaused;
    for (i32 p : {0, 0, 1}) {
        gPaused = p;
        mode_play_frame();
    }
    gPaused = paused;
    EXPECT_EQ(steps, 2);
}

// The pause key toggles the pause only in play, once the fade-in is done,
// outside the front end's wads, the level-start page and the cinema bars,
// and not while a menu holds the pause (2); with the paged box open it turns
// the page instead. A second press resumes with the held buttons restored.
TEST_F(PlayFixture, ThePauseKeyTogglesOnlyWhereItMay)
{
    static i32 opens, pauses, resumes;
    opens = pauses = resumes = 0;
    ServiceScope<GameFlowServices> flow{gGameFlow};
    flow->hud_open_pause_menu = [] { ++opens; };
    audio->snd_pause_all = [] { ++pauses; };
    audio->snd_resume_all = [] { ++resumes; };
    audio->snd_set_effects_volume = [](u16, u16) {};
    audio->snd_play_effect = [](Strat*, u8, u32) -> i8 { return 0; };
    constexpr u32 kPauseKey = 0x08;
    // Without pad records the pad words stay as the test sets them.
    PadRecord* records = std::exchange(gPadRecords, nullptr);

    struct Case {
        const char* name;
        void (*set)();
        void (*reset)();
    };
    const Case blocked[] = {
        {"fading in", [] { sDone = false; }, [] { sDone = true; }},
        {"menu holds the pause", [] { gPaused = 2; }, [] { gPaused = 0; }},
        {"front-end wad", [] { Zvk.DB.Type = 3; }, [] { Zvk.DB.Type = 0; }},
        {"level-start page", [] { show_level_start_info = 1; }, [] { show_level_start_info = 0; }},
        {"cinema bars", [] { gLetterboxHeight = 16; }, [] { gLetterboxHeight = 0; }},
        {"demo", [] { gGameMode = MODE_DEMO; }, [] { gGameMode = MODE_PLAY; }},
        {"paged box open", [] { gPagedTextBox.state = 1; }, [] { gPagedTextBox.state = 0; }},
    };
    sDone = true;
    gPaused = 0;
    for (const Case& c : blocked) {
        c.set();
        gPadPressed = kPauseKey;
        mode_play_frame();
        c.reset();
        EXPECT_EQ(opens, 0) << c.name;
        EXPECT_EQ(gPaused, 0) << c.name;
    }

    gMenuButtons = 0x1234;
    gPadPressed = kPauseKey;
    mode_play_frame();
    EXPECT_EQ(gPaused, 1);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(pauses, 1);
    gMenuButtons = 0;
    gPadPressed = kPauseKey;
    mode_play_frame();
    EXPECT_EQ(gPaused, 0);
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(gMenuButtons, 0x1234u);
    gPadRecords = records;
}

// A level ended while its statistics panel was up: the next level starts
// without it, so the pause key works there before any script runs.
TEST_F(PlayFixture, ALevelStartsWithoutThePanelTheLevelBeforeLeftUp)
{
    static i32 opens;
    opens = 0;
    ServiceScope<GameFlowServices> flow{gGameFlow};
    flow->movie_play = [](const char*) {};
    flow->hud_open_pause_menu = [] { ++opens; };
    audio->snd_pause_all = [] {};
    audio->snd_set_effects_volume = [](u16, u16) {};
    audio->snd_play_effect = [](Strat*, u8, u32) -> i8 { return 0; };
    write_empty_wad("T1L2M003.wad");
    Zvk.DB.Tribe = 1;
    Zvk.DB.Level = 2;
    Zvk.DB.Map = 3;
    Zvk.DB.Type = 3;  // no loading screen
    gPlayExitCode = 7;
    show_level_start_info = 1;
    mode_play_enter();
    ASSERT_EQ(sShutdowns, 0);
    EXPECT_EQ(show_level_start_info, 0);

    PadRecord* records = std::exchange(gPadRecords, nullptr);
    sRunning = false;
    sDone = true;
    gPaused = 0;
    gPadPressed = 0x08;
    mode_play_frame();
    gPadRecords = records;
    EXPECT_EQ(gPaused, 1);
    EXPECT_EQ(opens, 1);
    gPaused = 0;
}
