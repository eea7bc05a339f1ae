// Game-flow commands: music and speech, fades and exit codes, lives, the
// level counter, leaving the level and the fixed level, tint and the
// level-start panel.
#include "tests/world/st_fixture.h"

namespace {

using Calls = std::vector<std::string>;

class StFlow : public StratCmdTest {};

// Arguments are fixed point with 4096 as one, so 5 * 4096 asks for track 5. The second request for
// track 5 is expected to record nothing. The change to 6 records one call and leaves
// gModeMusicTrack at 6.
TEST_F(StFlow, MusicRestartsOnlyWhenTheTrackChanges)
{
    call(stPlayMusic, {5 * 4096});
    call(stPlayMusic, {5 * 4096});
    call(stPlayMusic, {6 * 4096});
    EXPECT_EQ(calls(), (Calls{"music 5", "music 6"}));
    EXPECT_EQ(gModeMusicTrack, 6u);
}

TEST_F(StFlow, SpeechStopsOnceAndIsPlacedAtTheStrat)
{
    gSpeechLine = 3;
    s_->pose.pos[0] = 4096;
    EXPECT_TRUE(call(stPlaceSpeech, {77}).empty()) << "the value is dropped";
    call(stStopSpeech);
    call(stStopSpeech);
    EXPECT_EQ(calls(), (Calls{"speech at 3 4096 0 0", "stop speech 3"}));
    EXPECT_EQ(gSpeechLine, -1);
}

// The kind is the whole part of the argument, and each kind picks its own transition. For fade
// out, kind 1 gives 1, kind 2 gives 5, kind 3 gives 11 and kind 9 gives 3. For fade in, kind 1
// gives 2, kind 2 gives 4 and kind 3 gives 10. Fade out sets exit code 6 unless the code already
// reads 7 or 10, which it keeps. Fade in always resets the code to 0.
TEST_F(StFlow, FadesPickTheirTransitionAndKeepALevelEnding)
{
    struct Case {
        VmHandler command;
        i32 kind;
        i32 codeBefore;
        const char* transition;
        i32 codeAfter;
    } cases[] = {
        {stFadeOut, 1, 0, "transition 1", 6},  {stFadeOut, 2, 0, "transition 5", 6},
        {stFadeOut, 3, 2, "transition 11", 6}, {stFadeOut, 9, 0, "transition 3", 6},
        {stFadeOut, 1, 7, "transition 1", 7},  {stFadeOut, 1, 10, "transition 1", 10},
        {stFadeIn, 1, 6, "transition 2", 0},   {stFadeIn, 3, 10, "transition 10", 0},
        {stFadeIn, 2, 7, "transition 4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transition);
        // Clearing the recorder makes each case compare only the one transition it produced.
        recorder_reset();
        gPlayExitCode = c.codeBefore;
        call(c.command, {c.kind * 4096});
        EXPECT_EQ(calls(), (Calls{c.transition}));
        EXPECT_EQ(gPlayExitCode, c.codeAfter);
    }
}

// In play with no hidden features, a life costs one whole unit (5 * 4096 becomes 4 * 4096). At
// zero health it stays 0 and the exit code becomes 2. Demo mode leaves health alone. Hidden
// feature 1 leaves both health and exit code alone, even at zero.
TEST_F(StFlow, LivesDropOnlyInPlayAndZeroEndsTheGame)
{
    struct Case {
        i32 mode;
        u32 hidden;
        i32 health;
        i32 healthAfter;
        i32 code;
    } cases[] = {
        {MODE_PLAY, 0, 5 * 4096, 4 * 4096, 0},
        {MODE_PLAY, 0, 0, 0, 2},
        {MODE_DEMO, 0, 5 * 4096, 5 * 4096, 0},
        {MODE_PLAY, 1, 5 * 4096, 5 * 4096, 0},
        {MODE_PLAY, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The trace value folds health, mode * 100 and hidden * 1000 into one number only so that
        // failing cases can be told apart.
        SCOPED_TRACE(c.health + c.mode * 100 + static_cast<i32>(c.hidden) * 1000);
        gGameMode = c.mode;
        gHiddenFeatures = c.hidden;
        gHealth = c.health;
        gPlayExitCode = 0;
        call(stLoseLife);
        EXPECT_EQ(gHealth, c.healthAfter);
        EXPECT_EQ(gPlayExitCode, c.code);
    }
    // Starting at 4, the first gain reaches 5 and the second is expected to leave it there.
    gHealth = 4 * 4096;
    call(stGainLife);
    call(stGainLife);
    EXPECT_EQ(gHealth, 5 * 4096) << "never above the maximum";
}

TEST_F(StFlow, CounterSecretsPauseSlotAndBars)
{
    // The counter is set to the whole part 2. The first two decrements reach 0, and the third must
    // not go below.
    call(stSetCounter, {2 * 4096});
    for (int i = 0; i < 3; ++i)
        call(stDecCounter);
    EXPECT_EQ(gLevelCounter, 0) << "counts down to 0, not below";
    call(stSecretFound);
    call(stSecretFound);
    EXPECT_EQ(gSecretsFound, 2u);
    // Only the whole part is kept: 2 * 4096 + 100 gives 2.
    call(stSetPaused, {2 * 4096 + 100});
    EXPECT_EQ(gPaused, 2);
    call(stCutsceneOn);
    EXPECT_EQ(gLetterboxRequest, 1u);
    call(stCutsceneOff);
    EXPECT_EQ(gLetterboxRequest, 0u);
    call(stDrawSlotSummary, {2 * 4096});
    // The tint arguments are recorded unconverted: 255 * 4096 = 1044480 and 128 * 4096 = 524288.
    call(stSetTint, {255 * 4096, 1 * 4096, 2 * 4096, 128 * 4096});
    EXPECT_EQ(calls(), (Calls{"slot summary 2", "tint 1044480 4096 8192 524288"}));
    // A full turn is 0x1000000, so 0xFFF000 sits 0x1000 short of it. Taken the short way round,
    // 0xFFF000 - 0 is -0x1000 and 0 - 0xFFF000 is +0x1000.
    EXPECT_EQ(result(stAngleDiff, {0xFFF000, 0}), -0x1000) << "a - b, the short way round";
    EXPECT_EQ(result(stAngleDiff, {0, 0xFFF000}), 0x1000);
}

TEST_F(StFlow, InlineWordCommandsStayInStep)
{
    ScriptAssembler a;
    // If any command here took more or fewer inline words than it was given, the push of 3 and the
    // store to global 0 would be misread. Global 0 ending at 3 therefore shows every command
    // stayed in step. From the word 0x1FF only the low byte is stored, and the trace prints that
    // byte as -1.
    a.cmd(359, {1}).cmd(359, {0}).cmd(277, {0x1FF}).push(3).setGlobal(0).halt();
    run(a);
    EXPECT_EQ(gScriptGlobals[0], 3u);
    EXPECT_EQ(calls(), (Calls{"tint on", "tint off"}));
    EXPECT_EQ(show_level_start_info, 0xFF) << "the low byte";
    EXPECT_TRUE(traced("show_level_start_info -1 "));
}

// The camera strat takes the strat's angles, and gCameraPos takes its position, with posW in slot
// 3.
TEST_F(StFlow, CameraTakesTheStratsPose)
{
    Strat* camera = make();
    gCameraStrat = camera;
    s_->pose.angle[1] = 0x123000;
    s_->pose.pos[2] = 7 * 4096;
    s_->pose.posW = 9;
    call(stCameraHere);
    EXPECT_EQ(camera->pose.angle[1], 0x123000);
    EXPECT_EQ(gCameraPos[2], 7 * 4096);
    EXPECT_EQ(gCameraPos[3], 9);
    // With no camera strat, the second call has nothing to update and only has to return.
    gCameraStrat = nullptr;
    call(stCameraHere);
}

// The to array holds the three whole-number arguments. zvk holds what Zvk.DB must read afterwards.
// highestAfter holds the expected furthest level and map. chapter is the expected
// gReturnToMapSelect.
struct ExitCase {
    const char* what;
    u32 level, map;           // the level being left
    u8 highestLevel, highestMap;
    i32 to[3];                // tribe, level, map popped
    u32 zvk[3];               // the level that comes next
    u8 highestAfter[2];
    u8 chapter;
};

TEST_F(StFlow, ExitLevelRecordsProgressAndChapterEnds)
{
    // Leaving 2/3 for map 4 while at the furthest point raises the furthest to 2/4. Leaving from
    // behind the furthest (1/2 with 3/1 reached) keeps it unchanged. Map 4 of level 8 is never
    // recorded past 8/5. The arguments 7, 7, 7 end a chapter. From the furthest level 3 the next
    // level becomes 4/1 and is recorded as the furthest. From behind, the current words stay on
    // the level just left. From level 8, they go back to 1/1 with 8/5 kept.
    ExitCase cases[] = {
        {"at the furthest map", 2, 3, 2, 3, {1, 2, 4}, {1, 2, 4}, {2, 4}, 0},
        {"behind progress", 1, 2, 3, 1, {1, 1, 3}, {1, 1, 3}, {3, 1}, 0},
        {"level 8 map 5 is the end", 8, 5, 8, 5, {1, 8, 6}, {1, 8, 6}, {8, 5}, 0},
        {"chapter end at the furthest level", 3, 2, 3, 2, {7, 7, 7}, {1, 4, 1}, {4, 1}, 1},
        {"chapter end behind progress", 2, 3, 3, 1, {7, 7, 7}, {1, 2, 3}, {3, 1}, 1},
        {"chapter end of level 8", 8, 6, 8, 5, {7, 7, 7}, {1, 1, 1}, {8, 5}, 1},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.what);
        recorder_reset();
        // The four fields are tribe, level, map and type, in the order the checks below read them.
        Zvk.DB = {1, c.level, c.map, 2};
        gHighestLevel = c.highestLevel;
        gHighestMap = c.highestMap;
        call(stExitLevel, {c.to[0] * 4096, c.to[1] * 4096, c.to[2] * 4096});
        EXPECT_EQ(gCompletedLevel, c.level);
        EXPECT_EQ(gCompletedMap, c.map);
        EXPECT_EQ(gCompletedType, 2u);
        EXPECT_EQ(Zvk.DB.Tribe, c.zvk[0]);
        EXPECT_EQ(Zvk.DB.Level, c.zvk[1]);
        EXPECT_EQ(Zvk.DB.Map, c.zvk[2]);
        EXPECT_EQ(Zvk.DB.Type, 0u);
        EXPECT_EQ(gHighestLevel, c.highestAfter[0]);
        EXPECT_EQ(gHighestMap, c.highestAfter[1]);
        EXPECT_EQ(gReturnToMapSelect, c.chapter);
        EXPECT_EQ(gPlayExitCode, 10);
        // Every exit records the left level with type 2, resets the current type to 0, sets exit
        // code 10, and records the collection count before transition 1.
        EXPECT_EQ(calls(), (Calls{"count collected", "transition 1"}));
    }
}

TEST_F(StFlow, ExitLevelMarksAMapWithAllItsCoins)
{
    struct Case {
        i32 coins;
        u32 hidden;
        u8 flags;
    } cases[] = {{55 * 4096 + 10, 0, 2}, {54 * 4096, 0, 0}, {0, 8, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        // The per-map tables hold six maps per level, so level 1 map 2 is index 1 * 6 + 2 = 8.
        gMapFlags[1 * 6 + 2] = 0;
        gMapCoins[1 * 6 + 2] = c.coins;  // level 1 map 2 holds 55 coins
        gHiddenFeatures = c.hidden;
        Zvk.DB = {1, 1, 2, 0};
        gTraceLines.clear();
        call(stExitLevel, {4096, 4096, 3 * 4096});
        EXPECT_EQ(gMapFlags[1 * 6 + 2], c.flags);
        // The coin message is traced only when flag 2 was set without any hidden feature.
        EXPECT_EQ(traced("All coins collected"), (c.flags & 2) && !c.hidden);
    }
}

// Level and map come from the current level words, which scripts set.
TEST_F(StFlow, ExitLevelBoundsTheProgressTables)
{
    // Each level is past the end of the progress tables, including the largest u32. The exit must
    // still finish with code 10.
    for (u32 level : {9u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(level);
        Zvk.DB = {1, level, 5, 0};
        call(stExitLevel, {4096, 4096, 4096});
        EXPECT_EQ(gPlayExitCode, 10);
    }
}

TEST_F(StFlow, FixedLevel)
{
    // From tribe 2, level 3, map 4, the completed fields are expected to read tribe 4, level 1 and
    // the old map 4. The current words become 4/1/1 and the exit code becomes 7.
    Zvk.DB = {2, 3, 4, 0};
    call(stEnterFixedLevel);
    EXPECT_EQ(gCompletedTribe, 4u);
    EXPECT_EQ(gCompletedLevel, 1u);
    EXPECT_EQ(gCompletedMap, 4u);
    EXPECT_EQ(Zvk.DB.Tribe, 4u);
    EXPECT_EQ(Zvk.DB.Level, 1u);
    EXPECT_EQ(Zvk.DB.Map, 1u);
    EXPECT_EQ(gPlayExitCode, 7);
}

}  // namespace
