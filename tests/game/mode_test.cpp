// The mode controller: entering, the pending switch against a running fade,
// out-of-range modes, the level-load failure, the music per mode, the leave
// sequence and the play exit codes.
#include "tests/game/mode_fixture.h"

#include "display/disp_open.h"
#include "game/play_exit.h"
#include "platform/headless/headless_window.h"
#include "platform/plat_files.h"
#include "tests/fixtures/hang_alarm.h"
#include "tests/fixtures/wad_builder.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

// Both NONE and QUIT enter, and each is traced in order. Entering clears gLeaveFrameLoop and sets
// the mode up once per call.
TEST_F(ModeFixture, EnterTracesTheModeAndSetsTheModeUp)
{
    gGameMode = MODE_NONE;
    gLeaveFrameLoop = 1;
    EXPECT_TRUE(mode_enter());
    gGameMode = MODE_QUIT;
    EXPECT_TRUE(mode_enter());
    EXPECT_EQ(trace(), (std::vector<i32>{MODE_NONE, MODE_QUIT}));
    EXPECT_EQ(gLeaveFrameLoop, 0);
    EXPECT_EQ(sConfigures, 2);
}

TEST_F(ModeFixture, AnOutOfRangeModeIsTracedAndRunsAsTheTitle)
{
    // 18 lies outside the modes: it is logged and entered as the title.
    gGameMode = 18;
    mode_enter();
    EXPECT_EQ(gGameMode, MODE_TITLE);
    EXPECT_EQ(trace(), std::vector<i32>{MODE_TITLE});
    // mode_frame also falls back to the title, for values too large and for negative ones.
    for (i32 bad : {1000, -1}) {
        gGameMode = bad;
        mode_frame();
        EXPECT_EQ(gGameMode, MODE_TITLE);
    }
    std::vector<std::string> bad_lines;
    for (const std::string& line : sDebug)
        if (line.find("bad game mode") != std::string::npos)
            bad_lines.push_back(line);
    // Three lines in order: 18 from mode_enter, then 1000 and -1 from mode_frame.
    ASSERT_EQ(bad_lines.size(), 3u);
    EXPECT_NE(bad_lines[0].find("bad game mode 18"), std::string::npos);
    EXPECT_NE(bad_lines[2].find("bad game mode -1"), std::string::npos);
}

TEST_F(ModeFixture, APendingSwitchWaitsForARunningTransition)
{
    struct Case {
        bool running, done, applied;
    };
    // With no fade running the switch applies at once, a running unfinished fade holds it pending,
    // and a finished fade lets it through. An applied switch leaves the frame loop and starts
    // transition kind 2.
    for (Case c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true}}) {
        sRunning = c.running;
        sDone = c.done;
        sTransitions.clear();
        gGameMode = MODE_NONE;
        gLeaveFrameLoop = 0;
        gNextMode = MODE_TITLE;
        gModeSwitchPending = 1;
        EXPECT_EQ(mode_frame(), 0);
        EXPECT_EQ(gGameMode, c.applied ? MODE_TITLE : MODE_NONE) << c.running << c.done;
        EXPECT_EQ(gLeaveFrameLoop, c.applied ? 1 : 0);
        EXPECT_EQ(gModeSwitchPending, c.applied ? 0 : 1);
        EXPECT_EQ(sTransitions, c.applied ? std::vector<i32>{2} : std::vector<i32>{});
    }
}

// The box is a stop box above the program's window.
TEST_F(ModeFixture, AMissingWadShowsTheBoxShutsDownAndNothingEntersAfter)
{
    headless_window_reset();
    // A window must exist so the box's owner can be checked against it.
    PlatWindow* window = plat_window_create("test", 0, 0, 640, 480, plat_default_proc);
    ASSERT_NE(window, nullptr);
    // The program folder has no Wads and neither HDPath nor CDPath is set, so the message lists
    // the one place searched. Tribe 1, level 2, map 3 name T1L2M003.wad.
    plat_set_program_dir(dir.file("prog").c_str());
    EXPECT_FALSE(mode_load_wad(1, 2, 3, 0));
    plat_set_program_dir(nullptr);
    plat_window_destroy(window);
    EXPECT_EQ(sBoxes, (std::vector<std::string>{"Can't find Wad: Couldnt load wad tribe 1, level 2, map 3, type 0\n"
                                                "Wads/T1L2M003.wad is missing; looked in " +
                                                dir.file("prog/Wads") + ", HDPath not set, CDPath not set"}));
    EXPECT_EQ(sBoxIcon, PLAT_BOX_STOP);
    EXPECT_EQ(sBoxOwner, window);
    EXPECT_EQ(sShutdowns, 1);
    EXPECT_EQ(gModeLoadFailed, 1);
    // After the failure the controller reports shut down, and mode_enter returns true but traces
    // and configures nothing.
    EXPECT_TRUE(mode_shut_down());
    gGameMode = MODE_TITLE;
    EXPECT_TRUE(mode_enter());
    EXPECT_EQ(gModeTrace.count, 0u);
    EXPECT_EQ(sConfigures, 0);
    // A new run starts clean.
    mode_init();
    EXPECT_FALSE(mode_shut_down());
    EXPECT_EQ(gModeLoadFailed, 0);
}

