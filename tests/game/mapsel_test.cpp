/*
 * Tests the map select screen by replacing render and audio entries with lambdas that record into
 * the fixture's static members: tile group draws, tile images, pack loads and the count of effect
 * 128, while screen_transition_running reports sTransition. Each test sets the reached point
 * (gHighestLevel, gHighestMap) and the cursor (gMapSelLevel zero-based, gMapSelMap one-based),
 * then calls mapsel_enter or frame() and checks the cursor, scroll, zoom, groups and texts. SetUp
 * copies gRender before any lambda is installed, so a test can put real tile functions back.
 */
#include "game/mapsel.h"
#include "audio/audio_services.h"
#include "game/save.h"
#include "input/pad.h"
#include "tests/game/overlay_screen.h"

namespace {

// The arguments of one tile_draw_group call, in call order; the highlight test expects lit to be
// -1 or 2.
struct GroupCall {
    i16 x, y, group, image, lit;
};

struct MapSelTest : OverlayScreen {
    ServiceScope<AudioServices> audio{gAudio};
    static inline std::vector<GroupCall> sGroups;
    static inline std::vector<const TileImage*> sImages;
    static inline std::vector<std::string> sPacks;
    static inline i32 sEffects;
    static inline bool sTransition;

    // Filled from gRender in SetUp before the lambdas below overwrite the entries.
    static inline RenderServices sReal;