// A wad that is there but cannot be used says so, and why, not that it is
// missing; none of them is waited on.
TEST_F(ModeFixture, ARefusedWadSaysWhyOnItsSecondLine)
{
    const HangAlarm hang;  // an open that waits on the FIFO
    const std::string wads = dir.file("hd/Wads");
    const std::string wad = wads + "/T1L2M003.wad";
    ASSERT_TRUE(reg_set_string("HDPath", dir.file("hd").c_str()));
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        std::string reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "not a regular file"},
        {"no wad", [](const std::string& p) { std::ofstream(p) << "not a wad"; }, "not a wad this game can read"},
    };
    // Each case rebuilds the Wads folder and calls mode_init, so the flag left by the case before
    // is cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(wads);
        std::filesystem::create_directories(wads);
        c.make(wad);
        sBoxes.clear();
        mode_init();
        plat_set_program_dir(dir.file("prog").c_str());
        EXPECT_FALSE(mode_load_wad(1, 2, 3, 0));
        plat_set_program_dir(nullptr);
        ASSERT_EQ(sBoxes.size(), 1u);
        // The second line gives the path and the reason in brackets, and shows the folder searched
        // under HDPath.
        EXPECT_EQ(sBoxes[0], "Can't find Wad: Couldnt load wad tribe 1, level 2, map 3, type 0\n"
                             "Wads/T1L2M003.wad was refused (" + wad + ": " + c.reason + "); looked in " +
                             dir.file("prog/Wads") + ", HDPath " + wads + ", CDPath not set");
        EXPECT_EQ(gModeLoadFailed, 1);
    }
}

TEST_F(ModeFixture, InitTakesTheScaleFactorsFromTheOpenScreen)
{
    struct Case {
        float width, height, sx, sy;
    };
    // The X factor is width / 640 and the Y factor is height / 300: 800 × 600 gives 1.25 and 2.0,
    // and 1920 × 1080 gives 3.0 and 3.6.
    const Case cases[] = {
        {640, 480, 1.0f, 1.6f},
        {800, 600, 1.25f, 2.0f},
        {320, 200, 0.5f, 200.0f / 300.0f},
        {1920, 1080, 3.0f, 3.6f},
    };
    // Saved and put back so later tests see the screen as it was.
    ScreenMetrics saved = gScreenMetrics;
    for (const Case& c : cases) {
        gScreenMetrics.fwidth = c.width;
        gScreenMetrics.fheight = c.height;
        gScreenScaleX = gScreenScaleY = -1.0f;
        mode_init();
        EXPECT_FLOAT_EQ(gScreenScaleX, c.sx) << c.width;
        EXPECT_FLOAT_EQ(gScreenScaleY, c.sy) << c.height;
    }
    gScreenMetrics = saved;
}

TEST_F(ModeFixture, AWadFoundUnderHDPathLoads)
{
    write_empty_wad("T0I0M000.wad");
    // The load succeeds with no box and no shutdown.
    EXPECT_TRUE(mode_load_wad(0, 0, 0, 3));
    EXPECT_TRUE(sBoxes.empty());
    EXPECT_EQ(sShutdowns, 0);
}

TEST_F(ModeFixture, MusicPerMode)
{
    struct Case {
        i32 mode;
        i32 region_track;  // -1: no start region
        u32 playing;
        std::vector<i32> calls;
        u32 track_after;
    };
    // Slot and map select ask for 0, the outro for 35, and the credits for 39 even when 39 already
    // plays. The title asks for nothing and keeps 7. Play asks for the start region's track, or
    // for nothing without a region.
    const Case cases[] = {
        {MODE_SLOT_SELECT, 7, 7, {0}, 0},
        {MODE_MAP_SELECT, -1, 3, {0}, 0},
        {MODE_OUTRO, 7, 7, {35}, 35},
        {MODE_CREDITS, -1, 39, {39}, 39},  // restarted even while it plays
        {MODE_TITLE, 7, 7, {}, 7},          // plays on across the change
        {MODE_PLAY, 7, 3, {7}, 7},
        {MODE_PLAY, -1, 3, {}, 3},
    };
    MapRegion region{};
    for (const Case& c : cases) {
        sMusic.clear();
        region.music = static_cast<u32>(c.region_track);
        // A negative track stands for no start region.
        gStartRegion = c.region_track < 0 ? nullptr : &region;
        gModeMusicTrack = c.playing;
        gGameMode = c.mode;
        mode_select_music();
        EXPECT_EQ(sMusic, c.calls) << c.mode;
        EXPECT_EQ(gModeMusicTrack, c.track_after) << c.mode;
    }
    gStartRegion = nullptr;
}

TEST_F(ModeFixture, TheLeaveSequenceStopsEffectsOnlyInPlay)
{
    gModeMusicTrack = 9;
    gGameMode = MODE_TITLE;
    // Leaving the title sets the new mode, asks for track 0 and resets the current track, but
    // stops no effects.
    mode_leave(MODE_DEMO);
    EXPECT_EQ(gGameMode, MODE_DEMO);
    EXPECT_EQ(sEffectStops, 0);
    EXPECT_EQ(sMusic, std::vector<i32>{0});
    EXPECT_EQ(gModeMusicTrack, 0u);
    gGameMode = MODE_PLAY;
    // Only leaving play stops the effects, once.
    mode_leave(MODE_OUTRO);
    EXPECT_EQ(gGameMode, MODE_OUTRO);
    EXPECT_EQ(sEffectStops, 1);
}

TEST(PlayExit, CodesLeadToTheirModes)
{
    struct Case {
        i32 code;
        u32 level, map;
        i32 fade;  // 0: the code does not end the level
        i32 next;
    };
    // Codes 0, 6, 7, 11 and -1 have no row; code 1 fades with kind 8, and every other listed code
    // fades with kind 1.
    const Case cases[] = {
        {0, 1, 1, 0, 0},
        {1, 1, 1, 8, MODE_SPRITE_PANEL},
        {2, 1, 1, 1, MODE_GAME_OVER},
        {3, 1, 1, 1, MODE_RESTART},
        {4, 1, 1, 1, MODE_CREDITS},
        {5, 1, 1, 1, MODE_PLAY},
        {6, 1, 1, 0, 0},
        {7, 1, 1, 0, 0},
        {8, 1, 1, 1, MODE_TITLE},
        {9, 1, 1, 1, MODE_MAP_SELECT},
        {10, 1, 1, 1, MODE_OUTRO},
        {10, 8, 5, 1, MODE_OUTRO},
        {10, 8, 6, 1, MODE_CREDITS},
        {11, 1, 1, 0, 0},
        {-1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Zvk.DB.Level = c.level;
        Zvk.DB.Map = c.map;
        const PlayExit* row = play_exit_find(c.code);
        if (c.fade == 0) {
            EXPECT_EQ(row, nullptr) << c.code;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.code;
        EXPECT_EQ(row->fade_kind, c.fade) << c.code;
        // Code 10's next mode comes from mode_pick_after_level, which reads Zvk.DB: level 8 map 6
        // gives the credits, and level 8 map 5 gives the outro.
        EXPECT_EQ(c.code == 10 ? mode_pick_after_level() : row->next_mode, c.next) << c.code << " " << c.level << c.map;
    }
    Zvk = {};
}

TEST(PlayExit, AfterASavedLevelTheCompletedLevelDecides)
{
    // Zvk.DB is at level 8 map 6, yet completed level 2 map 1 leads to the outro: the saved pick
    // goes by the completed level.
    Zvk.DB.Level = 8;
    Zvk.DB.Map = 6;
    gCompletedLevel = 2;
    gCompletedMap = 1;
    EXPECT_EQ(mode_pick_after_level_saved(), MODE_OUTRO);
    gCompletedLevel = 8;
    gCompletedMap = 6;
    EXPECT_EQ(mode_pick_after_level_saved(), MODE_CREDITS);
    gCompletedLevel = gCompletedMap = 1;
    Zvk = {};
}