    void SetUp() override
    {
        OverlayScreen::SetUp();
        sReal = gRender;
        sGroups.clear();
        sImages.clear();
        sPacks.clear();
        sEffects = 0;
        sTransition = false;
        render->tile_draw_group = [](i16 x, i16 y, i16 g, i16 image, i16 lit) { sGroups.push_back({x, y, g, image, lit}); };
        render->tile_draw_image = [](const TileImage* im, i32, i32, i32, i32, i32, i32, i32) { sImages.push_back(im); };
        render->tile_load_pack = [](const char* f) { sPacks.push_back(f); };
        render->screen_start_transition = [](i32) {};
        render->screen_transition_running = [] { return sTransition; };
        // Only effect id 128 is counted; the comma expression still returns 0 to the caller.
        audio->snd_play_effect = [](Strat*, u8 id, u32) -> i8 { return sEffects += id == 128, 0; };
        save_reset_progress();
        // Cleared so mapsel_enter starts no automatic move unless a test sets it.
        gReturnToMapSelect = 0;
        gMapSelectConfirmOpen = 0;
    }
    void TearDown() override
    {
        save_reset_progress();
        // Moves ease gMapZoom toward a place's zoom, so it is set back to 256 before the next
        // test.
        gMapZoom = 256;
        OverlayScreen::TearDown();
    }
    // One frame with `keys` newly pressed.
    static void frame(u32 keys = 0)
    {
        // Cleared each frame so the checks see only this frame's draws and texts.
        sGroups.clear();
        sImages.clear();
        sTexts.clear();
        // Keys go in as newly pressed, so one press per frame() call.
        gMenuPressed = keys;
        mapsel_draw();
    }
    static bool shown(const char* text)
    {
        for (const TextCall& t : sTexts)
            if (t.text == text)
                return true;
        return false;
    }
};

// Bits of gMenuPressed that mapsel_draw reads as left and right.
constexpr u32 kLeft = 0x80, kRight = 0x20;

TEST_F(MapSelTest, EnterLoadsThePackAndClampsTheCursorToTheFurthestPoint)
{
    // Reached 3-2, cursor 6-4: enter clamps to level index 2 (level 3) and map 2, and loads one
    // pack.
    gHighestLevel = 3, gHighestMap = 2;
    gMapSelLevel = 6, gMapSelMap = 4;
    mapsel_enter();
    EXPECT_EQ(Zvk.DB.Tribe, 1u);
    EXPECT_EQ(gMapSelLevel, 2);
    EXPECT_EQ(gMapSelMap, 2);
    EXPECT_EQ(sPacks, std::vector<std::string>{"TEST9.TLE"});
    // Past the last chapter (a save can say level 9): the last level's row.
    gHighestLevel = 9, gHighestMap = 1;
    gMapSelLevel = 8, gMapSelMap = 1;
    mapsel_enter();
    EXPECT_EQ(gMapSelLevel, 7);
}

TEST_F(MapSelTest, CursorStaysInsideWhatHasBeenReached)
{
    struct Case {
        u8 highest_level, highest_map;
        u16 level, map;
        u32 key;
        u16 want_level, want_map;
        bool moves;
    };
    // Fields: reached level and map, start cursor, key, wanted cursor, whether a scroll began.
    const Case cases[] = {
        {1, 1, 0, 1, kLeft, 0, 1, false},   // nothing reached but 1-1
        {1, 1, 0, 1, kRight, 0, 1, false},
        {3, 1, 2, 1, kRight, 2, 1, false},  // the furthest map of the furthest level
        {3, 1, 1, 3, kRight, 2, 1, true},   // last map of an earlier level: next level
        {3, 1, 2, 1, kLeft, 1, 3, true},    // first map: the previous level's last
        {9, 1, 7, 5, kRight, 7, 5, false},  // the last level has no next one, even at 9
        {9, 5, 7, 4, kRight, 7, 5, false},
    };
    for (const Case& c : cases) {
        gHighestLevel = c.highest_level, gHighestMap = c.highest_map;
        gMapSelLevel = c.level, gMapSelMap = c.map;
        // Scroll and the automatic move are cleared so each case starts idle.
        gMapSelScroll = 0, gMapSelAuto = 0;
        frame(c.key);
        EXPECT_EQ(gMapSelLevel, c.want_level) << int(c.level) << "-" << c.map;
        EXPECT_EQ(gMapSelMap, c.want_map) << int(c.level) << "-" << c.map;
        EXPECT_EQ(gMapSelScroll != 0, c.moves) << int(c.level) << "-" << c.map;
        // The database level follows the cursor, one-based: index 2 gives 3.
        EXPECT_EQ(Zvk.DB.Level, c.want_level + 1u);
        EXPECT_LE(Zvk.DB.Level, 8u);
    }
}

TEST_F(MapSelTest, WhileTheMapMovesTheKeysDoNothingAndTheMoveEases)
{
    gHighestLevel = 3, gHighestMap = 1;
    gMapSelLevel = 1, gMapSelMap = 3;
    frame(kRight);
    ASSERT_EQ(gMapSelScroll, 2);
    EXPECT_EQ(sEffects, 1);
    // First step: t 31, w 256 - 961/4 = 16 of the new place.
    const MapLevelPlace& a = gMapLevelPlaces[1];
    const MapLevelPlace& b = gMapLevelPlaces[2];
    // The drawn x is minus the blend of both places, 16 parts new to 240 old out of 256.
    EXPECT_EQ(sGroups[0].x, -((b.x * 16 + a.x * 240) / 256));
    EXPECT_EQ(gMapZoom, (b.zoom * 16 + a.zoom * 240) / 256);
    // Thirty more frames with left pressed; the cursor keeps index 2 while the move runs, and the
    // scroll reaches 0.
    for (u32 i = 2; i < 32; ++i) {
        frame(kLeft);
        EXPECT_EQ(gMapSelLevel, 2);
    }
    EXPECT_EQ(gMapSelScroll, 0);
    EXPECT_EQ(sGroups[0].x, -b.x);
    EXPECT_EQ(gMapZoom, b.zoom);
    // Left only acts once the move has ended, taking the cursor back to index 1.
    frame(kLeft);
    EXPECT_EQ(gMapSelLevel, 1);
}

TEST_F(MapSelTest, AfterACompletedLevelTheCursorMovesOnByItself)
{
    gHighestLevel = 3, gHighestMap = 1;
    gReturnToMapSelect = 1;
    gCompletedLevel = 2, gCompletedMap = 3;
    mapsel_enter();
    // Completed 2-3 puts the cursor on index 1 map 3; the move to 2-1 waits 30 counted frames.
    EXPECT_TRUE(mapsel_busy());
    // No count while the fade-in runs.
    sTransition = true;
    for (u32 i = 0; i < 10; ++i)
        frame(kLeft);
    sTransition = false;
    for (u32 i = 0; i < 29; ++i) {
        frame(kLeft);
        EXPECT_EQ(gMapSelLevel, 1);
        EXPECT_EQ(gMapSelMap, 3);
    }
    frame();
    EXPECT_EQ(gMapSelLevel, 2);
    EXPECT_EQ(gMapSelMap, 1);
    // The move's first step ran in the frame that started it.
    for (u32 i = 0; i < 30; ++i)
        frame(kLeft);
    EXPECT_FALSE(mapsel_busy());
    // The automatic move plays no effect 128, unlike the key move above.
    EXPECT_EQ(sEffects, 0);
    // Level 8 ends the game: no move.
    gReturnToMapSelect = 1;
    gCompletedLevel = 8;
    mapsel_enter();
    EXPECT_FALSE(mapsel_busy());
}

TEST_F(MapSelTest, PromptReplayWarningTextsAndGalleryHint)
{
    gHighestLevel = 2, gHighestMap = 1;
    gMapSelLevel = 0, gMapSelMap = 2;
    frame();
    EXPECT_TRUE(shown("If you replay this level you will"));
    EXPECT_TRUE(shown("CURSOR KEYS change level/map"));
    EXPECT_TRUE(shown("Chapter 2"));
    EXPECT_TRUE(shown("55"));
    EXPECT_EQ(sGroups.size(), 8u);
    gMapSelectConfirmOpen = 1;
    frame(kRight);
    EXPECT_EQ(gMapSelMap, 2);
    EXPECT_TRUE(shown("Are You Sure?"));
    EXPECT_TRUE(shown("ENTER select"));
    EXPECT_FALSE(shown("CURSOR KEYS change level/map"));
    EXPECT_FALSE(shown("If you replay this level you will"));
    gMapSelectConfirmOpen = 0;
    // Both flags of the map: the hint for 15 of every 32 frames.
    gMapFlags[save_map_index(1, 2)] = 3;
    u32 hints = 0;
    for (u32 i = 0; i < 32; ++i) {
        frame();
        hints += shown("Space to View gallery");
    }
    EXPECT_EQ(hints, 15u);
    // On the furthest point there is nothing to lose.
    gMapSelLevel = 1, gMapSelMap = 1;
    frame();
    EXPECT_FALSE(shown("If you replay this level you will"));
}

TEST_F(MapSelTest, HighlightBlinksOnTheCurrentLevelsGroupOnly)
{
    gHighestLevel = 4, gHighestMap = 1;
    gMapSelLevel = 2, gMapSelMap = 3;
    gMapSelBlink = 0;
    u32 lit_frames = 0;
    for (u32 f = 0; f < 38; ++f) {
        frame();
        for (const GroupCall& g : sGroups)
            EXPECT_TRUE(g.lit == -1 || g.lit == 2);
        // Over 38 frames the first group is lit between 18 and 20 times, about half.
        lit_frames += sGroups[0].lit == 2;
    }
    EXPECT_GT(lit_frames, 17u);
    EXPECT_LT(lit_frames, 21u);
}

TEST_F(MapSelTest, WithoutATilePackTheScreenDrawsNothingAndKeepsRunning)
{
    // Real tile functions restored, then the pack freed, so drawing runs with no pack loaded.
    render->tile_load_pack = sReal.tile_load_pack;
    render->tile_draw_image = sReal.tile_draw_image;
    render->tile_draw_group = sReal.tile_draw_group;
    tile_free_pack();
    gHighestLevel = 8, gHighestMap = 5;
    mapsel_enter();
    for (u32 i = 0; i < 40; ++i)
        frame(i % 2 ? kRight : 0);
    EXPECT_TRUE(nodes().empty());
    EXPECT_TRUE(shown("CURSOR KEYS change level/map"));
}

}  // namespace
